/*
 * Draws every image of the main window in code instead of loading files. Each line-art image is a
 * function that paints on a 24 x 24 grid with the pen that render prepares. render scales that
 * grid to the requested size and makes the pixmap size times the device pixel ratio, so it stays
 * sharp on dense screens. twoTone and ButtonIcon call render several times with different colours
 * to fill an icon's modes and states. StateImages, Wordmark and AppIcon paint their own fixed-size
 * pixmaps directly.
 */
#include "app/ui/UIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace icons {

namespace {

using Drawer = std::function<void(QPainter &, const QColor &)>;

// Every image is drawn on a 24 x 24 grid and scaled to the requested size.
QPixmap render(int size, qreal dpr, const QColor &color, const Drawer &draw)
{
    // With the ratio set, the pixmap has size*dpr device pixels but reports size logical pixels;
    // size 24 at dpr 2 gives 48 x 48 pixels shown as 24 x 24.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // The transparent fill lets only the strokes show over the row or button behind.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // After this scale one grid unit is size/24 logical pixels; at size 28 that is about 1.17, so
    // the 1.8 pen comes out near 2.1 pixels.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Shapes are outlines by default; drawers fill through fillDot or set a brush inside
    // save/restore.
    p.setBrush(Qt::NoBrush);
    // The colour is passed as well so drawers can fill dots in the pen's colour.
    draw(p, color);
    return pm;
}

QIcon twoTone(int size, qreal dpr, const QColor &normal, const Drawer &draw)
{
    QIcon icon;
    // The same drawing three times: the given colour for normal, white for a selected row, and
    // grey for disabled.
    icon.addPixmap(render(size, dpr, normal, draw), QIcon::Normal);
    icon.addPixmap(render(size, dpr, Qt::white, draw), QIcon::Selected);
    icon.addPixmap(render(size, dpr, QColor(0xB0, 0xB4, 0xBA), draw), QIcon::Disabled);
    return icon;
}

void fillDot(QPainter &p, const QColor &c, QPointF at, qreal r)
{
    // save/restore keeps the caller's pen and empty brush for the strokes drawn after the dot.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(at, r, r);
    p.restore();
}

// --- category images -------------------------------------------------------------------

void gear(QPainter &p, const QColor &c)
{
    QPainterPath path;
    const QPointF m(12, 12);
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees go round once, alternating the outer radius 9.5 and the inner
    // 7.2, which gives eight teeth; the -11.25 shift centres the first tooth on angle 0.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = (i * 180.0 / teeth - 11.25) * M_PI / 180.0;
        const qreal a1 = ((i + 1) * 180.0 / teeth - 11.25) * M_PI / 180.0;
        const qreal r = (i % 2 == 0) ? 9.5 : 7.2;
        const QPointF p0 = m + QPointF(r * qCos(a0), r * qSin(a0));
        const QPointF p1 = m + QPointF(r * qCos(a1), r * qSin(a1));
        // Only the first point starts the path; each later one joins the previous step's end
        // radially, forming the tooth flanks.
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    p.drawPath(path);
    p.drawEllipse(m, 3, 3);
}

void bulb(QPainter &p, const QColor &c)
{
    QPainterPath path;
    // The glass is one closed outline from the neck's left at y 16, over the top at y 2.5 and back
    // down the right.
    path.moveTo(9, 16);
    path.cubicTo(9, 13.5, 6, 12, 6, 8.5);
    path.cubicTo(6, 5, 8.8, 2.5, 12, 2.5);
    path.cubicTo(15.2, 2.5, 18, 5, 18, 8.5);
    path.cubicTo(18, 12, 15, 13.5, 15, 16);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(9.5, 19), QPointF(14.5, 19));
    p.drawLine(QPointF(10.5, 21.5), QPointF(13.5, 21.5));
    fillDot(p, c, QPointF(12, 9), 1.6);
}

void bluetooth(QPainter &p, const QColor &)
{
    QPainterPath path;
    // One open path that is never closed, so the last stroke stays free.
    path.moveTo(7, 7.5);
    path.lineTo(17, 16);
    path.lineTo(12, 20.5);
    path.lineTo(12, 3.5);
    path.lineTo(17, 8);
    path.lineTo(7, 16.5);
    p.drawPath(path);
}

void nfc(QPainter &p, const QColor &c)
{
    fillDot(p, c, QPointF(5, 12), 1.8);
    for (int i = 0; i < 3; ++i) {
        const qreal r = 5 + i * 4.5;
        // Angles are in sixteenths of a degree: start -45 and span 90 give a quarter arc facing
        // right, centred on the dot, with radii 5, 9.5 and 14.
        p.drawArc(QRectF(5 - r, 12 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

void qr(QPainter &p, const QColor &c)
{
    // Three finder squares in three corners leave the lower right for the small filled bits.
    const QRectF finders[] = {{3, 3, 7, 7}, {14, 3, 7, 7}, {3, 14, 7, 7}};
    for (const auto &r : finders) {
        p.drawRect(r);
        fillDot(p, c, r.center(), 1.3);
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QRectF bits[] = {{14, 14, 3, 3}, {18, 14, 3, 3}, {14, 18, 3, 3}, {18, 19, 3, 2}, {16, 16.5, 2, 2}};
    for (const auto &r : bits)
        p.drawRect(r);
    p.restore();
}

void cardWithChip(QPainter &p, const QColor &c)
{
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2.5, 2.5);
    p.drawRoundedRect(QRectF(5.5, 8.5, 5, 4), 1, 1);
    p.drawLine(QPointF(5.5, 15.5), QPointF(14, 15.5));
    fillDot(p, c, QPointF(18, 15.5), 0.9);
}

void cardWaves(QPainter &p, const QColor &)
{
    p.drawRoundedRect(QRectF(2.5, 6, 15, 12), 2.5, 2.5);
    p.drawLine(QPointF(5.5, 14.5), QPointF(11, 14.5));
    // Both arcs open to the right of the card, widening outwards like waves.
    p.drawArc(QRectF(13, 7, 6, 10), -60 * 16, 120 * 16);
    p.drawArc(QRectF(13, 4, 10, 16), -55 * 16, 110 * 16);
}

void tag(QPainter &p, const QColor &c)
{
    QPainterPath path;
    path.moveTo(3, 4.5);
    path.lineTo(12, 4.5);
    path.lineTo(21, 13.5);
    path.lineTo(13.5, 21);
    path.lineTo(3, 11.5);
    path.closeSubpath();
    p.drawPath(path);
    fillDot(p, c, QPointF(7.5, 9), 1.6);
}

void rs485(QPainter &p, const QColor &c)
{
    // A D-sub style connector with its pins.
    QPainterPath shell;
    shell.moveTo(2.5, 7);
    shell.lineTo(21.5, 7);
    shell.lineTo(19, 17);
    shell.lineTo(5, 17);
    shell.closeSubpath();
    p.drawPath(shell);
    // The lower row's three pins sit half a step (1.75) further right than the upper row's four,
    // between them.
    for (int i = 0; i < 4; ++i)
        fillDot(p, c, QPointF(6.8 + i * 3.5, 10.5), 1.0);
    for (int i = 0; i < 3; ++i)
        fillDot(p, c, QPointF(8.5 + i * 3.5, 13.8), 1.0);
}

void wallet(QPainter &p, const QColor &c)
{
    p.drawRoundedRect(QRectF(2.5, 6.5, 19, 14), 2.5, 2.5);
    // Two lines form the flap rising from the body's top edge.
    p.drawLine(QPointF(5, 6.5), QPointF(16, 3));
    p.drawLine(QPointF(16, 3), QPointF(17.5, 6.5));
    p.drawRoundedRect(QRectF(14, 11, 7.5, 5), 1.5, 1.5);
    fillDot(p, c, QPointF(17, 13.5), 1.0);
}

void idList(QPainter &p, const QColor &c)
{
    // Three rows at y 6, 12 and 18.
    for (int i = 0; i < 3; ++i) {
        const qreal y = 6 + i * 6;
        fillDot(p, c, QPointF(4.5, y), 1.4);
        p.drawLine(QPointF(8.5, y), QPointF(20.5, y));
    }
}

void console(QPainter &p, const QColor &)
{
    p.drawRoundedRect(QRectF(2.5, 4, 19, 16), 2, 2);
    p.drawLine(QPointF(6, 9), QPointF(9.5, 12));
    p.drawLine(QPointF(9.5, 12), QPointF(6, 15));
    p.drawLine(QPointF(11.5, 15.5), QPointF(17, 15.5));
}

void chipArrow(QPainter &p, const QColor &)
{
    p.drawRect(QRectF(6, 6, 12, 12));
    // Three pins per side at 8.5, 12 and 15.5, symmetric about the centre 12.
    for (int i = 0; i < 3; ++i) {
        const qreal t = 8.5 + i * 3.5;
        p.drawLine(QPointF(t, 2.5), QPointF(t, 6));
        p.drawLine(QPointF(t, 18), QPointF(t, 21.5));
        p.drawLine(QPointF(2.5, t), QPointF(6, t));
        p.drawLine(QPointF(18, t), QPointF(21.5, t));
    }
    // An upward arrow inside the chip, its head meeting the shaft at (12, 9).
    p.drawLine(QPointF(12, 15), QPointF(12, 9));
    p.drawLine(QPointF(9.5, 11.5), QPointF(12, 9));
    p.drawLine(QPointF(14.5, 11.5), QPointF(12, 9));
}

void key(QPainter &p, const QColor &)
{
    p.drawEllipse(QPointF(7.5, 12), 4.5, 4.5);
    p.drawLine(QPointF(12, 12), QPointF(21.5, 12));
    p.drawLine(QPointF(18, 12), QPointF(18, 16));
    p.drawLine(QPointF(21, 12), QPointF(21, 15));
}

void wiegand(QPainter &p, const QColor &)
{
    // Two data lines with their pulses.
    QPainterPath d0;
    // The upper line carries one pulse and the lower line two.
    d0.moveTo(2, 8);
    d0.lineTo(7, 8);
    d0.lineTo(7, 4);
    d0.lineTo(9, 4);
    d0.lineTo(9, 8);
    d0.lineTo(22, 8);
    p.drawPath(d0);
    QPainterPath d1;
    d1.moveTo(2, 19);
    d1.lineTo(12, 19);
    d1.lineTo(12, 15);
    d1.lineTo(14, 15);
    d1.lineTo(14, 19);
    d1.lineTo(17, 19);
    d1.lineTo(17, 15);
    d1.lineTo(19, 15);
    d1.lineTo(19, 19);
    d1.lineTo(22, 19);
    p.drawPath(d1);
}

void viewEye(QPainter &p, const QColor &c)
{
    QPainterPath eye;
    eye.moveTo(2, 12);
    eye.quadTo(12, 2, 22, 12);
    eye.quadTo(12, 22, 2, 12);
    p.drawPath(eye);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
    fillDot(p, c, QPointF(12, 12), 1.2);
}

// --- button images ------------------------------------------------------------------------

void folder(QPainter &p, const QColor &)
{
    QPainterPath path;
    path.moveTo(2.5, 19.5);
    path.lineTo(2.5, 5);
    path.lineTo(9, 5);
    path.lineTo(11, 7.5);
    path.lineTo(21.5, 7.5);
    path.lineTo(21.5, 19.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(2.5, 10.5), QPointF(21.5, 10.5));
}

void plug(QPainter &p, const QColor &, bool crossed)
{
    p.drawLine(QPointF(9, 2.5), QPointF(9, 7));
    p.drawLine(QPointF(15, 2.5), QPointF(15, 7));
    QPainterPath body;
    body.moveTo(6, 7);
    body.lineTo(18, 7);
    body.lineTo(18, 11);
    body.cubicTo(18, 14.5, 15, 16, 12, 16);
    body.cubicTo(9, 16, 6, 14.5, 6, 11);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(12, 16), QPointF(12, 21.5));
    // The diagonal across the whole grid marks the Disconnect image.
    if (crossed)
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void sliders(QPainter &p, const QColor &c)
{
    const qreal xs[] = {6, 12, 18};
    const qreal knobs[] = {15, 8, 13};
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(xs[i], 3), QPointF(xs[i], 21));
        p.save();
        // Knobs are filled white so the slider line does not show through them; the colour
        // argument is not needed.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(xs[i], knobs[i]), 2.4, 2.4);
        p.restore();
    }
    Q_UNUSED(c);
}

void arrowTo(QPainter &p, bool up)
{
    // A tray with an arrow leaving it upwards (send) or coming down into it (read).
    p.drawRoundedRect(QRectF(3, 14, 18, 7), 1.5, 1.5);
    // The shaft is shared; only the arrowhead moves between its top and bottom end.
    p.drawLine(QPointF(12, 2.5), QPointF(12, 11));
    if (up) {
        p.drawLine(QPointF(8, 6.5), QPointF(12, 2.5));
        p.drawLine(QPointF(16, 6.5), QPointF(12, 2.5));
    } else {
        p.drawLine(QPointF(8, 7), QPointF(12, 11));
        p.drawLine(QPointF(16, 7), QPointF(12, 11));
    }
}

void help(QPainter &p, const QColor &c)
{
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    QPainterPath q;
    q.moveTo(9, 9.5);
    q.cubicTo(9, 6, 15, 6, 15, 9.5);
    q.cubicTo(15, 12, 12, 12, 12, 14.5);
    p.drawPath(q);
    fillDot(p, c, QPointF(12, 17.5), 1.2);
}

} // namespace

QList<QIcon> CategoryImages(int size, qreal dpr)
{
    // The position in this array is the image number: drawer i becomes icon i, so image 11 is
    // idList and image 3 is bluetooth.
    const Drawer drawers[16] = {viewEye, gear, bulb, bluetooth, nfc, qr, cardWithChip, cardWaves,
                                tag, rs485, wallet, idList, console, chipArrow, key, wiegand};
    QList<QIcon> list;
    for (const auto &d : drawers)
        list << twoTone(size, dpr, Ink, d);
    return list;
}

QList<QPixmap> StateImages(qreal dpr)
{
    // The switch has a fixed 38 x 22 logical size, independent of the category image size.
    const QSize size(38, 22);
    auto make = [&](bool on, bool selected) {
        QPixmap pm(size * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A track 16 high with corner radius 8 has fully round ends.
        const QRectF track(1, 3, 36, 16);
        QColor trackColor = on ? QColor(0x2E, 0xA0, 0x4F) : QColor(0xC4, 0xC8, 0xCE);
        QColor border = trackColor.darker(115);
        if (selected) {
            // On the orange row the switch stays readable: white track, coloured knob.
            trackColor = on ? QColor(Qt::white) : QColor(255, 255, 255, 90);
            border = Qt::white;
        }
        p.setPen(QPen(border, 1));
        p.setBrush(trackColor);
        p.drawRoundedRect(track, 8, 8);
        // The knob centre sits at x 10 when off and x 28 when on, inside the track from x 1 to 37.
        const QPointF knob = on ? QPointF(28, 11) : QPointF(10, 11);
        p.setPen(Qt::NoPen);
        // A slightly larger translucent black disc 0.8 lower gives the knob a soft shadow.
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(knob + QPointF(0, 0.8), 6.6, 6.6);
        // Only an on switch on a selected row gets the orange knob over its white track.
        p.setBrush(selected && on ? Orange : QColor(Qt::white));
        p.drawEllipse(knob, 6.2, 6.2);
        return pm;
    };
    // Built in the order off, on, off selected, on selected, which gives the indexes 0 to 3.
    return {make(false, false), make(true, false), make(false, true), make(true, true)};
}

QIcon ButtonIcon(Button which, int size, qreal dpr)
{
    Drawer d;
    switch (which) {
    case Button::File: d = folder; break;
    case Button::Connect: d = [](QPainter &p, const QColor &c) { plug(p, c, false); }; break;
    case Button::Disconnect: d = [](QPainter &p, const QColor &c) { plug(p, c, true); }; break;
    case Button::Options: d = sliders; break;
    // Sending goes up to the reader, reading comes down from it, as with uploads and downloads.
    case Button::Send: d = [](QPainter &p, const QColor &) { arrowTo(p, true); }; break;
    case Button::Read: d = [](QPainter &p, const QColor &) { arrowTo(p, false); }; break;
    case Button::Help: d = help; break;
    }
    QIcon icon;
    // The Off/On pairs serve a checkable button: the dark drawing when unchecked, the white one
    // when checked, in both normal and active mode.
    icon.addPixmap(render(size, dpr, Ink, d), QIcon::Normal, QIcon::Off);
    icon.addPixmap(render(size, dpr, Qt::white, d), QIcon::Normal, QIcon::On);
    icon.addPixmap(render(size, dpr, Qt::white, d), QIcon::Active, QIcon::On);
    icon.addPixmap(render(size, dpr, QColor(0xB8, 0xBC, 0xC2), d), QIcon::Disabled, QIcon::Off);
    return icon;
}

QPixmap Wordmark(qreal dpr)
{
    const QSize size(150, 40);  // the mark and the name, no more: the bar of buttons needs the room
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Orange, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The mark: a rounded rectangle with two arcs to its right, the same figure AppIcon draws.
    p.drawRoundedRect(QRectF(4, 8, 15, 24), 4, 4);
    p.drawArc(QRectF(12, 11, 14, 18), -50 * 16, 100 * 16);
    p.drawArc(QRectF(10, 5, 22, 30), -50 * 16, 100 * 16);
    // The family is picked by name; Qt substitutes another font where it is not installed.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(f);
    p.setPen(Ink);
    // The text starts at x 42, to the right of the mark, whose outer arc ends at x 32.
    p.drawText(QRectF(42, 0, size.width() - 42, size.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ORVAN"));
    return pm;
}

QIcon AppIcon()
{
    QIcon icon;
    // One pixmap per common size without a pixel ratio; QIcon picks the nearest size when asked.
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Orange);
        // The corner radius is 22 % of the size, about 7 pixels at size 32.
        p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        // The scale comes after the background, so the mark uses the 24 grid while the background
        // used pixels.
        p.scale(size / 24.0, size / 24.0);
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(5, 5, 8, 14), 2, 2);
        p.drawArc(QRectF(9, 7, 8, 10), -50 * 16, 100 * 16);
        p.drawArc(QRectF(8, 4, 12, 16), -50 * 16, 100 * 16);
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace icons
