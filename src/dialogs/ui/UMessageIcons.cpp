/*
 * Paints a message kind's sign into a transparent pixmap: a filled disc in the kind's colour, with
 * a white mark made of strokes, dots and one curved path. Icon takes the disc colour from Colour,
 * so the two always agree.
 */
#include "dialogs/ui/UMessageIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace msgicons {

// Information and Confirmation share one colour. A value outside the four kinds leaves the switch
// and gets the grey at the end.
QColor Colour(TMsgType type)
{
    switch (type) {
    case TMsgType::Error: return QColor(0xD9, 0x30, 0x25);         // red
    case TMsgType::Warning: return QColor(0xFF, 0x87, 0x00);       // the window's orange
    case TMsgType::Information: return QColor(0x00, 0x8A, 0xCC);   // the maker's blue
    case TMsgType::Confirmation: return QColor(0x00, 0x8A, 0xCC);
    }
    return QColor(0x8A, 0x90, 0x98);
}

QPixmap Icon(TMsgType type, int size, qreal dpr)
{
    // The pixmap holds size times dpr device pixels. For example, 40 at dpr 1.5 gives 60 x 60, and
    // setDevicePixelRatio makes it lay out as 40 x 40, so a dense screen gets a sharp icon.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 20 every coordinate below is halved, so the disc then spans 0.5 to 19.5.
    p.scale(size / 40.0, size / 40.0);  // drawn on a 40 x 40 grid
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(type));
    p.drawEllipse(QRectF(1, 1, 38, 38));

    // The sign in white, drawn as strokes so it looks the same with every font.
    QPen pen(Qt::white, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Warning and Information are mirrored: the dot is below the stroke for Warning and above it
    // for Information. Each dot is a white filled ellipse with the pen switched off.
    switch (type) {
    case TMsgType::Error:
        p.drawLine(QPointF(13.5, 13.5), QPointF(26.5, 26.5));
        p.drawLine(QPointF(26.5, 13.5), QPointF(13.5, 26.5));
        break;
    case TMsgType::Warning:
        p.drawLine(QPointF(20, 10.5), QPointF(20, 22.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(20, 29), 2.6, 2.6);
        break;
    case TMsgType::Information:
        p.drawLine(QPointF(20, 18), QPointF(20, 29.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(20, 11.5), 2.6, 2.6);
        break;
    case TMsgType::Confirmation: {
        QPainterPath q;
        q.moveTo(14.5, 15.5);
        q.cubicTo(14.5, 8.5, 25.5, 8.5, 25.5, 15.5);
        q.cubicTo(25.5, 19.5, 20, 19.5, 20, 23.5);
        p.drawPath(q);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(20, 30), 2.6, 2.6);
        break;
    }
    }
    return pm;
}

} // namespace msgicons
