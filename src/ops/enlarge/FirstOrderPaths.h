// The ways first-order enlargement can be computed, all giving the same bytes.
// enlargeFirstOrderInto picks one; tests run each against a plain convolution.
#pragma once

#include "workspace/PixelRows.h"

namespace pixtarel::enlarge_detail {

enum class FirstOrderPath {
    Direct, // every contribution multiplied in double: for small pictures
    Scalar, // tabulated 16-bit multipliers, one byte at a time
    Vector, // the same multipliers, 8 pixels at a time (AVX2 where the CPU has it)
};

// `out` must have the enlarged size of `cur` for the whole factor b >= 1.
void enlargeFirstOrderVia(const PixelRows &cur, int b, PixelRows &out, FirstOrderPath path);

// The float kernel entry for a source pixel dy rows and dx columns away
// (0 <= dy, dx < b), and the 16-bit m with (v * m) >> 16 == trunc(v * K) for
// every byte v; K = 1 has no such m (0 is returned).
float kernelEntry(int b, int dy, int dx);
std::uint16_t truncatingMultiplier(float k);

} // namespace pixtarel::enlarge_detail
