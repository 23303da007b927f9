/*
 * Makes the picture of absolute channel differences, stretches it for viewing and explains in
 * words how a shown value arises. The plain and the fast version check the sizes first and fill a
 * new picture, the fast one by handing row ranges to the vector code. Stretching and explaining
 * both take their numbers from stretchedValue, so the text agrees with the picture.
 */
#include "ops/measure/AbsDifference.h"

#include "core/Rows.h"
#include "ops/measure/AbsDifferenceHwy.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace pixtarel {

namespace {

void requireSameSize(const PixelRows &a, const PixelRows &b)
{
    if (a.width() != b.width() || a.height() != b.height())
        throw std::invalid_argument("The two pictures differ in size: " + std::to_string(a.width()) + " × "
                                    + std::to_string(a.height()) + " and " + std::to_string(b.width()) + " × "
                                    + std::to_string(b.height()) + ".");
}

} // namespace

PixelRows absDifferencePlain(const PixelRows &a, const PixelRows &b)
{
    requireSameSize(a, b);
    PixelRows out(a.width(), a.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 4; ++c) {
                const int i = 4 * x + c;
                // The bytes are promoted to int before the subtraction, so 3 - 250 is -247 and
                // gives 247 instead of wrapping.
                out[y][i] = c == kFourth ? 0xFF : static_cast<std::uint8_t>(std::abs(a[y][i] - b[y][i]));
            }
    return out;
}

PixelRows absDifference(const PixelRows &a, const PixelRows &b)
{
    // This has to come first: the vector code takes the width from a alone and reads b at the same
    // offsets.
    requireSameSize(a, b);
    PixelRows out(a.width(), a.height());
    forRowRanges(a.height(), nullptr, rowsPerStep(a.width(), std::int64_t{1} << 16),
                 [&](int begin, int end) { detail::absDifferenceRows(a, b, out, begin, end); });
    return out;
}

int largestChannel(const PixelRows &difference)
{
    // The fourth byte is left out, as its 0xFF would make every difference picture seem to reach
    // 255 already. An empty or all-black picture gives 0.
    int largest = 0;
    for (int y = 0; y < difference.height(); ++y) {
        const std::uint8_t *row = difference[y];
        for (int x = 0; x < difference.width(); ++x)
            largest = std::max({largest, int{row[4 * x + kRed]}, int{row[4 * x + kGreen]}, int{row[4 * x + kBlue]}});
    }
    return largest;
}

int stretchedValue(int v, int largest)
{
    // Zero would divide by zero below, and 255 would map each value to itself.
    if (largest == 0 || largest == 255)
        return v;
    // Adding half the divisor rounds to nearest: v = 10 with largest = 40 gives (2550 + 20) / 40 =
    // 64. A v above largest would pass 255 (50 gives 319), hence the cap, which also keeps the
    // table's cast to a byte from wrapping.
    return std::min(255, (v * 255 + largest / 2) / largest);
}

void stretchContrast(PixelRows &difference)
{
    // The stretch takes the largest value to 255, so calling this again changes nothing; the
    // overload with a given largest would scale a second time.
    stretchContrast(difference, largestChannel(difference));
}

void stretchContrast(PixelRows &difference, int largest)
{
    if (largest == 0 || largest == 255)
        return;
    std::array<std::uint8_t, 256> scaled{};
    for (int v = 0; v < 256; ++v)
        scaled[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(stretchedValue(v, largest));
    for (int y = 0; y < difference.height(); ++y) {
        std::uint8_t *row = difference[y];
        for (int x = 0; x < difference.width(); ++x)
            for (int c : {kRed, kGreen, kBlue})
                row[4 * x + c] = scaled[row[4 * x + c]];
    }
}

Explanation explainDifference(const PixelRows &right, const PixelRows &loaded, int x, int y,
                              std::optional<int> stretchLargest)
{
    if (auto outside = outsideOf(right.width(), right.height(), x, y))
        return *outside;
    const std::array<int, 3> r = rgbAt(right, x, y);
    const std::array<int, 3> l = rgbAt(loaded, x, y);
    Explanation explained;
    // This must agree with the test in stretchedValue. An absent stretchLargest means that the
    // view does not stretch, while 0 or 255 means a stretch without effect; each case gets its own
    // note.
    const bool stretched = stretchLargest && *stretchLargest != 0 && *stretchLargest != 255;
    if (!stretchLargest)
        explained.notes.push_back("The difference view shows |right view − image as loaded| per channel, as it is.");
    else if (stretched)
        explained.notes.push_back("The difference view shows |right view − image as loaded| per channel, stretched: "
                                  "the largest difference in the picture, " + intText(*stretchLargest)
                                  + ", shows as 255, every other as round(d × 255 / " + intText(*stretchLargest) + ").");
    else
        explained.notes.push_back("The difference view shows |right view − image as loaded| per channel; the stretch "
                                  "leaves it as it is, since the largest difference is " + intText(*stretchLargest) + ".");
    std::array<int, 3> shown{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int d = std::abs(r[i] - l[i]);
        ExplainPart part{channelName(kExplainedChannels[i]), {}};
        part.steps.push_back({"|" + intText(r[i]) + " − " + intText(l[i]) + "| (right view, as loaded)", intText(d)});
        shown[i] = d;
        // For 120 against 100 and a largest of 40, d is 20 and the step shows (5100 + 20) / 40 =
        // 128.
        if (stretched) {
            shown[i] = stretchedValue(d, *stretchLargest);
            part.steps.push_back({"(" + intText(d) + " × 255 + " + intText(*stretchLargest / 2) + ") / "
                                      + intText(*stretchLargest) + ", whole part, at most 255: shown",
                                  intText(shown[i])});
        }
        explained.parts.push_back(std::move(part));
    }
    explained.value = shown;
    return explained;
}

} // namespace pixtarel
