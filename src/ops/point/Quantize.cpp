#include "ops/point/Quantize.h"

#include "ops/point/PixelWord.h"

#include <cstddef>
#include <stdexcept>

namespace pixtarel {
namespace {

void requireSameSize(const PixelRows &org, const PixelRows &cur)
{
    if (org.width() != cur.width() || org.height() != cur.height())
        throw std::invalid_argument("quantization needs the source and the result of the same size");
}

PIXTAREL_VECTOR_CLONES
void cutRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels)
{
    using namespace pixelword;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t kept = load(dst + 4 * i) & kFourthBits;
        store(dst + 4 * i, (load(src + 4 * i) & 0x00F0F0F0u) | kept);
    }
}

// The three channels are independent, so one pass over the row carries all
// three sums side by side; the result equals a separate pass per channel.
void igsRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels)
{
    unsigned sumBlue = 0, sumGreen = 0, sumRed = 0;
    const auto step = [](unsigned v, unsigned &sum) {
        sum = v >= 240 ? v : v + (sum & 0x0F); // at most 239 + 15: fits a byte
        return static_cast<std::uint8_t>(sum & 0xF0);
    };
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t *in = src + 4 * i;
        std::uint8_t *out = dst + 4 * i;
        out[kBlue] = step(in[kBlue], sumBlue);
        out[kGreen] = step(in[kGreen], sumGreen);
        out[kRed] = step(in[kRed], sumRed);
    }
}

} // namespace

void uniformQuantize(const PixelRows &org, PixelRows &cur)
{
    requireSameSize(org, cur);
    const auto pixels = static_cast<std::size_t>(org.width());
    for (int y = 0; y < org.height(); ++y)
        cutRow(org[y], cur[y], pixels);
}

void igsQuantize(const PixelRows &org, PixelRows &cur)
{
    requireSameSize(org, cur);
    const auto pixels = static_cast<std::size_t>(org.width());
    for (int y = 0; y < org.height(); ++y)
        igsRow(org[y], cur[y], pixels);
}

} // namespace pixtarel
