#include "LabelColours.h"

namespace pixtarel {

namespace {

constexpr std::uint32_t kBright = 240; // the strongest channel of a generated colour
constexpr std::uint32_t kDim = 64;     // the weakest one

// 2^64 divided by the golden ratio: multiplying by it and keeping the low 64
// bits gives the fraction of label / phi as a 0.64 fixed-point number.
constexpr std::uint64_t kGoldenStep = 0x9E3779B97F4A7C15u;

} // namespace

std::uint32_t labelColour(std::int32_t label)
{
    if (label >= 0 && label < static_cast<std::int32_t>(kLabelPalette.size()))
        return kLabelPalette[static_cast<std::size_t>(label)];

    const std::uint64_t hue = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(label)) * kGoldenStep) >> 32;
    const std::uint64_t scaled = hue * 6; // sector in the high 32 bits, position within it below
    const std::uint32_t sector = static_cast<std::uint32_t>(scaled >> 32);
    const std::uint32_t ramp = static_cast<std::uint32_t>(((kBright - kDim) * (scaled & 0xFFFFFFFFu)) >> 32);
    const std::uint32_t rising = kDim + ramp;
    const std::uint32_t falling = kBright - ramp;

    std::uint32_t red = 0, green = 0, blue = 0;
    switch (sector) {
    case 0: red = kBright; green = rising; blue = kDim; break;
    case 1: red = falling; green = kBright; blue = kDim; break;
    case 2: red = kDim; green = kBright; blue = rising; break;
    case 3: red = kDim; green = falling; blue = kBright; break;
    case 4: red = rising; green = kDim; blue = kBright; break;
    default: red = kBright; green = kDim; blue = falling; break;
    }
    return red | green << 8 | blue << 16;
}

} // namespace pixtarel
