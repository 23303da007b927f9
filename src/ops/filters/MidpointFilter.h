// Midpoint filter: each colour channel of an interior pixel becomes
// (min + max) / 2, rounded down, over its 3x3 window. Border pixels are
// copied as they are.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <span>

namespace pixtarel {

// Returns a new table of cur's size. An image with fewer than three rows or
// columns has no interior and comes back unchanged. Fourth bytes are cur's.
// Rows are spread over the cores and counted on progress; a cancelled run
// throws Cancelled.
PixelRows midpointFilter(const PixelRows &cur, Progress *progress = nullptr);

// The same result written over table itself, for a run that reads the
// picture no more: no second table. Throws only Cancelled once it writes,
// leaving the table half written.
void midpointFilterInPlace(PixelRows &table, Progress *progress = nullptr);

// The definition: one pixel and one channel at a time, the same results.
PixelRows midpointFilterPlain(const PixelRows &cur);

// Why pixel (x, y) of the midpoint filter's result holds its value: each
// channel's window minimum and maximum, their sum halved, rounded down.
Explanation explainMidpoint(const PixelRows &cur, int x, int y);

// The slips students are known to make here, each a variant of the
// definition: borders zeroed or filtered, the half rounded up.
std::span<const Slip> midpointSlips();

} // namespace pixtarel
