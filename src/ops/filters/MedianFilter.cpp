#include "ops/filters/MedianFilter.h"

#include "core/Rows.h"
#include "ops/filters/WindowKernels.h"

#include <algorithm>
#include <array>

namespace pixtarel {

PixelRows medianFilterPlain(const PixelRows &org)
{
    PixelRows out = org.clone();
    for (int y = 1; y + 1 < org.height(); ++y)
        for (int x = 1; x + 1 < org.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                std::array<std::uint8_t, 9> window;
                int n = 0;
                for (int wy = y - 1; wy <= y + 1; ++wy)
                    for (int wx = x - 1; wx <= x + 1; ++wx)
                        window[n++] = org[wy][wx * kBytesPerPixel + c];
                std::sort(window.begin(), window.end());
                out[y][x * kBytesPerPixel + c] = window[4];
            }
    return out;
}

PixelRows medianFilter(const PixelRows &org, Progress *progress)
{
    beginProgress(progress, org.height());
    if (!detail::hasInterior(org))
        return detail::unchangedCopy(org, progress);
    const int last = org.height() - 1;
    PixelRows out(org.width(), org.height());
    std::memcpy(out[0], org[0], org.rowBytes());
    std::memcpy(out[last], org[last], org.rowBytes());
    advance(progress, 2);
    // Interior row y is step row y - 1.
    forRowRanges(last - 1, progress, rowsPerStep(org.width(), detail::kFilterStepPixels), [&](int begin, int end) {
        for (int y = begin + 1; y <= end; ++y) {
            detail::medianRow(org[y - 1], org[y], org[y + 1], out[y], org.width());
            detail::copyEnds(org, out, y);
        }
    });
    return out;
}

} // namespace pixtarel
