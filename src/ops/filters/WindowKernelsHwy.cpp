// Row kernels of the 3x3 filters, written once with Highway and compiled for
// every instruction set; foreach_target.h includes this file once per target
// and the functions at the end call the best one the machine runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/filters/WindowKernelsHwy.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "ops/filters/WindowKernels.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// ---- Byte kernels: each colour byte with its neighbours one pixel (four
// bytes) to either side, in the rows above, its own and below. Lanes never
// mix, so a vector gives the same bytes as one byte at a time.

struct ByteRows {
    const std::uint8_t *above;
    const std::uint8_t *row;
    const std::uint8_t *below;
};

// With each window column sorted (lo <= mid <= hi), the median of the nine
// is the median of the largest lo, the median of the mids and the smallest hi.
struct Median {
    template <class D>
    HWY_INLINE static hn::Vec<D> median3(hn::Vec<D> a, hn::Vec<D> b, hn::Vec<D> c)
    {
        return hn::Max(hn::Min(a, b), hn::Min(hn::Max(a, b), c));
    }

    template <class D>
    HWY_INLINE hn::Vec<D> operator()(D d, const ByteRows &rows, std::size_t i) const
    {
        hn::Vec<D> lo[3], mid[3], hi[3];
        for (std::size_t column = 0; column < 3; ++column) {
            const std::size_t at = i + column * kBytesPerPixel - kBytesPerPixel;
            const auto a = hn::LoadU(d, rows.above + at), b = hn::LoadU(d, rows.row + at);
            const auto c = hn::LoadU(d, rows.below + at);
            const auto ab = hn::Min(a, b), ba = hn::Max(a, b);
            lo[column] = hn::Min(ab, c);
            hi[column] = hn::Max(ba, c);
            mid[column] = hn::Max(ab, hn::Min(ba, c));
        }
        return median3<D>(hn::Max(hn::Max(lo[0], lo[1]), lo[2]), median3<D>(mid[0], mid[1], mid[2]),
                          hn::Min(hn::Min(hi[0], hi[1]), hi[2]));
    }
};

struct Midpoint {
    template <class D>
    HWY_INLINE hn::Vec<D> operator()(D d, const ByteRows &rows, std::size_t i) const
    {
        hn::Vec<D> low[3], high[3];
        for (std::size_t column = 0; column < 3; ++column) {
            const std::size_t at = i + column * kBytesPerPixel - kBytesPerPixel;
            const auto a = hn::LoadU(d, rows.above + at), b = hn::LoadU(d, rows.row + at);
            const auto c = hn::LoadU(d, rows.below + at);
            low[column] = hn::Min(hn::Min(a, b), c);
            high[column] = hn::Max(hn::Max(a, b), c);
        }
        const auto min = hn::Min(hn::Min(low[0], low[1]), low[2]);
        const auto max = hn::Max(hn::Max(high[0], high[1]), high[2]);
        // (min + max) / 2 without leaving eight bits: the shared bits plus
        // half the differing ones, rounded down.
        return hn::Add(hn::And(min, max), hn::ShiftRight<1>(hn::Xor(min, max)));
    }
};

// Writes the interior bytes of one output row; filter(d, rows, i) gives the
// filtered bytes from byte i on. Vectors of whole pixels step along the row,
// the last one moved back to end at the last interior pixel (it writes a few
// bytes again, with the same values). Rows shorter than a vector, and targets
// whose vectors hold less than a pixel, go one byte at a time. Vectors stop
// at 32 bytes: with 64, each of the nine unaligned loads splits a cache line
// and the filter takes about 1.7 times as long.
template <class Filter>
HWY_INLINE void sweepBytes(const Filter &filter, const ByteRows &rows, std::uint8_t *out, int width)
{
    const hn::CappedTag<std::uint8_t, 32> d;
    const std::size_t n = hn::Lanes(d);
    const std::size_t first = kBytesPerPixel, end = static_cast<std::size_t>(width - 1) * kBytesPerPixel;
    if (n % kBytesPerPixel == 0 && end - first >= n) {
        // Every step starts on a pixel, so the fourth bytes sit in the same lanes.
        const auto fourth = hn::Eq(hn::And(hn::Iota(d, 0), hn::Set(d, kBytesPerPixel - 1)), hn::Set(d, kFourth));
        for (std::size_t i = first;; i += n) {
            if (i + n > end)
                i = end - n;
            hn::StoreU(hn::IfThenElse(fourth, hn::LoadU(d, rows.row + i), filter(d, rows, i)), d, out + i);
            if (i + n == end)
                break;
        }
        return;
    }
    const hn::CappedTag<std::uint8_t, 1> one;
    for (std::size_t i = first; i < end; ++i)
        out[i] = i % kBytesPerPixel == kFourth ? rows.row[i] : hn::GetLane(filter(one, rows, i));
}

void medianRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below, std::uint8_t *out,
               int width)
{
    sweepBytes(Median{}, ByteRows{above, row, below}, out, width);
}

void midpointRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below, std::uint8_t *out,
                 int width)
{
    sweepBytes(Midpoint{}, ByteRows{above, row, below}, out, width);
}

// ---- Plane kernels: one float lane per pixel and colour channel. Pixels are
// read and written as 32-bit words, blue in the low byte (little-endian).

// Calls step(d, x) for pixels first to end (exclusive) a vector at a time,
// the last vector moved back to end at end (it does a few pixels again, with
// the same results); a range shorter than a vector goes one pixel at a time.
template <class Step>
HWY_INLINE void sweepPixels(int first, int end, const Step &step)
{
    const hn::ScalableTag<float> d;
    const int n = static_cast<int>(hn::Lanes(d));
    if (end - first < n) {
        const hn::CappedTag<float, 1> one;
        for (int x = first; x < end; ++x)
            step(one, x);
        return;
    }
    for (int x = first;; x += n) {
        if (x + n > end)
            x = end - n;
        step(d, x);
        if (x + n == end)
            break;
    }
}

// Splits pixels x on of one row into the three planes, each channel passed
// through Convert.
template <class Convert>
struct Split {
    const std::uint32_t *words;
    float *blue, *green, *red;

    template <class D>
    HWY_INLINE void operator()(D d, int x) const
    {
        const hn::RebindToSigned<D> di;
        const hn::RebindToUnsigned<D> du;
        const auto pixels = hn::LoadU(du, words + x);
        const auto low = hn::Set(du, 0xFF);
        const auto channel = [&](auto bits) {
            return Convert::of(d, hn::ConvertTo(d, hn::BitCast(di, bits)));
        };
        hn::StoreU(channel(hn::And(pixels, low)), d, blue + x);
        hn::StoreU(channel(hn::And(hn::ShiftRight<8>(pixels), low)), d, green + x);
        hn::StoreU(channel(hn::And(hn::ShiftRight<16>(pixels), low)), d, red + x);
    }
};

template <class Convert>
HWY_INLINE void splitRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    const Split<Convert> split{reinterpret_cast<const std::uint32_t *>(row), planes.plane(y, 0), planes.plane(y, 1),
                               planes.plane(y, 2)};
    sweepPixels(0, width, split);
}

// byte x 0.11 rounded to single precision, as two float products: the high
// part has so few bits that byte x kHigh is exact, and the one rounding of
// the sum then lands where rounding the double product does. Separate
// multiplies and an add: a fused multiply-add would skip the low product's
// rounding.
constexpr float kHigh = 225.0f / 2048.0f;
constexpr float kLow = static_cast<float>(0.11 - kHigh);

constexpr bool productsMatchTheDoubleWeight()
{
    for (int v = 0; v < 256; ++v) {
        const float byte = static_cast<float>(v);
        if (byte * kHigh + byte * kLow != static_cast<float>(v * 0.11))
            return false;
    }
    return true;
}
static_assert(productsMatchTheDoubleWeight());

struct Product {
    template <class D>
    HWY_INLINE static hn::Vec<D> of(D d, hn::Vec<D> byte)
    {
        return hn::Add(hn::Mul(byte, hn::Set(d, kHigh)), hn::Mul(byte, hn::Set(d, kLow)));
    }
};

struct Unchanged {
    template <class D>
    HWY_INLINE static hn::Vec<D> of(D, hn::Vec<D> byte)
    {
        return byte;
    }
};

void productRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    splitRow<Product>(row, planes, y, width);
}

void valueRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    splitRow<Unchanged>(row, planes, y, width);
}

// The planes of one channel in rows y - 1, y and y + 1.
struct PlaneRows {
    const float *above;
    const float *row;
    const float *below;
};

// Each lane adds its own nine products in window order; lanes never mix, so
// vectors give the same sums as one channel of one pixel at a time.
struct Mean {
    template <class D>
    HWY_INLINE hn::Vec<D> operator()(D d, const PlaneRows &p, int x) const
    {
        auto sum = hn::LoadU(d, p.above + x - 1);
        sum = hn::Add(sum, hn::LoadU(d, p.above + x));
        sum = hn::Add(sum, hn::LoadU(d, p.above + x + 1));
        sum = hn::Add(sum, hn::LoadU(d, p.row + x - 1));
        sum = hn::Add(sum, hn::LoadU(d, p.row + x));
        sum = hn::Add(sum, hn::LoadU(d, p.row + x + 1));
        sum = hn::Add(sum, hn::LoadU(d, p.below + x - 1));
        sum = hn::Add(sum, hn::LoadU(d, p.below + x));
        return hn::Add(sum, hn::LoadU(d, p.below + x + 1)); // at most 9 x 28.05
    }
};

// Window sums are small integers, exact in single precision, and so is
// a*a + b*b (at most 130050). Its single-precision square root truncates to
// the same integer as the double one: the root of a non-square stays further
// from the next integer than a float rounds.
struct Prewitt {
    template <class D>
    HWY_INLINE hn::Vec<D> operator()(D d, const PlaneRows &p, int x) const
    {
        const auto aboveLeft = hn::LoadU(d, p.above + x - 1), aboveRight = hn::LoadU(d, p.above + x + 1);
        const auto belowLeft = hn::LoadU(d, p.below + x - 1), belowRight = hn::LoadU(d, p.below + x + 1);
        const auto rowDifference = hn::Sub(hn::Add(hn::Add(belowLeft, hn::LoadU(d, p.below + x)), belowRight),
                                           hn::Add(hn::Add(aboveLeft, hn::LoadU(d, p.above + x)), aboveRight));
        const auto columnDifference
            = hn::Sub(hn::Add(hn::Add(aboveRight, hn::LoadU(d, p.row + x + 1)), belowRight),
                      hn::Add(hn::Add(aboveLeft, hn::LoadU(d, p.row + x - 1)), belowLeft));
        const auto limit = hn::Set(d, 255.0f);
        const auto a = hn::Min(hn::Abs(rowDifference), limit), b = hn::Min(hn::Abs(columnDifference), limit);
        return hn::Min(hn::Sqrt(hn::Add(hn::Mul(a, a), hn::Mul(b, b))), limit);
    }
};

// Writes pixels x on of one output row: each channel's value, 0 to
// 255.99..., truncated toward zero; fourth bytes from the source row.
template <class Kernel>
struct WritePixels {
    PlaneRows channels[3];
    const std::uint32_t *centre;
    std::uint32_t *out;

    template <class D>
    HWY_INLINE void operator()(D d, int x) const
    {
        const hn::RebindToSigned<D> di;
        const hn::RebindToUnsigned<D> du;
        const Kernel kernel;
        const auto byte = [&](int channel) {
            return hn::BitCast(du, hn::ConvertTo(di, kernel(d, channels[channel], x)));
        };
        const auto fourth = hn::And(hn::LoadU(du, centre + x), hn::Set(du, 0xFF000000u));
        const auto pixels
            = hn::Or(hn::Or(byte(0), hn::ShiftLeft<8>(byte(1))), hn::Or(hn::ShiftLeft<16>(byte(2)), fourth));
        hn::StoreU(pixels, du, out + x);
    }
};

template <class Kernel>
HWY_INLINE void sweepPlanes(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width)
{
    WritePixels<Kernel> write{};
    for (int channel = 0; channel < 3; ++channel)
        write.channels[channel]
            = PlaneRows{planes.plane(y - 1, channel), planes.plane(y, channel), planes.plane(y + 1, channel)};
    write.centre = reinterpret_cast<const std::uint32_t *>(centre);
    write.out = reinterpret_cast<std::uint32_t *>(out);
    sweepPixels(1, width - 1, write);
}

void meanRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width)
{
    sweepPlanes<Mean>(planes, y, centre, out, width);
}

void prewittRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width)
{
    sweepPlanes<Prewitt>(planes, y, centre, out, width);
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(medianRow);
HWY_EXPORT(midpointRow);
HWY_EXPORT(productRow);
HWY_EXPORT(valueRow);
HWY_EXPORT(meanRow);
HWY_EXPORT(prewittRow);

void medianRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below, std::uint8_t *out,
               int width)
{
    HWY_DYNAMIC_DISPATCH(medianRow)(above, row, below, out, width);
}

void midpointRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below, std::uint8_t *out,
                 int width)
{
    HWY_DYNAMIC_DISPATCH(midpointRow)(above, row, below, out, width);
}

void productRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    HWY_DYNAMIC_DISPATCH(productRow)(row, planes, y, width);
}

void valueRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    HWY_DYNAMIC_DISPATCH(valueRow)(row, planes, y, width);
}

void meanRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width)
{
    HWY_DYNAMIC_DISPATCH(meanRow)(planes, y, centre, out, width);
}

void prewittRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width)
{
    HWY_DYNAMIC_DISPATCH(prewittRow)(planes, y, centre, out, width);
}

} // namespace pixtarel::detail
#endif // HWY_ONCE
