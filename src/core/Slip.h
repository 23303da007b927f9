// A mistake students are known to make when they write an operation
// themselves: a variant of its plain definition, kept beside it in the op's
// own file, with the words that name it. Comparing a student's result with
// the exact one, the program asks each slip whether it gives the student's
// values.
#pragma once

#include "core/PixelRows.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace pixtarel {

// What several slips of one command work out alike (a picture's counts, its
// regions of 8-neighbours), kept by the comparison that asks them so that
// ranking them all makes it once. Asked from one thread at a time.
class SlipMemo {
public:
    // What make() gives, made on the first asking under `key`: an address
    // the slips that share it agree on.
    template <class T, class Make>
    std::shared_ptr<const T> remember(const void *key, Make make)
    {
        std::shared_ptr<const void> &held = held_[key];
        if (!held)
            held = std::make_shared<const T>(make());
        return std::static_pointer_cast<const T>(held);
    }

private:
    std::map<const void *, std::shared_ptr<const void>> held_;
};

// What a slip is computed from: what the command read and was typed.
struct SlipInput {
    const PixelRows *read = nullptr; // the picture the command read
    std::int32_t typed = 0;          // the typed value as the command took it (a threshold, a factor)
    // The student's picture, for the slips that are read from its region
    // structure rather than its bytes (labeling's colours of one's own).
    const PixelRows *file = nullptr;
    SlipMemo *memo = nullptr;       // none: each slip works everything out itself
    const void *prepared = nullptr; // what the slip's prepare() made, for its row()
};

// What make() gives, shared with the other slips asked by one comparison.
template <class T, class Make>
std::shared_ptr<const T> sharedBySlips(const SlipInput &in, const void *key, Make make)
{
    return in.memo ? in.memo->remember<T>(key, make) : std::make_shared<const T>(make());
}

struct Slip {
    const char *name;    // short, for lists and JSON: "double sums"
    const char *gives;   // "summing in double precision": "your 99 is what summing in double precision gives"
    const char *instead; // "the classic definition sums in single precision"
    // The whole picture the slip makes.
    PixelRows (*picture)(const SlipInput &in);
    // Red, green and blue of one pixel of that picture, where it depends on
    // a few pixels read; null where it depends on far-away ones (a row's
    // carry, a picture's counts, regions), and picture() or row() is asked
    // instead.
    std::array<int, 3> (*pixel)(const SlipInput &in, int x, int y) = nullptr;
    // Where the pixels depend on far-away ones only through tables worked out
    // once (a picture's counts, its regions and their colours): those tables,
    // and row y of the picture made from them (in.prepared), blue, green, red
    // and fourth bytes, so that a comparison makes no whole picture and goes
    // through a row a word at a time. picture() stays the definition the rows
    // are held to.
    std::shared_ptr<const void> (*prepare)(const SlipInput &in) = nullptr;
    void (*row)(const SlipInput &in, int y, std::uint8_t *out) = nullptr;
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
