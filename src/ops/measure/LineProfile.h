// Line profiles: the red, green and blue values along one row or one column
// of a picture, pixel by pixel, so that a plot can show how they change.
#pragma once

#include "core/PixelRows.h"

#include <array>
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

// A pixel of a straight line across a picture.
struct LinePixel {
    int x = 0, y = 0;
    bool operator==(const LinePixel &) const = default;
};

// The pixels of the straight line from (x0, y0) to (x1, y1), both ends
// included: one per step along the longer axis, each the pixel across it
// nearest to the true line (Bresenham's choice), each 8-connected to the next.
std::vector<LinePixel> linePixels(int x0, int y0, int x1, int y1);

// The values at those pixels, as they are in the table (no interpolation);
// empty when either end lies outside the picture.
LineProfile segmentProfile(const PixelRows &picture, const std::vector<LinePixel> &pixels);

// What one screen column of a plot shows of a line longer than the plot is
// wide: each curve's least and greatest value over the positions that fall in
// it, so that no peak or dip is lost however far the line is squeezed.
struct ProfileColumn {
    std::array<std::uint8_t, 2> red, green, blue; // least, greatest
    std::array<int, 2> sum;                       // of red + green + blue: three times the mean
};

// `columns` columns over the line (at least one, at most its length):
// column c takes positions ceil(c * n / columns) up to, not including,
// ceil((c + 1) * n / columns), so each position falls in exactly one column.
std::vector<ProfileColumn> profileColumns(const LineProfile &profile, int columns);

} // namespace pixtarel
