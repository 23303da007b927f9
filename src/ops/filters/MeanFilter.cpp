#include "ops/filters/MeanFilter.h"

#include "ops/filters/WindowSweep.h"

namespace pixtarel {
namespace {

using namespace window;

// byte x 0.11 rounded to single precision, as two float products: the high
// part has so few bits that byte x kHigh is exact, and the one rounding of
// the sum then lands where rounding the double product does.
constexpr float kHigh = 225.0f / 2048.0f;
constexpr float kLow = static_cast<float>(0.11 - kHigh);

struct Product {
    template <class F>
    [[gnu::always_inline]] static constexpr F of(const F &byte)
    {
        return byte * kHigh + byte * kLow;
    }
};

constexpr bool productsMatchTheDoubleWeight()
{
    for (int v = 0; v < 256; ++v)
        if (Product::of(static_cast<float>(v)) != static_cast<float>(v * 0.11))
            return false;
    return true;
}
static_assert(productsMatchTheDoubleWeight());

// Each lane adds its own nine products in window order; lanes never mix, so
// vectors give the same sums as one channel of one pixel at a time.
struct MeanKernel {
    const float *above[3];
    const float *row[3];
    const float *below[3];

    template <class F>
    PIXTAREL_KERNEL F at(int channel, int x) const
    {
        const float *a = above[channel], *r = row[channel], *b = below[channel];
        F sum = load<F>(a + x - 1);
        sum += load<F>(a + x);
        sum += load<F>(a + x + 1);
        sum += load<F>(r + x - 1);
        sum += load<F>(r + x);
        sum += load<F>(r + x + 1);
        sum += load<F>(b + x - 1);
        sum += load<F>(b + x);
        sum += load<F>(b + x + 1);
        return sum; // at most 9 x 28.05
    }
};

PIXTAREL_FILTER_CLONES
void productRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    splitRow<Product>(row, planes, y, width);
}

PIXTAREL_FILTER_CLONES
void meanRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width)
{
    sweepPlaneRow<MeanKernel>(planes, y, centre, out, width);
}

} // namespace

void meanFilterInto(const PixelRows &cur, PixelRows &out)
{
    requireOutput(cur, out, "Mean filter");
    if (!hasInterior(cur)) {
        copyAll(cur, out);
        return;
    }
    // Each source row is weighted once and serves three output rows.
    const int width = cur.width(), last = cur.height() - 1;
    ChannelPlanes products(width);
    productRow(cur[0], products, 0, width);
    productRow(cur[1], products, 1, width);
    std::memcpy(out[0], cur[0], cur.rowBytes());
    std::memcpy(out[last], cur[last], cur.rowBytes());
    for (int y = 1; y < last; ++y) {
        productRow(cur[y + 1], products, y + 1, width);
        meanRow(products, y, cur[y], out[y], width);
        copyEnds(cur, out, y);
    }
}

PixelRows meanFilter(const PixelRows &cur)
{
    PixelRows out(cur.width(), cur.height());
    meanFilterInto(cur, out);
    return out;
}

} // namespace pixtarel
