/*
 * Scatters white and black points over a picture from a seeded run of draws, and explains a single
 * pixel by replaying that run. The plain version, the progress-reporting version and the replay
 * each spend three draws per point, in the order row, column, colour. They agree only while that
 * order and number match, so a draw added, dropped or moved in one must change in the others too.
 */
#include "ops/point/ImpulseNoise.h"

#include "core/Rows.h"

#include <algorithm>
#include <stdexcept>

namespace pixtarel {

void addImpulseNoisePlain(PixelRows &cur, std::int32_t count, std::uint32_t seed)
{
    if (cur.empty())
        return;
    Generator generator(seed);
    for (std::int32_t i = 0; i < count; ++i) {
        // Row and column are drawn in separate statements because C++ leaves the order of two
        // calls within one expression largely open.
        const int y = generator() % cur.height();
        const int x = generator() % cur.width();
        const std::uint8_t value = generator() % 2 == 0 ? 255 : 0;
        for (int channel : {kRed, kGreen, kBlue})
            cur[y][4 * x + channel] = value;
    }
}

std::int32_t randomBelow(Generator &generator, std::int32_t n)
{
    if (n < 0)
        throw std::invalid_argument("a random bound must not be negative");
    if (n == 0)
        return 0;
    // A draw is never negative, so the remainder lies in 0..n-1: a draw of 10 with n = 4 gives 2.
    return generator() % n;
}

void addImpulseNoise(PixelRows &cur, std::int32_t count, std::uint32_t seed, Progress *progress)
{
    const std::int32_t points = cur.empty() || count <= 0 ? 0 : count;
    beginProgress(progress, points);
    if (points == 0)
        return;
    Generator generator(seed);
    for (std::int32_t from = 0; from < points;) {
        // Comparing the points left, not from + kNoiseStepPoints, avoids overflow near the top of
        // the 32-bit range. For 100000 points the stops are 65536 and 100000.
        const std::int32_t stop = points - from > kNoiseStepPoints ? from + kNoiseStepPoints : points;
        for (std::int32_t i = from; i < stop; ++i) {
            const std::int32_t y = randomBelow(generator, cur.height());
            const std::int32_t x = randomBelow(generator, cur.width());
            const std::uint8_t value = randomBelow(generator, 2) == 0 ? 255 : 0;
            std::uint8_t *pixel = cur[y] + 4 * static_cast<std::size_t>(x);
            pixel[kBlue] = pixel[kGreen] = pixel[kRed] = value;
        }
        advance(progress, stop - from);
        from = stop;
    }
}

Explanation explainNoise(const PixelRows &read, std::int32_t count, std::uint32_t seed, int x, int y,
                         Progress *progress)
{
    if (auto outside = outsideOf(read.width(), read.height(), x, y))
        return *outside;
    Generator generator(seed);
    std::int64_t hits = 0, lastHit = 0;
    std::int32_t lastColour = 0;
    beginProgress(progress, (std::max(count, 0) + kNoiseStepPoints - 1) / kNoiseStepPoints);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t row = randomBelow(generator, read.height());
        const std::int32_t column = randomBelow(generator, read.width());
        // Drawn even when the point misses (x, y); skipping it would shift every later row and
        // column.
        const std::int32_t colour = randomBelow(generator, 2);
        if (row == y && column == x) {
            ++hits;
            // Overwritten at each hit, so the last one wins, and counted from 1 for the reader.
            lastHit = i + 1;
            lastColour = colour;
        }
        if ((i + 1) % kNoiseStepPoints == 0)
            advance(progress);
    }
    Explanation e;
    e.notes.push_back(intText(count) + " points drawn from seed " + intText(seed)
                      + ", each as row, column, then colour (0 white, 1 black); a pixel hit again keeps the last.");
    ExplainPart part{"Red, green and blue", {{"points that hit " + placeText(x, y), intText(hits)}}};
    if (hits == 0) {
        const std::array<int, 3> kept = rgbAt(read, x, y);
        part.steps.push_back({"never hit: the pixel keeps its value",
                              intText(kept[0]) + ", " + intText(kept[1]) + ", " + intText(kept[2])});
        e.value = kept;
    } else {
        const int v = lastColour == 0 ? 255 : 0;
        part.steps.push_back({"the last hit, point " + intText(lastHit) + ", drew colour " + intText(lastColour)
                                  + (lastColour == 0 ? ": white" : ": black"),
                              intText(v)});
        e.value = std::array<int, 3>{v, v, v};
    }
    e.parts.push_back(std::move(part));
    return e;
}

} // namespace pixtarel
