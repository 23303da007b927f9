// Comparing two pixel tables: their colours only, or every byte.
#pragma once

#include "core/PixelRows.h"

#include <cstring>

namespace kit {

// Bytes 0..2 of every pixel.
inline bool sameColours(const pixtarel::PixelRows &a, const pixtarel::PixelRows &b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::memcmp(a[y] + 4 * x, b[y] + 4 * x, 3) != 0)
                return false;
    return true;
}

// All four bytes of every pixel.
inline bool sameBytes(const pixtarel::PixelRows &a, const pixtarel::PixelRows &b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a[y], b[y], a.rowBytes()) != 0)
            return false;
    return true;
}

} // namespace kit
