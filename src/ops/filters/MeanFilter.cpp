#include "ops/filters/MeanFilter.h"

#include "core/Rows.h"
#include "ops/filters/WindowKernels.h"

namespace pixtarel {

PixelRows meanFilterPlain(const PixelRows &cur)
{
    PixelRows out = cur.clone();
    for (int y = 1; y + 1 < cur.height(); ++y)
        for (int x = 1; x + 1 < cur.width(); ++x)
            for (int c = 0; c < 3; ++c) {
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
    const int width = cur.width(), last = cur.height() - 1;
    PixelRows out(width, cur.height());
    std::memcpy(out[0], cur[0], cur.rowBytes());
    std::memcpy(out[last], cur[last], cur.rowBytes());
    advance(progress, 2);
    // Within a range each source row is weighted once and serves three output
    // rows; a range weights the two rows above its first afresh. Interior row
    // y is step row y - 1.
    const int step = rowsPerStep(width, detail::kFilterStepPixels);
    forEachRowRange(last - 1, step, [&](int begin, int end) {
        detail::ChannelPlanes products(width);
        detail::productRow(cur[begin], products, begin, width);
        detail::productRow(cur[begin + 1], products, begin + 1, width);
        stepRows(progress, begin, end, step, [&](int first, int stop) {
            for (int y = first + 1; y <= stop; ++y) {
                detail::productRow(cur[y + 1], products, y + 1, width);
                detail::meanRow(products, y, cur[y], out[y], width);
                detail::copyEnds(cur, out, y);
            }
        });
    });
    return out;
}

} // namespace pixtarel
