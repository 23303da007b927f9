// Zero-order enlargement by a whole factor a: each source pixel becomes an
// a x a block of copies of all four bytes. The picture is a x (side + 1) - 1
// per side: a black margin of a - 1 rows on top and a - 1 columns on the left
// (all four bytes 0), no margin at the bottom or on the right.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "ops/enlarge/EnlargedSize.h"
#include "core/PixelRows.h"
#include "core/Progress.h"

#include <cstdint>
#include <span>

namespace pixtarel {

// Refuses factors of 0 or less and results beyond the image size limit
// (see enlargedSize). A factor of 1 copies the picture. Source rows are
// spread over the cores; progress counts result rows, and a cancelled run
// throws Cancelled.
PixelRows enlargeZeroOrder(const PixelRows &cur, std::int32_t a, Progress *progress = nullptr);

// The same, straight from the definition: every result pixel from its own
// coordinates, a channel at a time. Refuses the same factors.
PixelRows enlargeZeroOrderPlain(const PixelRows &cur, std::int32_t a);

// Why pixel (x, y) of the picture enlarged by a holds its value: the source
// pixel whose a x a block it lies in, or the margin.
Explanation explainZeroOrder(const PixelRows &cur, std::int32_t a, int x, int y);

// The slips students are known to make here, each a variant of the
// definition: the blocks placed from the top-left corner, with no margin.
std::span<const Slip> zeroOrderSlips();

} // namespace pixtarel
