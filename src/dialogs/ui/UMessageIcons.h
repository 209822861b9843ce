#pragma once
// The icons of the tool's message boxes: flat round signs in the colours of the window, drawn
// here instead of the style's stock pictures, which look out of place beside the flat window.
#include "util/UPrompts.h"

#include <QColor>
#include <QPixmap>

namespace msgicons {

// The colour of the sign of a message kind.
QColor Colour(TMsgType type);
// The sign of a message kind, `size` device-independent pixels square.
QPixmap Icon(TMsgType type, int size = 40, qreal dpr = 1.0);

} // namespace msgicons
