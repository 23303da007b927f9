// Line profiles: the red, green and blue values along one row or one column
// of a picture, pixel by pixel, so that a plot can show how they change.
#pragma once

#include "core/PixelRows.h"

#include <cstdint>
#include <vector>

namespace pixtarel {

struct LineProfile {
    std::vector<std::uint8_t> red, green, blue;

    std::size_t size() const { return red.size(); }
    double mean(std::size_t i) const { return (red[i] + green[i] + blue[i]) / 3.0; }
};

// Row y from left to right, or column x from top to bottom; empty outside
// the picture.
LineProfile rowProfile(const PixelRows &picture, int y);
LineProfile columnProfile(const PixelRows &picture, int x);

} // namespace pixtarel
