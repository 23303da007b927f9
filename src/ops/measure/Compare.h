// Comparing a picture with the exact result of a command: which pixels
// differ in red, green or blue (the fourth byte is not compared), by how
// much, and which known slip gives the file's values where they differ.
#pragma once

#include "core/Explanation.h"
#include "core/PixelRows.h"
#include "core/Progress.h"
#include "core/Slip.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixtarel {

struct Comparison {
    std::int64_t differing = 0; // pixels whose red, green or blue differ
    int largest = 0;            // the largest difference of one channel
    int largestChannel = kRed;  // the first of red, green, blue where it occurs
    std::optional<std::array<int, 2>> first; // the first differing pixel in reading order
};

// Refused (std::invalid_argument, naming both sizes) for pictures of different sizes.
Comparison comparePictures(const PixelRows &exact, const PixelRows &file);
// The definition, a pixel at a time.
Comparison comparePicturesPlain(const PixelRows &exact, const PixelRows &file);

// "identical", or "N pixels differ (largest difference k, in red); the first at (x, y)".
std::string comparisonText(const Comparison &comparison);
// "red", "green", "blue".
const char *channelWord(int channel);

bool pixelsDiffer(const PixelRows &exact, const PixelRows &file, int x, int y);
// The next differing pixel after (x, y) in reading order, or the one before
// it; none past the last (or before the first). (-1, 0) is before them all.
std::optional<std::array<int, 2>> nextDifference(const PixelRows &exact, const PixelRows &file, int x, int y);
std::optional<std::array<int, 2>> previousDifference(const PixelRows &exact, const PixelRows &file, int x, int y);
// The first `limit` differing pixels, in reading order.
std::vector<std::array<int, 2>> firstDifferences(const PixelRows &exact, const PixelRows &file, int limit);

// How many differing pixels a slip gives the file's values at.
struct SlipShare {
    int slip = 0; // its place in the table
    std::int64_t pixels = 0;
};

// Asks a command's slips about a file compared with its exact result. The
// pictures of slips that have no pixel form are made once, when first needed,
// and what slips share is worked out once for them all.
class SlipFinder {
public:
    // The tables must outlive the finder; `in` names what the command read.
    SlipFinder(std::span<const Slip> slips, SlipInput in, const PixelRows &exact, const PixelRows &file);
    SlipFinder(const SlipFinder &) = delete; // the input names the finder's own memo
    SlipFinder &operator=(const SlipFinder &) = delete;

    std::span<const Slip> slips() const { return slips_; }
    // The slips (by place) whose value at (x, y) is the file's.
    std::vector<int> at(int x, int y);
    // Every slip with the differing pixels it gives, most first (a tie in
    // table order); the rows spread over the cores.
    std::vector<SlipShare> rank(Progress *progress = nullptr);

private:
    const PixelRows &pictureOf(std::size_t slip);
    // The input to ask a slip's row() with: its prepared tables, made once.
    SlipInput preparedInput(std::size_t slip);
    // Whether the rows of slips are rows of the exact picture's size.
    bool readsTheExactSize() const;
    std::span<const Slip> slips_;
    SlipInput in_;
    const PixelRows &exact_;
    const PixelRows &file_;
    std::vector<PixelRows> pictures_;
    std::vector<std::shared_ptr<const void>> prepared_;
    SlipMemo memo_;
};

// At a differing pixel: the file's and the exact values, then per channel
// that differs which slips give the file's value ("your 99 is what summing
// in double precision gives; the classic definition sums in single
// precision: 98.9999924 truncated, 98"), from the exact one's explanation;
// or, plainly, that none does.
std::vector<std::string> slipSentences(std::span<const Slip> slips, const std::vector<int> &matching,
                                       const std::array<int, 3> &fileValue, const Explanation &exact);

// Over the whole picture: the slip that gives the most differing pixels,
// with its share, or that none gives any.
std::string rankingText(std::span<const Slip> slips, const std::vector<SlipShare> &ranking, std::int64_t differing);

namespace detail {

struct CompareCounts {
    std::int64_t differing = 0;
    std::array<int, 4> largest{}; // by byte offset; the fourth stays 0
};
// Rows [begin, end) of two pictures of one size.
CompareCounts compareRows(const PixelRows &exact, const PixelRows &file, int begin, int end);

} // namespace detail

} // namespace pixtarel
