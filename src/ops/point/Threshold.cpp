#include "ops/point/Threshold.h"

#include "ops/point/PixelWord.h"

#include <algorithm>
#include <cstddef>

namespace pixtarel {

void threshold(PixelRows &cur, std::int32_t t)
{
    // Clamping 3 * t to [-1, 765] keeps every comparison with a sum of
    // 0..765 as it is, and lets the row loop compare in 32 bits.
    const auto limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{3} * t, -1, 765));
    const auto pixels = static_cast<std::size_t>(cur.width());
    for (int y = 0; y < cur.height(); ++y) {
        std::uint8_t *row = cur[y];
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint32_t word = detail::loadPixel(row + 4 * i);
            const auto sum = static_cast<std::int32_t>((word & 0xFF) + (word >> 8 & 0xFF) + (word >> 16 & 0xFF));
            detail::storePixel(row + 4 * i, (word & detail::kFourthBits) | (sum > limit ? detail::kColourBits : 0u));
        }
    }
}

} // namespace pixtarel
