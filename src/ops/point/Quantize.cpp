#include "ops/point/Quantize.h"

#include "core/Rows.h"
#include "ops/point/IgsHwy.h"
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

} // namespace

void igsQuantizePlain(const PixelRows &org, PixelRows &cur)
{
    requireSameSize(org, cur);
    for (int y = 0; y < org.height(); ++y)
        for (int channel : {kBlue, kGreen, kRed}) {
            unsigned sum = 0;
            for (int x = 0; x < org.width(); ++x) {
                const unsigned v = org[y][4 * x + channel];
                sum = v >= 240 ? v : v + (sum & 0x0F); // at most 239 + 15: fits a byte
                cur[y][4 * x + channel] = static_cast<std::uint8_t>(sum & 0xF0);
            }
        }
}

void igsQuantize(const PixelRows &org, PixelRows &cur, Progress *progress)
{
    requireSameSize(org, cur);
    beginProgress(progress, org.height());
    cur.makeUnique();
    forRowRanges(org.height(), progress, rowsPerStep(org.width(), detail::kPointStepPixels),
                 [&](int begin, int end) { detail::igsRows(org, cur, begin, end); });
}

namespace {

// A row on its own, so that the pixel count is a plain value and the loop can
// be vectorised.
void uniformRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t kept = detail::loadPixel(dst + 4 * i) & detail::kFourthBits;
        detail::storePixel(dst + 4 * i, (detail::loadPixel(src + 4 * i) & 0x00F0F0F0u) | kept);
    }
}

} // namespace

void uniformQuantize(const PixelRows &org, PixelRows &cur, Progress *progress)
{
    requireSameSize(org, cur);
    beginProgress(progress, org.height());
    cur.makeUnique();
    const auto pixels = static_cast<std::size_t>(org.width());
    forRowRanges(org.height(), progress, rowsPerStep(org.width(), detail::kPointStepPixels), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            uniformRow(org[y], cur[y], pixels);
    });
}

} // namespace pixtarel
