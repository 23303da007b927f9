#include "ops/filters/Prewitt.h"

#include "core/Rows.h"
#include "ops/filters/WindowKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pixtarel {

PixelRows prewittPlain(const PixelRows &cur)
{
    const int rowKernel[3][3] = {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}};
    const int columnKernel[3][3] = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}};
    PixelRows out = cur.clone();
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
                int length = 0;
                if (y > 0 && x > 0 && y + 1 < cur.height() && x + 1 < cur.width()) {
                    int rowSum = 0, columnSum = 0;
                    for (int dy = 0; dy < 3; ++dy)
                        for (int dx = 0; dx < 3; ++dx) {
                            const int byte = cur[y - 1 + dy][(x - 1 + dx) * kBytesPerPixel + c];
                            rowSum += byte * rowKernel[dy][dx];
                            columnSum += byte * columnKernel[dy][dx];
                        }
                    const int a = std::min(std::abs(rowSum), 255), b = std::min(std::abs(columnSum), 255);
                    length = std::min(static_cast<int>(std::sqrt(static_cast<double>(a * a + b * b))), 255);
                }
                out[y][x * kBytesPerPixel + c] = static_cast<std::uint8_t>(length);
            }
    return out;
}

namespace {

// Colour bytes 0, fourth bytes from source.
void blackPixels(const std::uint8_t *source, std::uint8_t *out, int count)
{
    for (int x = 0; x < count; ++x) {
        const int at = x * kBytesPerPixel;
        out[at + kBlue] = out[at + kGreen] = out[at + kRed] = 0;
        out[at + kFourth] = source[at + kFourth];
    }
}

} // namespace

PixelRows prewitt(const PixelRows &cur, Progress *progress)
{
    beginProgress(progress, cur.height());
    const int width = cur.width(), last = cur.height() - 1;
    PixelRows out(width, cur.height());
    if (!detail::hasInterior(cur)) {
        for (int y = 0; y <= last; ++y)
            blackPixels(cur[y], out[y], width);
        advance(progress, cur.height());
        return out;
    }
    blackPixels(cur[0], out[0], width);
    blackPixels(cur[last], out[last], width);
    advance(progress, 2);
    const std::size_t lastPixel = static_cast<std::size_t>(width - 1) * kBytesPerPixel;
    detail::planeWindowRows(
        cur, progress, [&](int y, detail::ChannelPlanes &planes) { detail::valueRow(cur[y], planes, y, width); },
        [&](detail::ChannelPlanes &planes, int y) {
            detail::prewittRow(planes, y, cur[y], out[y], width);
            blackPixels(cur[y], out[y], 1);
            blackPixels(cur[y] + lastPixel, out[y] + lastPixel, 1);
        });
    return out;
}

} // namespace pixtarel
