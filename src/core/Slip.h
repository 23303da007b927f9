// A mistake students are known to make when they write an operation
// themselves: a variant of its plain definition, kept beside it in the op's
// own file, with the words that name it. Comparing a student's result with
// the exact one, the program asks each slip whether it gives the student's
// values.
#pragma once

#include "core/PixelRows.h"

#include <array>
#include <cstdint>

namespace pixtarel {

// What a slip is computed from: what the command read and was typed.
struct SlipInput {
    const PixelRows *read = nullptr; // the picture the command read
    std::int32_t typed = 0;          // the typed value as the command took it (a threshold, a factor)
    // The student's picture, for the slips that are read from its region
    // structure rather than its bytes (labeling's colours of one's own).
    const PixelRows *file = nullptr;
};

struct Slip {
    const char *name;    // short, for lists and JSON: "double sums"
    const char *gives;   // "summing in double precision": "your 99 is what summing in double precision gives"
    const char *instead; // "the classic definition sums in single precision"
    // The whole picture the slip makes.
    PixelRows (*picture)(const SlipInput &in);
    // Red, green and blue of one pixel of that picture, where it depends on
    // a few pixels read; null where it depends on far-away ones (a row's
    // carry, a picture's counts, regions), and picture() is asked instead.
    std::array<int, 3> (*pixel)(const SlipInput &in, int x, int y) = nullptr;
};

namespace detail {

// A picture of the read picture's size whose every pixel is Pixel(in, x, y),
// fourth bytes 0xFF: the picture of a slip given by its pixels.
template <std::array<int, 3> (*Pixel)(const SlipInput &, int, int)>
PixelRows pictureByPixel(const SlipInput &in)
{
    const PixelRows &read = *in.read;
    PixelRows out(read.width(), read.height());
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const std::array<int, 3> v = Pixel(in, x, y);
            std::uint8_t *p = out[y] + kBytesPerPixel * x;
            p[kRed] = static_cast<std::uint8_t>(v[0]);
            p[kGreen] = static_cast<std::uint8_t>(v[1]);
            p[kBlue] = static_cast<std::uint8_t>(v[2]);
            p[kFourth] = 0xFF;
        }
    return out;
}

} // namespace detail

} // namespace pixtarel
