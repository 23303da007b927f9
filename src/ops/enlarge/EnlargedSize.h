// The size of a picture enlarged by a whole factor a: a x (side + 1) - 1 per
// side, the source pixels a apart with a margin of a - 1 before the first.
// Shared by both enlargements, and checked before anything is resized.
#pragma once

#include "core/Explanation.h"

#include <cstdint>
#include <optional>

namespace pixtarel {

struct EnlargedSize {
    int width = 0;
    int height = 0;
};

// The enlarged size of a width x height picture. Throws std::invalid_argument
// for a factor of 0 or less and std::length_error when the result would pass
// the program's image size limit; both messages are meant for the user.
EnlargedSize enlargedSize(int width, int height, std::int64_t factor);

// The whole factor a single-precision factor stands for. Throws
// std::invalid_argument for a factor that is not a whole number of 1 or more,
// and std::length_error for one too large for any picture.
std::int64_t wholeFactor(float factor);

// Whether (x, y) of a picture enlarged a times lies in its margin of a - 1
// rows on top and a - 1 columns on the left, which no source pixel reaches.
inline bool inMargin(std::int64_t a, int x, int y)
{
    return x < a - 1 || y < a - 1;
}

// For the enlargements' explanations: a plain line and black when (x, y) of
// the enlarged picture lies in the margin of a - 1 rows on top or a - 1
// columns on the left; none otherwise.
std::optional<Explanation> explainMargin(int a, int x, int y);

} // namespace pixtarel
