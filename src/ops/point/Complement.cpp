#include "ops/point/Complement.h"

#include "ops/point/PixelWord.h"

#include <cstddef>

namespace pixtarel {
namespace {

PIXTAREL_VECTOR_CLONES
void invertRow(std::uint8_t *row, std::size_t pixels)
{
    using namespace pixelword;
    for (std::size_t i = 0; i < pixels; ++i)
        store(row + 4 * i, load(row + 4 * i) ^ kColourBits); // 255 - v == ~v for a byte
}

} // namespace

void complement(PixelRows &cur)
{
    const auto pixels = static_cast<std::size_t>(cur.width());
    for (int y = 0; y < cur.height(); ++y)
        invertRow(cur[y], pixels);
}

} // namespace pixtarel
