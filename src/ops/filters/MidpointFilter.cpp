#include "ops/filters/MidpointFilter.h"

#include "ops/filters/WindowKernels.h"

#include <algorithm>

namespace pixtarel {

PixelRows midpointFilterPlain(const PixelRows &cur)
{
    PixelRows out = cur.clone();
    for (int y = 1; y + 1 < cur.height(); ++y)
        for (int x = 1; x + 1 < cur.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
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
    return detail::byteWindowFilter(cur, progress, detail::midpointRow);
}

} // namespace pixtarel
