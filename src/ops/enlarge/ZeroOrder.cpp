/*
 * Turns each source pixel into a square block behind a black margin. The plain version divides
 * every result coordinate back to its source pixel, while the fast one builds one result row per
 * source row and copies it down the block. The explanation repeats the plain division, and a
 * variant without the margin feeds the slip table. The result size is worked out first, so a
 * refused factor stops the work before any division.
 */
#include "ops/enlarge/ZeroOrder.h"

#include "core/Rows.h"
#include "ops/enlarge/Replicate.h"

#include <cstring>

namespace pixtarel {

PixelRows enlargeZeroOrderPlain(const PixelRows &cur, std::int32_t a)
{
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), a);
    PixelRows out(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // The margin must be ruled out before dividing, because integer division rounds
            // towards zero: with a = 3, column 1 would give (1 - 2) / 3 = 0 and show source column
            // 0. Columns 2 to 4 rightly give 0, and 5 to 7 give 1.
            const bool margin = y < a - 1 || x < a - 1;
            for (int c : {kRed, kGreen, kBlue, kFourth})
                out[y][4 * x + c] = margin ? 0 : cur[(y - (a - 1)) / a][4 * ((x - (a - 1)) / a) + c];
        }
    return out;
}

PixelRows enlargeZeroOrder(const PixelRows &cur, std::int32_t a, Progress *progress)
{
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), a);
    beginProgress(progress, size.height);
    PixelRows out(size.width, size.height);

    const std::size_t margin = static_cast<std::size_t>(a - 1) * kBytesPerPixel;
    for (int y = 0; y < a - 1; ++y)
        std::memset(out[y], 0, out.rowBytes());
    // Together with a rows for each source row below, this adds up to the size.height announced
    // above.
    advance(progress, a - 1);
    // The a rows of a block are equal: build the first, copy it to the others.
    // Progress counts result rows, a for each source row.
    const int step = rowsPerStep(std::int64_t{size.width} * a, std::int64_t{1} << 16);
    // Source row y fills only result rows a × y + a - 1 to a × y + 2a - 2, so no two ranges write
    // the same row. With a = 3, source row 1 fills rows 5 to 7.
    forEachRowRange(cur.height(), step, [&](int begin, int end) {
        stepRows(
            progress, begin, end, step,
            [&](int first, int stop) {
                for (int y = first; y < stop; ++y) {
                    const int top = a * y + a - 1;
                    std::uint8_t *row = out[top];
                    // Cleared before the row is copied, so the copies carry the black margin too.
                    std::memset(row, 0, margin);
                    detail::replicate(cur[y], cur.width(), a, row + margin);
                    for (int k = 1; k < a; ++k)
                        std::memcpy(out[top + k], row, out.rowBytes());
                }
            },
            a);
    });
    return out;
}

Explanation explainZeroOrder(const PixelRows &cur, std::int32_t a, int x, int y)
{
    const EnlargedSize size = enlargedSize(cur.width(), cur.height(), a);
    if (auto outside = outsideOf(size.width, size.height, x, y))
        return *outside;
    if (auto margin = explainMargin(a, x, y))
        return *margin;
    const int sx = (x - (a - 1)) / a, sy = (y - (a - 1)) / a;
    Explanation e;
    e.notes.push_back("Each source pixel fills " + withArticle(a) + " × " + intText(a)
                      + " block whose top-left corner is at (" + intText(a) + " × x + " + intText(a - 1) + ", "
                      + intText(a) + " × y + " + intText(a - 1) + ").");
    e.parts.push_back({"Red, green and blue",
                       {{"(" + intText(x) + " − " + intText(a - 1) + ") / " + intText(a) + " and (" + intText(y) + " − "
                             + intText(a - 1) + ") / " + intText(a) + ", rounded down: the source pixel",
                         placeText(sx, sy)},
                        {"copied from it", ""}}});
    e.value = rgbAt(cur, sx, sy);
    const auto &v = *e.value;
    // Fills in the value left empty above, so "copied from it" must stay the last step.
    e.parts.back().steps.back().value = intText(v[0]) + ", " + intText(v[1]) + ", " + intText(v[2]);
    e.area = ReadArea{sx, sy, 1, 1};
    for (int i = 0; i < 3; ++i)
        e.grids.push_back({channelName(kExplainedChannels[i]), 1, 1, {{sx, sy, v[i], {}, {}, {}}},
                           {{"copied into the " + intText(a) + " × " + intText(a) + " block", intText(v[i])}}});
    return e;
}

namespace {

std::array<int, 3> noMargin(const SlipInput &in, int x, int y)
{
    const int a = in.typed;
    const PixelRows &cur = *in.read;
    // The size still allows for the margin, so the last a - 1 columns and rows fall past the
    // blocks: with width 3 and a = 2, column 6 gives 3 and stays black. Testing a first avoids
    // dividing by 0.
    if (a < 1 || x / a >= cur.width() || y / a >= cur.height())
        return {0, 0, 0};
    return rgbAt(cur, x / a, y / a);
}

PixelRows noMarginPicture(const SlipInput &in)
{
    const EnlargedSize size = enlargedSize(in.read->width(), in.read->height(), in.typed);
    PixelRows out(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const std::array<int, 3> v = noMargin(in, x, y);
            std::uint8_t *p = out[y] + 4 * x;
            p[kRed] = static_cast<std::uint8_t>(v[0]);
            p[kGreen] = static_cast<std::uint8_t>(v[1]);
            p[kBlue] = static_cast<std::uint8_t>(v[2]);
            p[kFourth] = 0xFF;
        }
    return out;
}

constexpr Slip kZeroOrderSlips[] = {
    {"no margin", "placing the blocks from the top-left corner, with no margin",
     "the classic definition leaves a black margin of a − 1 rows and columns on the top and the left",
     noMarginPicture, noMargin},
};

} // namespace

std::span<const Slip> zeroOrderSlips()
{
    return kZeroOrderSlips;
}

} // namespace pixtarel
