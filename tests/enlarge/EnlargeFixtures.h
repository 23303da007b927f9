// Small pictures for the enlargement tests.
#pragma once

#include "core/PixelRows.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

namespace pixtarel::testing {

using Pixel = std::array<std::uint8_t, 4>; // blue, green, red, fourth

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

// Every byte, the fourth included, drawn from a fixed seed.
inline PixelRows randomPicture(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    PixelRows rows(width, height);
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < rows.rowBytes(); ++i)
            rows[y][i] = static_cast<std::uint8_t>(random());
    return rows;
}

inline bool isBlack(const PixelRows &rows, int x, int y)
{
    return pixelAt(rows, x, y) == Pixel{0, 0, 0, 0};
}

} // namespace pixtarel::testing
