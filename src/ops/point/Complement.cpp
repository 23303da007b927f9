/*
 * Replaces each colour byte by 255 minus itself, either byte by byte or through
 * detail::complementRows on ranges of rows, and explains the result for one pixel. The explanation
 * needs the picture as it was before, since both ways overwrite their input.
 */
#include "ops/point/Complement.h"

#include "core/Rows.h"
#include "ops/point/PixelWord.h"
#include "ops/point/ComplementHwy.h"

namespace pixtarel {

void complementPlain(PixelRows &cur)
{
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x) {
            std::uint8_t *pixel = cur[y] + 4 * x;
            pixel[kRed] = static_cast<std::uint8_t>(255 - pixel[kRed]);
            pixel[kGreen] = static_cast<std::uint8_t>(255 - pixel[kGreen]);
            pixel[kBlue] = static_cast<std::uint8_t>(255 - pixel[kBlue]);
        }
}

void complement(PixelRows &cur, Progress *progress)
{
    beginProgress(progress, cur.height());
    // Done once, before the row ranges start writing to cur.
    cur.makeUnique();
    forRowRanges(cur.height(), progress, rowsPerStep(cur.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::complementRows(cur, begin, end); });
}

Explanation explainComplement(const PixelRows &read, int x, int y)
{
    if (auto outside = outsideOf(read.width(), read.height(), x, y))
        return *outside;
    Explanation e;
    std::array<int, 3> value{};
    for (int i = 0; i < 3; ++i) {
        const int v = read[y][4 * x + kExplainedChannels[i]];
        // A byte of 99 is explained as 255 − 99 = 156.
        value[i] = 255 - v;
        e.parts.push_back({channelName(kExplainedChannels[i]), {{"255 − " + intText(v), intText(value[i])}}});
    }
    e.value = value;
    return e;
}

} // namespace pixtarel
