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

} // namespace pixtarel
