#include "ops/filters/MedianFilter.h"

#include "ops/filters/WindowSweep.h"

namespace pixtarel {
namespace {

using namespace window;

// With each window column sorted (lo <= mid <= hi), the median of the nine
// is the median of the largest lo, the median of the mids and the smallest hi.
struct MedianKernel {
    const std::uint8_t *above;
    const std::uint8_t *row;
    const std::uint8_t *below;

    template <class V>
    PIXTAREL_KERNEL V at(std::size_t i) const
    {
        V lo[3], mid[3], hi[3];
        for (int column = 0; column < 3; ++column) {
            const std::size_t x = i + column * kBytesPerPixel - kBytesPerPixel;
            const V a = load<V>(above + x), b = load<V>(row + x), c = load<V>(below + x);
            const V ab = lesser(a, b), ba = greater(a, b);
            lo[column] = lesser(ab, c);
            hi[column] = greater(ba, c);
            mid[column] = greater(ab, lesser(ba, c));
        }
        return median3(greater(greater(lo[0], lo[1]), lo[2]), median3(mid[0], mid[1], mid[2]),
                       lesser(lesser(hi[0], hi[1]), hi[2]));
    }

    template <class V>
    PIXTAREL_KERNEL static V median3(const V &a, const V &b, const V &c)
    {
        return greater(lesser(a, b), lesser(greater(a, b), c));
    }
};

PIXTAREL_FILTER_CLONES
void medianRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below,
               std::uint8_t *out, std::size_t rowBytes)
{
    sweepInterior<Bytes32>(MedianKernel{above, row, below}, row, out, rowBytes);
}

} // namespace

void medianFilterInto(const PixelRows &org, PixelRows &out)
{
    requireOutput(org, out, "Median filter");
    if (!hasInterior(org)) {
        copyAll(org, out);
        return;
    }
    const int last = org.height() - 1;
    std::memcpy(out[0], org[0], org.rowBytes());
    std::memcpy(out[last], org[last], org.rowBytes());
    for (int y = 1; y < last; ++y) {
        medianRow(org[y - 1], org[y], org[y + 1], out[y], org.rowBytes());
        copyEnds(org, out, y);
    }
}

PixelRows medianFilter(const PixelRows &org)
{
    PixelRows out(org.width(), org.height());
    medianFilterInto(org, out);
    return out;
}

} // namespace pixtarel
