#include "ops/filters/MidpointFilter.h"

#include "core/Rows.h"
#include "ops/filters/WindowKernels.h"

#include <algorithm>

namespace pixtarel {

PixelRows midpointFilterPlain(const PixelRows &cur)
{
    PixelRows out = cur.clone();
    for (int y = 1; y + 1 < cur.height(); ++y)
        for (int x = 1; x + 1 < cur.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                int min = 255, max = 0;
                for (int wy = y - 1; wy <= y + 1; ++wy)
                    for (int wx = x - 1; wx <= x + 1; ++wx) {
                        min = std::min<int>(min, cur[wy][wx * kBytesPerPixel + c]);
                        max = std::max<int>(max, cur[wy][wx * kBytesPerPixel + c]);
                    }
                out[y][x * kBytesPerPixel + c] = static_cast<std::uint8_t>((min + max) / 2);
            }
    return out;
}

PixelRows midpointFilter(const PixelRows &cur, Progress *progress)
{
    beginProgress(progress, cur.height());
    if (!detail::hasInterior(cur))
        return detail::unchangedCopy(cur, progress);
    const int last = cur.height() - 1;
    PixelRows out(cur.width(), cur.height());
    std::memcpy(out[0], cur[0], cur.rowBytes());
    std::memcpy(out[last], cur[last], cur.rowBytes());
    advance(progress, 2);
    // Interior row y is step row y - 1.
    forRowRanges(last - 1, progress, rowsPerStep(cur.width(), detail::kFilterStepPixels), [&](int begin, int end) {
        for (int y = begin + 1; y <= end; ++y) {
            detail::midpointRow(cur[y - 1], cur[y], cur[y + 1], out[y], cur.width());
            detail::copyEnds(cur, out, y);
        }
    });
    return out;
}

} // namespace pixtarel
