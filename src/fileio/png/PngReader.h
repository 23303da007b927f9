// 16-bit PNG decoded by libpng row by row into a table: each channel
// narrowed to the nearest byte, round(v / 257), as Qt's conversion of its
// 16-bit image does, without that image of 8 bytes a pixel in between.
#pragma once

#include "core/PixelRows.h"

#include <QIODevice>

namespace pixtarel {

// Decodes the PNG file, from its start, into rows of its size. False when
// libpng finds the picture data damaged or incomplete; nothing is printed.
bool readPngInto(QIODevice &file, PixelRows &rows);

} // namespace pixtarel
