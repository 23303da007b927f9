// Prewitt edges: each colour channel of an interior pixel becomes the length
// of its gradient under the two 3x3 Prewitt kernels. Border pixels are black.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <span>

namespace pixtarel {

// Returns a new table of cur's size. Per channel, a = |below - above| and
// b = |right - left| (three pixels each side of the window), each clamped to
// 255; the result is the square root of a*a + b*b, truncated and clamped to
// 255, so the strongest edges stay bright. An image with fewer than three
// rows or columns comes out black. Fourth bytes are cur's. Rows are spread
// over the cores and counted on progress; a cancelled run throws Cancelled.
PixelRows prewitt(const PixelRows &cur, Progress *progress = nullptr);

// The same result written over table itself, for a run that reads the
// picture no more: no second table. Throws only Cancelled once it writes,
// leaving the table half written.
void prewittInPlace(PixelRows &table, Progress *progress = nullptr);

// The definition: integer window sums and a double square root, one pixel
// and one channel at a time; the same results.
PixelRows prewittPlain(const PixelRows &cur);

// Why pixel (x, y) of the edge picture holds its value: for each channel the
// two window sums, their absolute values clamped to 255, the length of the
// gradient, truncated and clamped to 255.
Explanation explainPrewitt(const PixelRows &cur, int x, int y);

// The slips students are known to make here, each a variant of the
// definition: sums and result wrapping instead of saturating, |a| + |b|
// instead of the root, the root rounded, the borders copied.
std::span<const Slip> prewittSlips();

} // namespace pixtarel
