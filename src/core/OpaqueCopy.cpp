#include "core/OpaqueCopy.h"

#include "core/PixelRows.h"

namespace pixtarel {

void copyOpaquePlain(const std::uint8_t *from, std::uint8_t *to, std::size_t pixels)
{
    for (std::size_t x = 0; x < pixels; ++x, from += kBytesPerPixel, to += kBytesPerPixel) {
        to[kBlue] = from[kBlue];
        to[kGreen] = from[kGreen];
        to[kRed] = from[kRed];
        to[kFourth] = 0xFF;
    }
}

// Rows lie end to end: the table is one run of pixels.
bool isOpaque(const PixelRows &table)
{
    return table.empty() || allOpaque(table[0], table.bytes() / kBytesPerPixel);
}

void makeOpaque(PixelRows &table)
{
    if (isOpaque(table))
        return;
    std::uint8_t *pixels = table[0];
    copyOpaque(pixels, pixels, table.bytes() / kBytesPerPixel);
}

} // namespace pixtarel
