#include "app/ui/UStyle.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSpinBox>

namespace {

// Fusion with one correction: it draws a spin box's frame a pixel inside the top and the
// bottom of the box, so a spin box looked two pixels shorter than an edit of the same height
// beside it. Here the frame takes the box's whole height, as an edit's does.
class TLightStyle : public QProxyStyle {
public:
    explicit TLightStyle(QStyle *base) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_SpinBox) {
            if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option); spin && spin->frame) {
                QStyleOptionSpinBox grown(*spin);
                grown.rect.adjust(0, -1, 0, 1);
                QProxyStyle::drawComplexControl(control, &grown, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

} // namespace

void ApplyLightStyle(QApplication &app)
{
    app.setStyle(new TLightStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xF6, 0xF7, 0xF9));
    p.setColor(QPalette::WindowText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF1, 0xF3, 0xF5));
    p.setColor(QPalette::Text, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Button, QColor(0xF1, 0xF3, 0xF5));
    p.setColor(QPalette::ButtonText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::ToolTipText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Highlight, QColor(0xFF, 0x87, 0x00));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x00, 0x8A, 0xCC));
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x90, 0x98));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0xA8, 0xAE, 0xB6));
    app.setPalette(p);
    QFont f = QApplication::font();
    f.setPointSize(WindowPointSize);
    app.setFont(f);
}
