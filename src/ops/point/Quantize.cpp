#include "ops/point/Quantize.h"

#include "ops/point/IgsRow.h"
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
    const igs::RowKernel row = igs::fastestKernel();
    const auto pixels = static_cast<std::size_t>(org.width());
    for (int y = 0; y < org.height(); ++y)
        row(org[y], cur[y], pixels);
}

} // namespace pixtarel
