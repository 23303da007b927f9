#include "ops/filters/MeanFilter.h"

#include "core/Rows.h"
#include "ops/filters/WindowKernels.h"

namespace pixtarel {

PixelRows meanFilterPlain(const PixelRows &cur)
{
    PixelRows out = cur.clone();
    for (int y = 1; y + 1 < cur.height(); ++y)
        for (int x = 1; x + 1 < cur.width(); ++x)
            for (int c : {kRed, kGreen, kBlue}) {
                float sum = 0;
                for (int wy = y - 1; wy <= y + 1; ++wy)
                    for (int wx = x - 1; wx <= x + 1; ++wx)
                        sum += static_cast<float>(cur[wy][wx * kBytesPerPixel + c] * 0.11);
                out[y][x * kBytesPerPixel + c] = static_cast<std::uint8_t>(sum);
            }
    return out;
}

PixelRows meanFilter(const PixelRows &cur, Progress *progress)
{
    beginProgress(progress, cur.height());
    if (!detail::hasInterior(cur))
        return detail::unchangedCopy(cur, progress);
    const int width = cur.width();
    PixelRows out = detail::withBorderRows(cur, progress);
    detail::planeWindowRows(
        cur, progress, [&](int y, detail::ChannelPlanes &products) { detail::productRow(cur[y], products, y, width); },
        [&](detail::ChannelPlanes &products, int y) {
            detail::meanRow(products, y, cur[y], out[y], width);
            detail::copyEnds(cur, out, y);
        });
    return out;
}

} // namespace pixtarel
