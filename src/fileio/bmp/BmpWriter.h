// Bitmaps written by the program itself: a 24-bit file from a picture's
// 32-bit rows, bottom row first, each row padded to four bytes, the bytes
// Qt's writer gives for the same picture. The rows go out in blocks of a
// megabyte or more, converted as they go; the fourth bytes are never read.
#pragma once

#include <QIODevice>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace pixtarel {

// The definition: each pixel's blue, green and red, its fourth byte dropped.
void narrowToBgrPlain(const std::uint8_t *bgrx, std::uint8_t *bgr, std::size_t pixels);
// The same bytes, a vector of pixels at a time.
void narrowToBgr(const std::uint8_t *bgrx, std::uint8_t *bgr, std::size_t pixels);

// True for the images writeBmp takes: RGB32.
bool writesAsBmp(const QImage &image);

// Writes the image as a 24-bit bitmap to the device, its resolution the
// image's own. Returns false when the device takes less than it is given.
bool writeBmp(const QImage &image, QIODevice &device);

} // namespace pixtarel
