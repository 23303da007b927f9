#include "ops/point/ImpulseNoise.h"

#include "core/Rows.h"

#include <stdexcept>

namespace pixtarel {

void addImpulseNoisePlain(PixelRows &cur, std::int32_t count, std::uint32_t seed)
{
    if (cur.empty())
        return;
    Generator generator(seed);
    for (std::int32_t i = 0; i < count; ++i) {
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

} // namespace pixtarel
