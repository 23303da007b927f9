// Median filter: each colour channel of an interior pixel becomes the median
// of the nine values of its 3x3 window. Border pixels are copied as they are.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <span>

namespace pixtarel {

// Returns a new table of org's size. An image with fewer than three rows or
// columns has no interior and comes back unchanged. Fourth bytes are org's.
// Rows are spread over the cores and counted on progress; a cancelled run
// throws Cancelled.
PixelRows medianFilter(const PixelRows &org, Progress *progress = nullptr);

// The same result written over table itself, for a run that reads the
// picture no more: no second table. Throws only Cancelled once it writes,
// leaving the table half written.
void medianFilterInPlace(PixelRows &table, Progress *progress = nullptr);

// The definition: each window's nine values sorted, the fifth taken.
PixelRows medianFilterPlain(const PixelRows &org);

// Why pixel (x, y) of the median filter's result holds its value: each
// channel's nine values, sorted, the fifth taken.
Explanation explainMedian(const PixelRows &org, int x, int y);

// The slips students are known to make here, each a variant of the
// definition: borders zeroed or filtered, the working image read.
std::span<const Slip> medianSlips();

} // namespace pixtarel
