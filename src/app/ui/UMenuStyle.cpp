/*
 * Draws popup menus on top of the Fusion style as flat white panels with a thin grey border, an
 * orange highlight with a bold white caption, its own tick or dot check marks, a right-aligned
 * shortcut and a drawn submenu arrow. Apply gives a menu and its submenus one shared style
 * instance and a white palette. Each item's text is split at its tab by Caption and KeyText, so
 * sizeFromContents and drawControl measure and paint the same caption and key.
 */
#include "app/ui/UMenuStyle.h"

#include "app/ui/UIcons.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionMenuItem>

namespace {

const QColor kSeparator(0xF0, 0xF0, 0xF0);
const QColor kDisabled(0xA8, 0xAE, 0xB6);  // the greyed caption of an unavailable entry
const QColor kBorder(0xD6, 0xD9, 0xDD);
// The column in front of the caption; the check mark is centred 15 pixels in, halfway across it.
constexpr int kTextLeft = 30;
// Extra width for the submenu arrow, whose tip drawControl places 9 pixels from the right edge.
constexpr int kSubmenuArrow = 18;
const QColor kKeyColour(0x7A, 0x80, 0x88);  // the key beside a caption: readable, not loud
constexpr int kKeyGap = 24;                 // between the longest caption and the keys
constexpr int kKeyRight = 12;               // keys end this far from the right edge

} // namespace

TMenuStyle::TMenuStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

// Example: "Save &As" followed by a tab and "Ctrl+S" gives "Save As", and "A&&B" gives "A&B"; a
// lone "&" at the end is dropped.
QString TMenuStyle::Caption(const QString &text)
{
    QString t = text.section(QLatin1Char('\t'), 0, 0);
    // "&&" is a literal ampersand; a single "&" marks the accelerator.
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('&')) {
            if (i + 1 < t.size() && t[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += t[i];
    }
    return out;
}

// The text after the first tab, trimmed; empty when there is no tab, so an entry without a key
// reserves no key gap.
QString TMenuStyle::KeyText(const QString &text)
{
    const int tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1).trimmed();
}

void TMenuStyle::Apply(QMenu *menu)
{
    static TMenuStyle *style = new TMenuStyle;  // lives as long as the program, like its menus
    menu->setStyle(style);
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    menu->setPalette(pal);
    // Submenus are styled too, to any depth; submenus added after this call are not reached.
    for (QAction *a : menu->actions())
        if (a->menu())
            Apply(a->menu());
}

int TMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    // One pixel, matching the border that drawPrimitive draws; the overlap of 0 opens a submenu
    // flush against its parent.
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin: return 0;
    case PM_MenuVMargin: return 3;
    case PM_SubMenuOverlap: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void TMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        painter->save();
        if (element == PE_PanelMenu)
            painter->fillRect(option->rect, Qt::white);
        painter->setPen(kBorder);
        painter->setBrush(Qt::NoBrush);
        // Shrinking by one keeps the one-pixel outline inside the rect, since drawRect on a QRect
        // covers one extra pixel to the right and at the bottom.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize TMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    if (type != CT_MenuItem)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!mi)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // Measured in bold because a highlighted entry is drawn bold, and its caption must still fit.
    QFont bold = mi->font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int textHeight = fm.height();
    if (mi->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(10, (textHeight + 10) / 2);
    // The 40 covers the 30-pixel kTextLeft column and leaves 10 pixels after the caption.
    int w = fm.horizontalAdvance(Caption(mi->text)) + 40;
    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu)
        w += kSubmenuArrow;
    // The menu adds the width of the widest key on its own; this keeps it apart from the caption.
    if (!KeyText(mi->text).isEmpty())
        w += kKeyGap;
    return QSize(w, textHeight + 10);
}

void TMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    // Fills any space below the last item white, like the panel.
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, Qt::white);
        return;
    }
    if (element != CE_MenuItem) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!mi) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = mi->rect;
    painter->fillRect(r, Qt::white);

    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = r.top() + r.height() / 2;
        painter->setPen(kSeparator);
        painter->drawLine(r.left(), y, r.right(), y);
        painter->restore();
        return;
    }

    const bool enabled = mi->state & State_Enabled;
    // Requiring enabled keeps a disabled entry from turning orange even when the mouse is over it.
    const bool highlighted = enabled && (mi->state & State_Selected);
    QFont f = mi->font;
    QColor textColor = QColor(0x22, 0x26, 0x2B);
    if (highlighted) {
        painter->fillRect(r, icons::Orange);
        f.setBold(true);
        textColor = Qt::white;
    } else if (!enabled) {
        textColor = kDisabled;
    }

    // The check mark area in front of the caption.
    if (mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked) {
        // Entries of an exclusive action group get a filled dot and other checkable entries a
        // tick, both in textColor so they turn white when highlighted.
        const QPointF c(r.left() + 15, r.center().y() + 0.5);
        if (mi->checkType == QStyleOptionMenuItem::Exclusive) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(textColor);
            painter->drawEllipse(c, 3.8, 3.8);
        } else {
            QPainterPath tick;
            tick.moveTo(c + QPointF(-5, 0));
            tick.lineTo(c + QPointF(-1.5, 3.5));
            tick.lineTo(c + QPointF(5, -4));
            painter->setPen(QPen(textColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        }
    }

    painter->setFont(f);
    painter->setPen(textColor);
    const QRect textRect(r.left() + kTextLeft, r.top(), r.width() - kTextLeft, r.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption(mi->text));

    // The key of the entry, right-aligned, so the keys can be learnt from the menus.
    const QString key = KeyText(mi->text);
    if (!key.isEmpty()) {
        // The key keeps the entry's normal weight unless highlighted, and is grey unless
        // highlighted or disabled.
        QFont kf = mi->font;
        kf.setBold(highlighted);
        painter->setFont(kf);
        painter->setPen(highlighted ? QColor(Qt::white) : (enabled ? kKeyColour : kDisabled));
        painter->drawText(r.adjusted(0, 0, -kKeyRight, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, key);
    }

    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The chevron's tip sits 9 pixels in from the right, inside the kSubmenuArrow width added
        // in sizeFromContents.
        const QPointF tip(r.right() - 9, r.center().y() + 0.5);
        QPainterPath arrow;
        arrow.moveTo(tip + QPointF(-4, -4.5));
        arrow.lineTo(tip);
        arrow.lineTo(tip + QPointF(-4, 4.5));
        painter->setPen(QPen(textColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(arrow);
    }
    painter->restore();
}
