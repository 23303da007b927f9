// Histogram equalization: each colour channel remapped through its own
// cumulative histogram, the counts kept in single precision. Each pixel is
// handled by itself; the result is a new table.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"
#include "ops/histogram/ChannelHistogram.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <array>
#include <cstdint>
#include <span>

namespace pixtarel {

using ChannelCounts = std::array<std::uint32_t, 256>;
using ChannelMap = std::array<std::uint8_t, 256>;

// The value a single-precision counter reaches after n additions of 1
// starting from 0: n itself up to 2^24, then 2^24 for good, because
// 2^24 + 1 rounds back to 2^24.
float singlePrecisionCount(std::uint32_t n);

// The new value of every channel value k, given how many pixels hold each
// value: cumulative sums in single precision (rounded at every step), each
// divided by the last in single precision, the quotient times 255 formed in
// double and truncated. The smallest value present maps to 255 times its
// share, not to 0. Throws std::invalid_argument when every count is 0.
ChannelMap equalizationMap(const ChannelCounts &counts);

// A new table of cur's size: bytes 0..2 equalized, each channel over its own
// histogram; the fourth byte copied from cur. An image without pixels gives
// an empty table. The rows are counted, then mapped, over the cores (the
// counts are whole numbers, so their order does not matter); progress sees
// every row twice, and a cancelled run throws Cancelled.
PixelRows equalizeHistogram(const PixelRows &cur, Progress *progress = nullptr);

// The same result written over table itself, for a run that reads the
// picture no more: counted, then mapped where it lies. Throws only
// Cancelled once it writes, leaving the table half written.
void equalizeHistogramInPlace(PixelRows &table, Progress *progress = nullptr);

// The same, straight from the definition: single-precision counters that
// really add 1 per pixel, then each channel's pixels through its map.
PixelRows equalizeHistogramPlain(const PixelRows &cur);

// Why pixel (x, y) of the equalized picture holds its value: for each channel
// of `read`, the value's count, the single-precision cumulative count and
// total, their quotient, that times 255 and the truncation. `counts` are the
// histograms of read, kept from the run, so nothing here grows with the picture.
Explanation explainEqualization(const PixelRows &read, const ChannelHistograms &counts, int x, int y);

// The slips students are known to make here, each a variant of the
// definition: the scaled share rounded, the counts in double precision, the
// counts of another channel.
std::span<const Slip> equalizationSlips();

} // namespace pixtarel
