// Mean filter: each colour channel of an interior pixel becomes the sum of
// its nine 3x3 window bytes, each weighted 0.11, truncated. Border pixels
// are copied as they are.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <span>

namespace pixtarel {

// Returns a new table of cur's size. Every product byte x 0.11 is rounded to
// single precision, and the nine products are added in window order (row
// above, own row, row below, each left to right) with every partial sum
// rounded to single precision; so a window summing to 900 gives 98, not 99.
// An image with fewer than three rows or columns comes back unchanged.
// Fourth bytes are cur's. Rows are spread over the cores and counted on
// progress; a cancelled run throws Cancelled.
PixelRows meanFilter(const PixelRows &cur, Progress *progress = nullptr);

// The same result written over table itself, for a run that reads the
// picture no more: no second table. Throws only Cancelled once it writes,
// leaving the table half written.
void meanFilterInPlace(PixelRows &table, Progress *progress = nullptr);

// The definition: one pixel and one channel at a time, the same results.
PixelRows meanFilterPlain(const PixelRows &cur);

// Why pixel (x, y) of the mean filter's result holds its value: the nine
// products and partial sums of each channel, as they were rounded.
Explanation explainMean(const PixelRows &cur, int x, int y);

// The slips students are known to make here, each a variant of the
// definition: sums in double precision, the sum rounded, weights of 1/9 or
// the integer mean, borders filtered or zeroed.
std::span<const Slip> meanSlips();

} // namespace pixtarel
