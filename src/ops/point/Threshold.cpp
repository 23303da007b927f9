#include "ops/point/Threshold.h"

#include "core/Rows.h"
#include "ops/point/PixelWord.h"
#include "ops/point/ThresholdHwy.h"

#include <algorithm>

namespace pixtarel {

void thresholdPlain(PixelRows &cur, std::int32_t t)
{
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x) {
            std::uint8_t *pixel = cur[y] + 4 * x;
            const std::int64_t sum = pixel[kRed] + pixel[kGreen] + pixel[kBlue];
            const std::uint8_t value = sum > std::int64_t{3} * t ? 255 : 0;
            pixel[kRed] = pixel[kGreen] = pixel[kBlue] = value;
        }
}

void threshold(PixelRows &cur, std::int32_t t, Progress *progress)
{
    // Clamping 3 * t to [-1, 765] keeps every comparison with a sum of
    // 0..765 as it is, and lets the kernel compare in 32 bits.
    const auto limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{3} * t, -1, 765));
    beginProgress(progress, cur.height());
    cur.makeUnique();
    forRowRanges(cur.height(), progress, rowsPerStep(cur.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::thresholdRows(cur, limit, begin, end); });
}

} // namespace pixtarel
