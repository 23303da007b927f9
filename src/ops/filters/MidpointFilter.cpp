#include "ops/filters/MidpointFilter.h"

#include "ops/filters/WindowSweep.h"

namespace pixtarel {
namespace {

using namespace window;

struct MidpointKernel {
    const std::uint8_t *above;
    const std::uint8_t *row;
    const std::uint8_t *below;

    template <class V>
    PIXTAREL_KERNEL V at(std::size_t i) const
    {
        V low[3], high[3];
        for (int column = 0; column < 3; ++column) {
            const std::size_t x = i + column * kBytesPerPixel - kBytesPerPixel;
            const V a = load<V>(above + x), b = load<V>(row + x), c = load<V>(below + x);
            low[column] = lesser(lesser(a, b), c);
            high[column] = greater(greater(a, b), c);
        }
        const V min = lesser(lesser(low[0], low[1]), low[2]);
        const V max = greater(greater(high[0], high[1]), high[2]);
        // (min + max) / 2 without leaving eight bits: the shared bits plus
        // half the differing ones, rounded down.
        return static_cast<V>((min & max) + ((min ^ max) >> 1));
    }
};

PIXTAREL_FILTER_CLONES
void midpointRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below,
                 std::uint8_t *out, std::size_t rowBytes)
{
    sweepInterior<Bytes32>(MidpointKernel{above, row, below}, row, out, rowBytes);
}

} // namespace

void midpointFilterInto(const PixelRows &cur, PixelRows &out)
{
    requireOutput(cur, out, "Midpoint filter");
    if (!hasInterior(cur)) {
        copyAll(cur, out);
        return;
    }
    const int last = cur.height() - 1;
    std::memcpy(out[0], cur[0], cur.rowBytes());
    std::memcpy(out[last], cur[last], cur.rowBytes());
    for (int y = 1; y < last; ++y) {
        midpointRow(cur[y - 1], cur[y], cur[y + 1], out[y], cur.rowBytes());
        copyEnds(cur, out, y);
    }
}

PixelRows midpointFilter(const PixelRows &cur)
{
    PixelRows out(cur.width(), cur.height());
    midpointFilterInto(cur, out);
    return out;
}

} // namespace pixtarel
