// Pieces shared by the 3x3 filters: lane vectors written with GCC's vector
// extensions, so one kernel source serves every instruction set (the hot row
// loops are cloned for AVX2 and chosen at load time), and the sweep that runs
// a window kernel over the interior of one row.
#pragma once

#include "core/PixelRows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Defining it empty on the command line builds the baseline code alone, to
// test it on a machine that would otherwise pick the AVX2 clone.
#ifndef PIXTAREL_FILTER_CLONES
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PIXTAREL_FILTER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PIXTAREL_FILTER_CLONES
#endif
#endif

// Kernels are templates over the lane type (a vector, or one byte for rows
// too short for a vector); they must melt into the cloned row loop that
// calls them, also in unoptimised builds.
#define PIXTAREL_KERNEL [[gnu::always_inline]] inline

// 32-byte vectors pass only between always-inlined kernels, never across a
// real call, so the warning about their argument-passing ABI does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace pixtarel::window {

typedef std::uint8_t Bytes32 __attribute__((vector_size(32)));
typedef std::uint32_t Words8 __attribute__((vector_size(32)));
typedef std::int32_t Ints8 __attribute__((vector_size(32)));
typedef float Floats8 __attribute__((vector_size(32)));

template <class V, class T>
PIXTAREL_KERNEL V load(const T *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V, class T>
PIXTAREL_KERNEL void store(T *p, const V &v)
{
    std::memcpy(p, &v, sizeof v);
}

// Lane-wise minimum and maximum, for vectors and plain numbers alike.
template <class V>
PIXTAREL_KERNEL V lesser(const V &a, const V &b)
{
    return a < b ? a : b;
}

template <class V>
PIXTAREL_KERNEL V greater(const V &a, const V &b)
{
    return a < b ? b : a;
}

// The colour bytes of v with the fourth bytes of source in between; the lanes
// start on a pixel.
template <class V>
PIXTAREL_KERNEL V keepFourth(const V &v, const V &source)
{
    V colour{};
    for (std::size_t lane = 0; lane < sizeof(V); ++lane)
        colour[lane] = lane % kBytesPerPixel == kFourth ? 0 : 0xFF;
    return (v & colour) | (source & ~colour);
}

// Writes the interior bytes of one output row: kernel.at<V>(i) gives the
// filtered bytes from byte i on, as a vector V or as one byte. The last
// vector step is moved back to end at the last interior pixel; it overlaps
// the step before and writes the same values again. Rows too short for one
// vector go byte by byte. Fourth bytes come from centre, the source row; the
// first and last pixel are left to the caller.
template <class V, class Kernel>
PIXTAREL_KERNEL void sweepInterior(const Kernel &kernel, const std::uint8_t *centre,
                                   std::uint8_t *out, std::size_t rowBytes)
{
    const std::size_t first = kBytesPerPixel;
    const std::size_t end = rowBytes - kBytesPerPixel;
    constexpr std::size_t step = sizeof(V);
    if (end - first < step) {
        for (std::size_t i = first; i < end; ++i)
            out[i] = i % kBytesPerPixel == kFourth ? centre[i] : kernel.template at<std::uint8_t>(i);
        return;
    }
    for (std::size_t i = first;; i += step) {
        if (i + step > end)
            i = end - step;
        store(out + i, keepFourth(kernel.template at<V>(i), load<V>(centre + i)));
        if (i + step == end)
            break;
    }
}

// Source rows split into one float plane per colour channel (0 blue, 1 green,
// 2 red), for kernels that work in single precision. Three rows are kept and
// reused as the window moves down: row y lives in slot y % 3.
class ChannelPlanes {
public:
    explicit ChannelPlanes(int width);
    float *plane(int y, int channel)
    {
        return planes_.get() + ((y % 3) * 3 + channel) * static_cast<std::size_t>(width_);
    }

private:
    int width_;
    std::unique_ptr<float[]> planes_;
};

// Fills the three planes of row y from its colour bytes, each passed through
// Convert::of (with a float vector or one float).
template <class Convert>
PIXTAREL_KERNEL void splitRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width)
{
    float *blue = planes.plane(y, 0), *green = planes.plane(y, 1), *red = planes.plane(y, 2);
    constexpr int step = sizeof(Words8) / sizeof(std::uint32_t);
    int x = 0;
    for (; x + step <= width; x += step) {
        const Words8 words = load<Words8>(row + x * kBytesPerPixel);
        store(blue + x, Convert::of(__builtin_convertvector(words & 0xFF, Floats8)));
        store(green + x, Convert::of(__builtin_convertvector(words >> 8 & 0xFF, Floats8)));
        store(red + x, Convert::of(__builtin_convertvector(words >> 16 & 0xFF, Floats8)));
    }
    for (; x < width; ++x) {
        const std::uint8_t *pixel = row + x * kBytesPerPixel;
        blue[x] = Convert::of(static_cast<float>(pixel[kBlue]));
        green[x] = Convert::of(static_cast<float>(pixel[kGreen]));
        red[x] = Convert::of(static_cast<float>(pixel[kRed]));
    }
}

PIXTAREL_KERNEL Words8 truncated(const Floats8 &v)
{
    return __builtin_convertvector(__builtin_convertvector(v, Ints8), Words8);
}

// Writes the interior pixels of one output row from planar kernels:
// kernel.at<F>(channel, x) gives a channel's value, 0 to 255.99..., for pixel
// x on (F a float vector) or for pixel x alone (F = float); it is truncated
// toward zero. Steps, the overlapping last step and the fourth bytes work as
// in sweepInterior.
template <class Kernel>
PIXTAREL_KERNEL void sweepPixels(const Kernel &kernel, const std::uint8_t *centre, std::uint8_t *out,
                                 int width)
{
    const int first = 1, end = width - 1;
    constexpr int step = sizeof(Words8) / sizeof(std::uint32_t);
    if (end - first < step) {
        for (int x = first; x < end; ++x)
            for (int channel = 0; channel < 3; ++channel)
                out[x * kBytesPerPixel + channel]
                    = static_cast<std::uint8_t>(static_cast<int>(kernel.template at<float>(channel, x)));
        for (int x = first; x < end; ++x)
            out[x * kBytesPerPixel + kFourth] = centre[x * kBytesPerPixel + kFourth];
        return;
    }
    for (int x = first;; x += step) {
        if (x + step > end)
            x = end - step;
        const Words8 blue = truncated(kernel.template at<Floats8>(0, x));
        const Words8 green = truncated(kernel.template at<Floats8>(1, x));
        const Words8 red = truncated(kernel.template at<Floats8>(2, x));
        const Words8 fourth = load<Words8>(centre + x * kBytesPerPixel) & 0xFF000000u;
        store(out + x * kBytesPerPixel, blue | green << 8 | red << 16 | fourth);
        if (x + step == end)
            break;
    }
}

// Points a float-plane kernel at the planes of rows y - 1, y and y + 1, then
// sweeps row y's interior pixels with it.
template <class Kernel>
PIXTAREL_KERNEL void sweepPlaneRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out,
                                   int width)
{
    Kernel kernel;
    for (int channel = 0; channel < 3; ++channel) {
        kernel.above[channel] = planes.plane(y - 1, channel);
        kernel.row[channel] = planes.plane(y, channel);
        kernel.below[channel] = planes.plane(y + 1, channel);
    }
    sweepPixels(kernel, centre, out, width);
}

// True when the image has at least one pixel with a full 3x3 window.
inline bool hasInterior(const PixelRows &image)
{
    return image.width() >= 3 && image.height() >= 3;
}

// Throws std::invalid_argument unless out is another table of source's size.
void requireOutput(const PixelRows &source, const PixelRows &out, const char *operation);

// Copies every byte of source into out (same size).
void copyAll(const PixelRows &source, PixelRows &out);

// The first and last pixel of row y of out become those of source.
void copyEnds(const PixelRows &source, PixelRows &out, int y);

} // namespace pixtarel::window
