// What a labeled picture shows where regions touch: each pair of
// 4-neighbours in different regions, past the palette, should be at least
// the separation apart, and no region but label 0's near aqua.
#pragma once

#include "ops/segment/LabelColours.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pixtarel::test {

struct TouchingColours {
    std::int64_t pairs = 0;        // touching pixels of two regions, one of them past the palette
    std::int64_t close = 0;        // of those, closer than the separation
    std::int64_t nearAqua = 0;     // pixels outside label 0's region within the separation of aqua
    std::int64_t offPalette = 0;   // pixels of labels 0 to 16 not in their palette entry
};

inline TouchingColours touchingColours(const LabelResult &labels, const PixelRows &painted)
{
    constexpr int kFar = kColourSeparation * kColourSeparation;
    const auto colourAt = [&](int x, int y) {
        const std::uint8_t *p = painted[y] + 4 * x;
        return std::uint32_t{p[kRed]} | std::uint32_t{p[kGreen]} << 8 | std::uint32_t{p[kBlue]} << 16;
    };
    TouchingColours seen;
    for (int y = 0; y < labels.height; ++y)
        for (int x = 0; x < labels.width; ++x) {
            const std::int32_t here = labels.at(x, y);
            const std::uint32_t colour = colourAt(x, y);
            seen.offPalette += here < 17 && colour != kLabelPalette[static_cast<std::size_t>(here)];
            seen.nearAqua += here != 0 && colourDistanceSquared(colour, kLabelPalette[0]) < kFar;
            for (const auto &[nx, ny] : {std::pair{x - 1, y}, std::pair{x, y - 1}}) {
                if (nx < 0 || ny < 0 || labels.at(nx, ny) == here || std::max(labels.at(nx, ny), here) < 17)
                    continue;
                ++seen.pairs;
                seen.close += colourDistanceSquared(colour, colourAt(nx, ny)) < kFar;
            }
        }
    return seen;
}

} // namespace pixtarel::test
