#include "ops/point/Complement.h"

#include "ops/point/PixelWord.h"

#include <cstddef>

namespace pixtarel {

void complement(PixelRows &cur)
{
    const auto pixels = static_cast<std::size_t>(cur.width());
    for (int y = 0; y < cur.height(); ++y) {
        std::uint8_t *row = cur[y];
        for (std::size_t i = 0; i < pixels; ++i) // 255 - v == ~v for a byte
            detail::storePixel(row + 4 * i, detail::loadPixel(row + 4 * i) ^ detail::kColourBits);
    }
}

} // namespace pixtarel
