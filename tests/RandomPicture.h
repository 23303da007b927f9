// A picture of random bytes, the fourth included, the same for a seed on
// every machine: for the tests that hold a fast path to a plain loop.
#pragma once

#include "core/PixelRows.h"

#include <cstdint>
#include <random>

namespace pixtarel::testing {

inline PixelRows randomPicture(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    PixelRows rows(width, height);
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < rows.rowBytes(); ++i)
            rows[y][i] = static_cast<std::uint8_t>(random());
    return rows;
}

} // namespace pixtarel::testing
