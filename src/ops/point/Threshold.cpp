/*
 * Turns pixels white or black by comparing their channel sum with three times the threshold, which
 * avoids a division. The plain function states the rule directly; threshold and thresholdPreview
 * first clamp the limit and then run a kernel over ranges of rows, the preview on a copy that it
 * also counts. The explanation repeats the comparison for one pixel in 64 bits. Two wrong variants
 * of the rule follow, listed for thresholdSlips.
 */
#include "ops/point/Threshold.h"

#include "core/Rows.h"
#include "ops/point/PixelWord.h"
#include "ops/point/ThresholdHwy.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

namespace pixtarel {

void thresholdPlain(PixelRows &cur, std::int32_t t)
{
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x) {
            std::uint8_t *pixel = cur[y] + 4 * x;
            // The comparison is strict: at t = 100 a sum of 300 turns black and 301 white. The sum
            // is taken before the three channels are overwritten.
            const std::int64_t sum = pixel[kRed] + pixel[kGreen] + pixel[kBlue];
            const std::uint8_t value = sum > std::int64_t{3} * t ? 255 : 0;
            pixel[kRed] = pixel[kGreen] = pixel[kBlue] = value;
        }
}

namespace {

// 3 * t clamped to [-1, 765]: every comparison with a sum of 0..765 stays
// as it is, and the kernel compares in 32 bits.
std::int32_t kernelLimit(std::int32_t t)
{
    // t = 1000 gives 3000, clamped to 765, which no sum exceeds, so the result is black; t = -5
    // becomes -1, which even a sum of 0 exceeds.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{3} * t, -1, 765));
}

} // namespace

void threshold(PixelRows &cur, std::int32_t t, Progress *progress)
{
    const std::int32_t limit = kernelLimit(t);
    beginProgress(progress, cur.height());
    // Must come before the ranges start, since they write into cur's rows and may run at the same
    // time.
    cur.makeUnique();
    forRowRanges(cur.height(), progress, rowsPerStep(cur.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::thresholdRows(cur, limit, begin, end); });
}

std::int64_t thresholdPreview(const PixelRows &source, std::int32_t t, PixelRows &into)
{
    const std::int32_t limit = kernelLimit(t);
    // A table of the right size is reused with its old contents, which the row copies below
    // overwrite.
    if (into.width() != source.width() || into.height() != source.height() || !into.present())
        into = PixelRows(source.width(), source.height());
    into.makeUnique();
    const auto rowBytes = static_cast<std::size_t>(source.width()) * kBytesPerPixel;
    std::atomic<std::int64_t> white = 0;
    // Row by row, copied, thresholded and counted while it is in the cache.
    forRowRanges(source.height(), nullptr, rowsPerStep(source.width(), detail::kPointStepPixels),
                 [&](int begin, int end) {
                     // Counted locally and added to the atomic once per range, so that threads do
                     // not contend for it at each pixel.
                     std::int64_t counted = 0;
                     for (int y = begin; y < end; ++y) {
                         // The kernel works in place, so the row is copied first; this also brings
                         // over the fourth byte, which thresholding keeps.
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

Explanation explainThreshold(const PixelRows &read, std::int32_t t, int x, int y, std::optional<std::int32_t> typed)
{
    if (auto outside = outsideOf(read.width(), read.height(), x, y))
        return *outside;
    Explanation e;
    // Compared in 64 bits because rounding can leave the 32-bit range: INT32_MAX becomes
    // 2147483648 as a float. A typed 16777217 becomes 16777216 and gets the note, while 128 is
    // exact and gets none.
    if (typed && static_cast<std::int64_t>(static_cast<float>(*typed)) != *typed)
        e.notes.push_back("The threshold was typed as " + intText(*typed)
                          + ". The prompt keeps its number in single precision, as this program always has, and a "
                            "single-precision number holds 24 significant bits, too few for this one: it rounded to "
                          + intText(static_cast<std::int64_t>(static_cast<float>(*typed))) + ", and thresholding compares with "
                          + intText(t) + (t == INT32_MAX ? ", the largest whole number it takes." : "."));
    const std::uint8_t *pixel = read[y] + 4 * x;
    const std::int64_t sum = pixel[kRed] + pixel[kGreen] + pixel[kBlue];
    // Not clamped as for the kernel, so the explanation shows the true product.
    const std::int64_t limit = std::int64_t{3} * t;
    const bool white = sum > limit;
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.2f", static_cast<double>(sum) / 3.0);
    e.parts.push_back({"Red, green and blue",
                       {{"r + g + b = " + intText(pixel[kRed]) + " + " + intText(pixel[kGreen]) + " + "
                             + intText(pixel[kBlue]),
                         intText(sum)},
                        {"their mean (shown only; the test uses the sum)", shownAs(mean, static_cast<double>(sum) / 3.0)},
                        {"3 × t = 3 × " + intText(t), intText(limit)},
                        {intText(sum) + (white ? " > " : " <= ") + intText(limit) + (white ? ": white" : ": black"),
                         intText(white ? 255 : 0)}}});
    const int v = white ? 255 : 0;
    e.value = std::array<int, 3>{v, v, v};
    return e;
}

namespace {

std::array<int, 3> meanAgainstT(const SlipInput &in, int x, int y)
{
    const std::array<int, 3> v = rgbAt(*in.read, x, y);
    // The division drops the remainder: at t = 100 a sum of 302 has the integer mean 100 and stays
    // black, though 302 exceeds 300.
    const int white = (v[0] + v[1] + v[2]) / 3 > in.typed ? 255 : 0;
    return {white, white, white};
}

std::array<int, 3> atLeast(const SlipInput &in, int x, int y)
{
    const std::array<int, 3> v = rgbAt(*in.read, x, y);
    // Differs from the definition just where the sum equals the limit: at t = 100 a sum of 300
    // turns white here.
    const int white = v[0] + v[1] + v[2] >= std::int64_t{3} * in.typed ? 255 : 0;
    return {white, white, white};
}

// Both variants depend on one pixel alone, so the same function serves for the whole picture and
// for a single point.
constexpr Slip kThresholdSlips[] = {
    {"integer mean", "comparing the integer mean (r + g + b) / 3 with t",
     "the classic definition compares the sum r + g + b with 3 × t", detail::pictureByPixel<meanAgainstT>,
     meanAgainstT},
    {">=", "turning white at r + g + b >= 3 × t", "the classic definition turns white only above 3 × t",
     detail::pictureByPixel<atLeast>, atLeast},
};

} // namespace

std::span<const Slip> thresholdSlips()
{
    return kThresholdSlips;
}

} // namespace pixtarel
