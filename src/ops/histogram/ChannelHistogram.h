// Channel histograms: how many pixels hold each value 0..255 in the blue,
// green and red byte, the fourth byte ignored. They show what equalization
// and thresholding do to a picture.
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <array>
#include <cstdint>
#include <functional>

namespace pixtarel {

using BinCounts = std::array<std::uint64_t, 256>;

struct ChannelHistograms {
    BinCounts blue{}, green{}, red{};

    // The three channels' counts of one value, added up; a third of it is the
    // mean histogram's bin.
    std::uint64_t channelSum(int value) const
    {
        return blue[static_cast<std::size_t>(value)] + green[static_cast<std::size_t>(value)]
            + red[static_cast<std::size_t>(value)];
    }
    double mean(int value) const { return static_cast<double>(channelSum(value)) / 3.0; }

    // Adds other's counts, as for a picture counted in parts.
    ChannelHistograms &operator+=(const ChannelHistograms &other)
    {
        for (std::size_t v = 0; v < 256; ++v) {
            blue[v] += other.blue[v];
            green[v] += other.green[v];
            red[v] += other.red[v];
        }
        return *this;
    }

    bool operator==(const ChannelHistograms &) const = default;
};

// Counts rows of 4-byte pixels (blue, green, red, fourth) in small tables of
// its own, and adds them to the totals when they are asked for. Counting a
// picture row by row this way costs nothing per row beyond its pixels.
class ChannelCounter {
public:
    // width pixels from bgrx; width <= 0 counts nothing.
    void addRow(const std::uint8_t *bgrx, int width);
    // Everything counted so far.
    ChannelHistograms totals();

private:
    void flush();

    // Pixels 4k and 4k + 1 of a row go to part 0, 4k + 2 and 4k + 3 to
    // part 1, so that a run of equal values does not make every increment
    // wait for the one before. More parts measured no faster. Counting is
    // bound by its stores, one a byte; 16-bit counters, on half the cache
    // lines of 32-bit ones, measured a few per cent faster.
    static constexpr int kParts = 2;
    using Part = std::array<std::array<std::uint16_t, 256>, 3>; // blue, green, red
    std::array<Part, kParts> parts_{};
    std::uint64_t pending_ = 0; // pixels in parts_ not yet in totals_
    ChannelHistograms totals_;
};

// The definition: every pixel of every row, one at a time into one table per
// channel. The tests hold the counter against it.
ChannelHistograms channelHistogramsPlain(const PixelRows &picture);

// The same counts from ChannelCounter, bands of rows counted on their own
// over the cores and added up. Progress counts each row once; a cancelled
// run throws Cancelled.
ChannelHistograms channelHistograms(const PixelRows &picture, Progress *progress = nullptr);

// The same over rows held elsewhere (a view's bitmap): row(y) gives the
// width 4-byte pixels of row y, and is called from several threads at once.
ChannelHistograms channelHistograms(int width, int height, const std::function<const std::uint8_t *(int y)> &row,
                                    Progress *progress = nullptr);

} // namespace pixtarel
