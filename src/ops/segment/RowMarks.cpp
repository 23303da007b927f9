#include "ops/segment/RowMarks.h"

namespace pixtarel::detail {

namespace {

std::uint32_t colourAt(const std::uint8_t *row, int x)
{
    const std::uint8_t *p = row + 4 * x;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

} // namespace

void markRowPlain(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
                  std::uint64_t *sameAbove)
{
    for (int w = 0; w < rowMarkWords(width); ++w) {
        starts[w] = 0;
        if (upper)
            sameAbove[w] = 0;
    }
    for (int x = 0; x < width; ++x) {
        const std::uint32_t colour = colourAt(row, x);
        const std::uint64_t bit = std::uint64_t{1} << (x % 64);
        if (x == 0 || colour != colourAt(row, x - 1))
            starts[x / 64] |= bit;
        if (upper && colour == colourAt(upper, x))
            sameAbove[x / 64] |= bit;
    }
}

} // namespace pixtarel::detail
