// First-order enlargement by a whole factor b: the source pixels are spread b
// apart over a black picture of the enlarged size, a x (side + 1) - 1 per side,
// and convolved with the (2b - 1) x (2b - 1) triangular kernel, each
// contribution truncated on its own and added modulo 256. The result runs from
// the place of the first source row and column to the place of the last; the
// b - 1 rows and columns on each side of it stay black (fourth bytes are 0).
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "ops/enlarge/EnlargedSize.h"
#include "core/PixelRows.h"
#include "core/Progress.h"

#include <cstdint>
#include <span>

namespace pixtarel {

// The definition above, place by place: slow, the reference for the fast entry.
PixelRows enlargeFirstOrderPlain(const PixelRows &cur, float b);

// The same bytes, fast. Refuses factors that are not whole numbers of 1 or
// more and results beyond the image size limit (see wholeFactor,
// enlargedSize), as does the plain one. A factor of 1 copies the three colour
// bytes. Result rows are spread over the cores and counted on progress; a
// cancelled run throws Cancelled.
PixelRows enlargeFirstOrder(const PixelRows &cur, float b, Progress *progress = nullptr);

// The same for a factor the user typed as an integer and that reaches the
// arithmetic as b, its single-precision value. Past 2^24 the two can differ
// (2147483647 becomes 2^31), and only there, far beyond any picture: the
// refusal then quotes the typed factor, while b still decides and computes.
PixelRows enlargeFirstOrder(const PixelRows &cur, float b, std::int64_t typed, Progress *progress = nullptr);

// Why pixel (x, y) of the picture enlarged by b holds its value: the source
// pixels (one, two or four) whose places surround it, each value times its
// single-precision kernel weight, truncated, added modulo 256; or the margin.
Explanation explainFirstOrder(const PixelRows &cur, std::int32_t b, int x, int y);

// The slips students are known to make here, each a variant of the
// definition: no margin, the kernel's weights kept in double precision,
// each contribution rounded instead of truncated.
std::span<const Slip> firstOrderSlips();

} // namespace pixtarel
