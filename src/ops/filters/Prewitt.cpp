#include "ops/filters/Prewitt.h"

#include "ops/filters/WindowSweep.h"

#include <cmath>

namespace pixtarel {
namespace {

using namespace window;

struct Unchanged {
    template <class F>
    PIXTAREL_KERNEL static F of(const F &byte)
    {
        return byte;
    }
};

template <class F>
PIXTAREL_KERNEL F magnitude(const F &v)
{
    return v < 0 ? -v : v;
}

// Square roots lane by lane; this file is built without errno for them, so
// the compiler turns the loop into one vector instruction.
PIXTAREL_KERNEL float squareRoot(float v)
{
    return std::sqrt(v);
}

PIXTAREL_KERNEL Floats8 squareRoot(const Floats8 &v)
{
    Floats8 root;
    for (int lane = 0; lane < 8; ++lane)
        root[lane] = std::sqrt(v[lane]);
    return root;
}

// Window sums are small integers, exact in single precision, and so is
// a*a + b*b (at most 130050). Its single-precision square root truncates to
// the same integer as the double one: the root of a non-square stays further
// from the next integer than a float rounds.
struct PrewittKernel {
    const float *above[3];
    const float *row[3];
    const float *below[3];

    template <class F>
    PIXTAREL_KERNEL F at(int channel, int x) const
    {
        const float *a = above[channel], *r = row[channel], *b = below[channel];
        const F aboveLeft = load<F>(a + x - 1), aboveRight = load<F>(a + x + 1);
        const F belowLeft = load<F>(b + x - 1), belowRight = load<F>(b + x + 1);
        const F rowDifference = belowLeft + load<F>(b + x) + belowRight
                              - (aboveLeft + load<F>(a + x) + aboveRight);
        const F columnDifference = aboveRight + load<F>(r + x + 1) + belowRight
                                 - (aboveLeft + load<F>(r + x - 1) + belowLeft);
        const F p = lesser(magnitude(rowDifference), F{} + 255.0f);
        const F q = lesser(magnitude(columnDifference), F{} + 255.0f);
        return lesser(squareRoot(p * p + q * q), F{} + 255.0f);
    }
};

PIXTAREL_FILTER_CLONES
void planeRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    splitRow<Unchanged>(row, planes, y, width);
}

PIXTAREL_FILTER_CLONES
void prewittRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width)
{
    sweepPlaneRow<PrewittKernel>(planes, y, centre, out, width);
}

// Colour bytes 0, fourth bytes from source.
void blackRow(const std::uint8_t *source, std::uint8_t *out, int width)
{
    for (int x = 0; x < width; ++x) {
        const int at = x * kBytesPerPixel;
        out[at + kBlue] = out[at + kGreen] = out[at + kRed] = 0;
        out[at + kFourth] = source[at + kFourth];
    }
}

void blackEnds(const std::uint8_t *source, std::uint8_t *out, int width)
{
    blackRow(source, out, 1);
    const int last = (width - 1) * kBytesPerPixel;
    blackRow(source + last, out + last, 1);
}

} // namespace

void prewittInto(const PixelRows &cur, PixelRows &out)
{
    requireOutput(cur, out, "Prewitt");
    const int width = cur.width(), last = cur.height() - 1;
    if (!hasInterior(cur)) {
        for (int y = 0; y <= last; ++y)
            blackRow(cur[y], out[y], width);
        return;
    }
    ChannelPlanes planes(width);
    planeRow(cur[0], planes, 0, width);
    planeRow(cur[1], planes, 1, width);
    blackRow(cur[0], out[0], width);
    blackRow(cur[last], out[last], width);
    for (int y = 1; y < last; ++y) {
        planeRow(cur[y + 1], planes, y + 1, width);
        prewittRow(planes, y, cur[y], out[y], width);
        blackEnds(cur[y], out[y], width);
    }
}

PixelRows prewitt(const PixelRows &cur)
{
    PixelRows out(cur.width(), cur.height());
    prewittInto(cur, out);
    return out;
}

} // namespace pixtarel
