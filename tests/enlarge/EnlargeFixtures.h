// Small pictures for the enlargement tests.
#pragma once

#include "RandomPicture.h"
#include "core/PixelRows.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

namespace pixtarel::testing {

using Pixel = std::array<std::uint8_t, 4>; // blue, green, red, fourth

// The picture is not checked for bounds, so x and y must lie inside it; pixels are packed four
// bytes apart.
inline Pixel pixelAt(const PixelRows &rows, int x, int y)
{
    Pixel p;
    std::memcpy(p.data(), rows[y] + 4 * x, 4);
    return p;
}

inline void setPixel(PixelRows &rows, int x, int y, Pixel p)
{
    std::memcpy(rows[y] + 4 * x, p.data(), 4);
}

// The fourth byte must be zero too, not just the three colours.
inline bool isBlack(const PixelRows &rows, int x, int y)
{
    return pixelAt(rows, x, y) == Pixel{0, 0, 0, 0};
}

} // namespace pixtarel::testing
