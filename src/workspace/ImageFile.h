// Picture files: plain bitmaps through our own reader, everything else Qt
// reads through Qt's; saving is atomic.
#pragma once

#include "PixelRows.h"

#include <QImage>
#include <QString>

namespace pixtarel {

// The picture in the file, as 32-bit blue, green, red, fourth byte. Throws
// Exception naming the file and the reason when it cannot be had.
PixelRows loadPicture(const QString &path);

// Writes the image in the format that the name's extension selects. A
// failed or interrupted save leaves any existing file as it was.
void savePicture(const QImage &image, const QString &path);

} // namespace pixtarel
