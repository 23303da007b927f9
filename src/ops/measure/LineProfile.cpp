/*
 * Reads channel values along a row, a column or a slanted line of a picture, and squeezes such a
 * profile into a limited number of plot columns. For a slanted line, linePixels first lists the
 * positions and segmentProfile then looks them up. The three readers size the channel vectors
 * first and fill them by index, and return an empty profile for a line outside the picture.
 * profileColumns accepts the result of any of them, and gives no columns for an empty one.
 */
#include "ops/measure/LineProfile.h"

#include <algorithm>
#include <cstdlib>

namespace pixtarel {

namespace {

// Resizes rather than only setting capacity, because the callers write by index and size() is
// taken from red.
void reserve(LineProfile &profile, int size)
{
    for (std::vector<std::uint8_t> *channel : {&profile.red, &profile.green, &profile.blue})
        channel->resize(static_cast<std::size_t>(size));
}

} // namespace

LineProfile rowProfile(const PixelRows &picture, int y)
{
    LineProfile profile;
    if (y < 0 || y >= picture.height())
        return profile;
    reserve(profile, picture.width());
    const std::uint8_t *pixel = picture[y];
    for (std::size_t x = 0; x < profile.size(); ++x, pixel += 4) {
        profile.red[x] = pixel[kRed];
        profile.green[x] = pixel[kGreen];
        profile.blue[x] = pixel[kBlue];
    }
    return profile;
}

LineProfile columnProfile(const PixelRows &picture, int x)
{
    LineProfile profile;
    if (x < 0 || x >= picture.width())
        return profile;
    reserve(profile, picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t *pixel = picture[y] + 4 * static_cast<std::ptrdiff_t>(x);
        const auto i = static_cast<std::size_t>(y);
        profile.red[i] = pixel[kRed];
        profile.green[i] = pixel[kGreen];
        profile.blue[i] = pixel[kBlue];
    }
    return profile;
}

std::vector<LinePixel> linePixels(int x0, int y0, int x1, int y1)
{
    std::vector<LinePixel> pixels;
    // For equal ends the step is -1, but that axis never advances: with dx = 0 the error stays at
    // dy, and 2 * dy >= dy is false for a negative dy.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    pixels.reserve(static_cast<std::size_t>(std::max(dx, -dy)) + 1);
    // Bresenham's integer error decides at each step whether x, y or both advance.
    for (int error = dx + dy;;) {
        pixels.push_back({x0, y0});
        if (x0 == x1 && y0 == y1)
            return pixels;
        // Both tests use the error from before either step. From (0, 0) to (3, 1) the error starts
        // at 2 and twice runs 4, 2, 6, giving (0, 0), (1, 0), (2, 1), (3, 1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

LineProfile segmentProfile(const PixelRows &picture, const std::vector<LinePixel> &pixels)
{
    LineProfile profile;
    const auto inside = [&](const LinePixel &p) {
        return p.x >= 0 && p.y >= 0 && p.x < picture.width() && p.y < picture.height();
    };
    // Checking the ends suffices for a list from linePixels, whose x and y each move one way only;
    // other lists must keep their inner pixels inside themselves.
    if (pixels.empty() || !inside(pixels.front()) || !inside(pixels.back()))
        return profile;
    reserve(profile, static_cast<int>(pixels.size()));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t *pixel = picture[pixels[i].y] + 4 * static_cast<std::ptrdiff_t>(pixels[i].x);
        profile.red[i] = pixel[kRed];
        profile.green[i] = pixel[kGreen];
        profile.blue[i] = pixel[kBlue];
    }
    return profile;
}

namespace {

std::array<std::uint8_t, 2> spanOf(const std::vector<std::uint8_t> &values, std::size_t begin, std::size_t end)
{
    const auto [least, greatest] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(begin),
                                                       values.begin() + static_cast<std::ptrdiff_t>(end));
    return {*least, *greatest};
}

} // namespace

std::vector<ProfileColumn> profileColumns(const LineProfile &profile, int columns)
{
    const std::size_t n = profile.size();
    std::vector<ProfileColumn> out;
    if (n == 0 || columns <= 0)
        return out;
    const std::size_t count = std::min(n, static_cast<std::size_t>(columns));
    out.resize(count);
    std::size_t begin = 0;
    for (std::size_t c = 0; c < count; ++c) {
        // Rounded up: 10 positions in 4 columns end at 3, 5, 8 and 10. As count is at most n, each
        // column gets at least one position, which spanOf needs to dereference its results.
        const std::size_t end = ((c + 1) * n + count - 1) / count;
        ProfileColumn &column = out[c];
        column.red = spanOf(profile.red, begin, end);
        column.green = spanOf(profile.green, begin, end);
        column.blue = spanOf(profile.blue, begin, end);
        // Starts beyond both limits (765 is 3 × 255), so the first position sets them. Sums are
        // taken per position: red 0, 255 with green 255, 0 and no blue gives 255 for both, not 0
        // and 510.
        column.sum = {765, 0};
        for (std::size_t i = begin; i < end; ++i) {
            const int sum = profile.red[i] + profile.green[i] + profile.blue[i];
            column.sum = {std::min(column.sum[0], sum), std::max(column.sum[1], sum)};
        }
        begin = end;
    }
    return out;
}

} // namespace pixtarel
