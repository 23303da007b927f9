// Impulse (salt-and-pepper) noise, in place: randomly drawn pixels become
// pure white or pure black with equal odds; the fourth byte is kept.
#pragma once

#include "core/Explanation.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <cstdint>
#include <random>

namespace pixtarel {

// Uniform integers 0..2147483647 from a 32-bit seed. The standard fixes
// mt19937's sequence, so a seed gives the same picture on every platform.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : engine_(seed) {}
    std::int32_t operator()() { return static_cast<std::int32_t>(engine_() >> 1); }

private:
    std::mt19937 engine_;
};

// 0 when n is 0, without drawing; otherwise the next draw mod n, so
// 0..n-1. Throws std::invalid_argument for a negative n.
std::int32_t randomBelow(Generator &generator, std::int32_t n);

// count points, each drawn as row, then column, then colour (0 white,
// 1 black), with replacement: a pixel hit twice keeps the last colour.
// Draws nothing when count <= 0 or the image has no pixels. One thread: the
// order of the draws is the picture. Counts points drawn on progress, in
// steps of kNoiseStepPoints; once it is cancelled, throws Cancelled and
// leaves cur with part of the points: callers that may cancel hand it a copy.
inline constexpr std::int32_t kNoiseStepPoints = 65536;
void addImpulseNoise(PixelRows &cur, std::int32_t count, std::uint32_t seed, Progress *progress = nullptr);

// The same, straight from the definition: each draw taken mod its bound as it
// comes from the generator, a point's channels written one at a time.
void addImpulseNoisePlain(PixelRows &cur, std::int32_t count, std::uint32_t seed);

// Why pixel (x, y) holds what the noise left: the draws replayed from the
// seed, counting the points that hit it and the colour of the last. `read`
// is the picture the noise was added to. Costs one replay of count points,
// counted on progress like the noise itself; a cancel throws Cancelled.
Explanation explainNoise(const PixelRows &read, std::int32_t count, std::uint32_t seed, int x, int y,
                         Progress *progress = nullptr);

} // namespace pixtarel
