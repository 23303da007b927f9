// Pieces of the fast first-order enlargement shared between its files.
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <cstdint>

namespace pixtarel::detail {

// The float kernel entry for a source pixel dy rows and dx columns away
// (0 <= dy, dx < b), and the 16-bit m with (v * m) >> 16 == trunc(v * K) for
// every byte v; K = 1 has no such m (0 is returned).
float kernelEntry(int b, int dy, int dx);
std::uint16_t truncatingMultiplier(float k);

// Two ways to the same bytes: each kernel entry as mantissa and shift, read
// straight from the source rows, or 16-bit multipliers applied to many bytes
// at once, which pay for finding them only on larger pictures.
// enlargeFirstOrder picks one by size; this seam lets the tests run both on
// every picture, since a picture would otherwise only ever meet one of them.
enum class FirstOrderWay { ExactWeights, Multipliers };
PixelRows enlargeFirstOrderBy(const PixelRows &cur, int b, FirstOrderWay way, Progress *progress = nullptr);

// Result pixels per progress step: a few nanoseconds each.
inline constexpr std::int64_t kBlendStepPixels = std::int64_t{1} << 14;

// One result row the multiplier way. The row reads "expanded" source rows,
// each source pixel repeated b times, so that the up-left source byte of
// result byte i is expanded byte i and the up-right one is byte i + 4b.
//
// Multiplier tables hold one 16-bit lane per result byte: they repeat with a
// period of 4b lanes (b pixels) and run kBlendPadPixels pixels past one
// period, so that a vector starting anywhere within a period reads them in
// one piece. The expanded rows hold as many zero pixels past their end.
inline constexpr int kBlendPadPixels = 32;

struct BlendRow {
    const std::uint8_t *up;   // expanded row of source row y0
    const std::uint8_t *down; // expanded row of source row y0 + 1; null when the row is a source row
    // Multipliers of the up-left, up-right, down-left and down-right bytes.
    const std::uint16_t *term[4];
    // 0xFFFF where the result is the up-left byte itself: at a source place
    // the weight is exactly 1, which no 16-bit multiplier can express.
    const std::uint16_t *keep;
    int b;
    int count;         // result pixels, from the place of the first source column on
    std::uint8_t *dst; // result pixel at that place
};

// Sum of the four truncated products, modulo 256, for each of the row's bytes.
void blendRow(const BlendRow &row);

} // namespace pixtarel::detail
