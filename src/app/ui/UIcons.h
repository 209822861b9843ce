#pragma once
// The images of the main window, drawn with QPainter at the screen's pixel ratio: category
// images, the big buttons' images and the on/off switches of the category list.
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

namespace icons {

// The orange of the tool (selected rows, highlighted menu entries, the floating Send button).
inline const QColor Orange{0xFF, 0x87, 0x00};
inline const QColor Ink{0x3A, 0x40, 0x48};

// Images of the category list, indexed as the list's image numbers (0..15); each icon has a
// white variant for the selected row (QIcon::Selected).
QList<QIcon> CategoryImages(int size, qreal dpr);
// On/off switch images: 0 off, 1 on, 2 off on a selected row, 3 on on a selected row.
QList<QPixmap> StateImages(qreal dpr);

enum class Button { File, Connect, Disconnect, Options, Send, Read, Help };
QIcon ButtonIcon(Button which, int size, qreal dpr);

// The maker's name for the button bar.
QPixmap Wordmark(qreal dpr);

// The window icon: the tool's mark.
QIcon AppIcon();

} // namespace icons
