#pragma once
// The look of the main window's menus: white background, the highlighted entry in white bold
// on orange, disabled entries greyed, thin light separators, a dot for the chosen radio entry
// and a tick for a checked entry, captions 30 pixels from the left, keys at the right.
#include <QProxyStyle>

class QMenu;

class TMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    TMenuStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;

    // The caption of a menu entry as drawn: no accelerator mark, no shortcut text.
    static QString Caption(const QString &text);
    // The key shown at the right of an entry (the part after the tab), empty if none.
    static QString KeyText(const QString &text);

    // Gives `menu` (and the menus below it) this look. One style object serves all menus.
    static void Apply(QMenu *menu);
};
