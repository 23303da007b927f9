// What the 3 x 3 filters' slips share: one pixel computed from its window
// as the plain definitions read it, with the borders treated another way
// where a slip says so.
#pragma once

#include "core/Explanation.h"
#include "core/PixelRows.h"

#include <algorithm>
#include <array>

namespace pixtarel::detail {

enum class Borders {
    Copied,   // the classic mean, median and midpoint: border pixels as they were
    Zeroed,   // border pixels black (Prewitt's classic borders)
    Filtered, // border pixels filtered too, the picture's edge pixels repeated outside it
};

// Red, green and blue of pixel (x, y): value(window) for each channel's nine
// values in window order, or the border as `borders` says.
template <class Value>
std::array<int, 3> windowPixel(const PixelRows &read, int x, int y, Borders borders, Value value)
{
    const bool border = x == 0 || y == 0 || x + 1 >= read.width() || y + 1 >= read.height();
    if (border && borders == Borders::Copied)
        return rgbAt(read, x, y);
    if (border && borders == Borders::Zeroed)
        return {0, 0, 0};
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        std::array<int, 9> window{};
        int n = 0;
        for (int wy = y - 1; wy <= y + 1; ++wy)
            for (int wx = x - 1; wx <= x + 1; ++wx) {
                const int cy = std::clamp(wy, 0, read.height() - 1), cx = std::clamp(wx, 0, read.width() - 1);
                window[static_cast<std::size_t>(n++)] = read[cy][cx * kBytesPerPixel + kExplainedChannels[i]];
            }
        out[i] = value(window);
    }
    return out;
}

} // namespace pixtarel::detail
