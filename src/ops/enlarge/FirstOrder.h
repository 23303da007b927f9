// First-order enlargement by a whole factor b: the source pixels are spread b
// apart over a black picture of the enlarged size, a x (side + 1) - 1 per side,
// and convolved with the (2b - 1) x (2b - 1) triangular kernel, each
// contribution truncated on its own and added modulo 256. The result runs from
// the place of the first source row and column to the place of the last; the
// b - 1 rows and columns on each side of it stay black (fourth bytes are 0).
#pragma once

#include "ops/enlarge/EnlargedSize.h"
#include "core/PixelRows.h"

namespace pixtarel {

// The definition above, place by place: slow, the reference for the fast entry.
PixelRows enlargeFirstOrderPlain(const PixelRows &cur, float b);

// The same bytes, fast. Refuses factors that are not whole numbers of 1 or
// more and results beyond the image size limit (see wholeFactor,
// enlargedSize), as does the plain one. A factor of 1 copies the three colour
// bytes.
PixelRows enlargeFirstOrder(const PixelRows &cur, float b);

} // namespace pixtarel
