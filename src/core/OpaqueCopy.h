// Copying pixels into a view's picture, which stores blue, green, red and an
// opaque 0xFF where the table carries its fourth byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixtarel {

// The definition: each pixel's colour bytes copied, its fourth byte 0xFF.
void copyOpaquePlain(const std::uint8_t *from, std::uint8_t *to, std::size_t pixels);

// The same bytes, several pixels at a time; from may equal to.
void copyOpaque(const std::uint8_t *from, std::uint8_t *to, std::size_t pixels);

// True when every pixel's fourth byte is already 0xFF, so that the pixels can
// be shown as they are, without an opaque copy.
bool allOpaque(const std::uint8_t *pixels, std::size_t count);

class PixelRows;
// The same for a whole table (an empty one is opaque).
bool isOpaque(const PixelRows &table);
// Makes every fourth byte of the table 0xFF, in place.
void makeOpaque(PixelRows &table);

} // namespace pixtarel
