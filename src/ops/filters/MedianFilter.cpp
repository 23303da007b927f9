#include "ops/filters/MedianFilter.h"

#include "ops/filters/WindowKernels.h"

#include <algorithm>
#include <array>

namespace pixtarel {

PixelRows medianFilterPlain(const PixelRows &org)
{
    PixelRows out = org.clone();
    for (int y = 1; y + 1 < org.height(); ++y)
        for (int x = 1; x + 1 < org.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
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
    return detail::byteWindowFilter(org, progress, detail::medianRow);
}

} // namespace pixtarel
