// The ways first-order enlargement can be computed, all giving the same bytes.
// enlargeFirstOrderInto picks one; tests run each against a plain convolution.
#pragma once

#include "core/PixelRows.h"

namespace pixtarel::enlarge_detail {

enum class FirstOrderPath {
    Exact,            // each kernel entry as mantissa and shift: nothing to tabulate
    Multiplier,       // 16-bit multipliers found per kernel entry, one byte at a time
    MultiplierVector, // the same, 8 pixels at a time where the CPU has AVX2
};

// `out` must have the enlarged size of `cur` for the whole factor b >= 1.
void enlargeFirstOrderVia(const PixelRows &cur, int b, PixelRows &out, FirstOrderPath path);

// The float kernel entry for a source pixel dy rows and dx columns away
// (0 <= dy, dx < b), and the 16-bit m with (v * m) >> 16 == trunc(v * K) for
// every byte v; K = 1 has no such m (0 is returned).
float kernelEntry(int b, int dy, int dx);
std::uint16_t truncatingMultiplier(float k);

} // namespace pixtarel::enlarge_detail
