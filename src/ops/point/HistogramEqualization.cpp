#include "ops/point/HistogramEqualization.h"

#include "core/Rows.h"
#include "ops/point/PixelWord.h"

#include <cstddef>
#include <mutex>
#include <stdexcept>

namespace pixtarel {
namespace {

constexpr std::uint32_t kFloatCountLimit = std::uint32_t{1} << 24;

struct Histograms {
    ChannelCounts blue{}, green{}, red{};
};

// Four partial histograms per channel, one for each pixel of a group of
// four, so that runs of equal values do not wait on the same counter. Adds
// the counts of rows [begin, end) to part.
void countRows(const PixelRows &cur, int begin, int end, std::uint32_t (&part)[4][3][256])
{
    const auto pixels = static_cast<std::size_t>(cur.width());
    for (int y = begin; y < end; ++y) {
        const std::uint8_t *row = cur[y];
        std::size_t i = 0;
        for (; i + 4 <= pixels; i += 4) {
            for (int k = 0; k < 4; ++k) {
                const std::uint8_t *pixel = row + 4 * (i + k);
                ++part[k][0][pixel[kBlue]];
                ++part[k][1][pixel[kGreen]];
                ++part[k][2][pixel[kRed]];
            }
        }
        for (; i < pixels; ++i) {
            const std::uint8_t *pixel = row + 4 * i;
            ++part[0][0][pixel[kBlue]];
            ++part[0][1][pixel[kGreen]];
            ++part[0][2][pixel[kRed]];
        }
    }
}

void addCounts(const std::uint32_t (&part)[4][3][256], Histograms &total)
{
    for (int v = 0; v < 256; ++v) {
        for (int k = 0; k < 4; ++k) {
            total.blue[v] += part[k][0][v];
            total.green[v] += part[k][1][v];
            total.red[v] += part[k][2][v];
        }
    }
}

// A channel's map placed at the channel's bit position in a pixel word.
std::array<std::uint32_t, 256> wordMap(const ChannelCounts &counts, int channel)
{
    const ChannelMap map = equalizationMap(counts);
    std::array<std::uint32_t, 256> shifted;
    for (int v = 0; v < 256; ++v)
        shifted[v] = std::uint32_t{map[v]} << (8 * channel);
    return shifted;
}

void mapRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels, const std::uint32_t *blue,
            const std::uint32_t *green, const std::uint32_t *red)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t word = detail::loadPixel(src + 4 * i);
        detail::storePixel(dst + 4 * i, blue[word & 0xFF] | green[word >> 8 & 0xFF] | red[word >> 16 & 0xFF]
                                            | (word & detail::kFourthBits));
    }
}

} // namespace

float singlePrecisionCount(std::uint32_t n)
{
    return static_cast<float>(n < kFloatCountLimit ? n : kFloatCountLimit);
}

ChannelMap equalizationMap(const ChannelCounts &counts)
{
    std::array<float, 256> cumulative;
    float sum = 0.0f;
    for (int v = 0; v < 256; ++v) {
        sum += singlePrecisionCount(counts[v]); // rounded to float at every step
        cumulative[v] = sum;
    }
    const float total = cumulative[255];
    if (total == 0.0f)
        throw std::invalid_argument("histogram equalization needs at least one pixel");
    ChannelMap map;
    for (int v = 0; v < 256; ++v) {
        const float share = cumulative[v] / total;
        // Exact in double: a float times 255 needs at most 24 + 8 bits.
        map[v] = static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<double>(share) * 255.0));
    }
    return map;
}

PixelRows equalizeHistogram(const PixelRows &cur, Progress *progress)
{
    beginProgress(progress, cur.empty() ? 0 : 2 * std::int64_t{cur.height()});
    PixelRows out(cur.width(), cur.height());
    if (cur.empty())
        return out;
    const int step = rowsPerStep(cur.width(), detail::kPointStepPixels);
    // Each range counts into its own histograms, added to the total at its end.
    Histograms counts;
    std::mutex countsMutex;
    forEachRowRange(cur.height(), step, [&](int begin, int end) {
        std::uint32_t part[4][3][256] = {};
        stepRows(progress, begin, end, step, [&](int first, int stop) { countRows(cur, first, stop, part); });
        const std::lock_guard lock(countsMutex);
        addCounts(part, counts);
    });
    const auto blue = wordMap(counts.blue, kBlue);
    const auto green = wordMap(counts.green, kGreen);
    const auto red = wordMap(counts.red, kRed);
    const auto pixels = static_cast<std::size_t>(cur.width());
    forRowRanges(cur.height(), progress, step, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            mapRow(cur[y], out[y], pixels, blue.data(), green.data(), red.data());
    });
    return out;
}

} // namespace pixtarel
