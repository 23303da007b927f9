#include "ops/segment/LabelColours.h"

#include "core/Rows.h"

#include <cstddef>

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

    // The hue as a fraction of the turn, spread over the wheel less the 60
    // degrees around aqua, so that no region is mistaken for label 0's region
    // (the background of a picture whose corner is background). Units of a
    // twelfth of a turn above bit 32; the cyan twelfths 5 and 6 are skipped.
    const std::uint64_t fraction = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(label)) * kGoldenStep) >> 32;
    std::uint64_t twelfths = fraction * 10;
    if (twelfths >> 32 >= 5)
        twelfths += std::uint64_t{2} << 32;
    const std::uint32_t sector = static_cast<std::uint32_t>(twelfths >> 33); // sixths of the turn
    const std::uint64_t within = twelfths & ((std::uint64_t{1} << 33) - 1);
    const std::uint32_t ramp = static_cast<std::uint32_t>(((kBright - kDim) * within) >> 33);
    const std::uint32_t rising = kDim + ramp;
    const std::uint32_t falling = kBright - ramp;

    // Which of bright, dim, rising and falling each channel takes, sector by sector.
    static constexpr std::uint8_t kShape[6][3] = {{0, 2, 1}, {3, 0, 1}, {1, 0, 2}, {1, 3, 0}, {2, 1, 0}, {0, 1, 3}};
    const std::uint32_t levels[4] = {kBright, kDim, rising, falling};
    const std::uint32_t red = levels[kShape[sector][0]];
    const std::uint32_t green = levels[kShape[sector][1]];
    const std::uint32_t blue = levels[kShape[sector][2]];
    return red | green << 8 | blue << 16;
}

void paintLabels(const std::int32_t *labels, int count, std::span<const std::uint32_t, 17> palette,
                 std::uint8_t *out)
{
    std::int32_t last = 0;
    std::uint32_t colour = palette[0];
    for (int x = 0; x < count; ++x) {
        const std::int32_t label = labels[x];
        if (label != last) { // runs of one label are common: colour each run once
            last = label;
            colour = label >= 0 && label < 17 ? palette[static_cast<std::size_t>(label)] : labelColour(label);
        }
        out[4 * x + 0] = static_cast<std::uint8_t>(colour >> 16);
        out[4 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
        out[4 * x + 2] = static_cast<std::uint8_t>(colour);
        out[4 * x + 3] = 0xFF;
    }
}

PixelRows paintLabelTable(const LabelResult &result, std::span<const std::uint32_t, 17> palette, Progress *progress)
{
    beginProgress(progress, result.height);
    PixelRows painted(result.width, result.height);
    const auto width = static_cast<std::size_t>(result.width);
    forRowRanges(result.height, progress, rowsPerStep(result.width, std::int64_t{1} << 15), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            paintLabels(result.labels.data() + static_cast<std::size_t>(y) * width, result.width, palette, painted[y]);
    });
    return painted;
}

} // namespace pixtarel
