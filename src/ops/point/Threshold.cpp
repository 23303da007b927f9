#include "ops/point/Threshold.h"

#include "core/Rows.h"
#include "ops/point/PixelWord.h"
#include "ops/point/ThresholdHwy.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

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

std::int64_t thresholdPreview(const PixelRows &source, std::int32_t t, PixelRows &into)
{
    const auto limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{3} * t, -1, 765));
    if (into.width() != source.width() || into.height() != source.height() || !into.present())
        into = PixelRows(source.width(), source.height());
    into.makeUnique();
    const auto rowBytes = static_cast<std::size_t>(source.width()) * kBytesPerPixel;
    std::atomic<std::int64_t> white = 0;
    // Row by row, copied, thresholded and counted while it is in the cache.
    forRowRanges(source.height(), nullptr, rowsPerStep(source.width(), detail::kPointStepPixels),
                 [&](int begin, int end) {
                     std::int64_t counted = 0;
                     for (int y = begin; y < end; ++y) {
                         std::memcpy(into[y], source[y], rowBytes);
                         detail::thresholdRows(into, limit, y, y + 1);
                         const std::uint8_t *row = into[y];
                         for (int x = 0; x < source.width(); ++x)
                             counted += row[4 * x + kRed] & 1; // 255 or 0
                     }
                     white += counted;
                 });
    return white;
}

Explanation explainThreshold(const PixelRows &read, std::int32_t t, int x, int y)
{
    if (auto outside = outsideOf(read.width(), read.height(), x, y))
        return *outside;
    const std::uint8_t *pixel = read[y] + 4 * x;
    const std::int64_t sum = pixel[kRed] + pixel[kGreen] + pixel[kBlue];
    const std::int64_t limit = std::int64_t{3} * t;
    const bool white = sum > limit;
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.2f", static_cast<double>(sum) / 3.0);
    Explanation e;
    e.parts.push_back({"Red, green and blue",
                       {{"r + g + b = " + intText(pixel[kRed]) + " + " + intText(pixel[kGreen]) + " + "
                             + intText(pixel[kBlue]),
                         intText(sum)},
                        {"their mean (shown only; the test uses the sum)", mean},
                        {"3 × t = 3 × " + intText(t), intText(limit)},
                        {intText(sum) + (white ? " > " : " <= ") + intText(limit) + (white ? ": white" : ": black"),
                         white ? "255" : "0"}}});
    const int v = white ? 255 : 0;
    e.value = std::array<int, 3>{v, v, v};
    return e;
}

} // namespace pixtarel
