// Uniform quantization, several pixels at a time: one 32-bit lane per pixel.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/point/UniformHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/point/UniformHwy.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Lanes(d) pixels: the high four bits of each colour byte of src, the fourth
// byte of dst. A one-lane d does the pixels after the last whole vector.
template <class D>
HWY_INLINE void uniformVector(D d, const std::uint8_t *src, std::uint8_t *dst)
{
    auto *to = reinterpret_cast<std::uint32_t *>(dst);
    const hn::Vec<D> kept = hn::And(hn::LoadU(d, to), hn::Set(d, 0xFF000000u));
    const hn::Vec<D> levels = hn::And(hn::LoadU(d, reinterpret_cast<const std::uint32_t *>(src)),
                                      hn::Set(d, 0x00F0F0F0u));
    hn::StoreU(hn::Or(levels, kept), d, to);
}

} // namespace

void uniformKernel(const PixelRows &org, PixelRows &cur, int begin, int end)
{
    // At most eight pixels at a time, as for the other point operations:
    // rows are aligned to 16 bytes only, and wider stores split cache lines.
    const hn::CappedTag<std::uint32_t, 8> d;
    const hn::CappedTag<std::uint32_t, 1> d1;
    const auto pixels = static_cast<std::size_t>(org.width());
    const std::size_t lanes = hn::Lanes(d);
    for (int y = begin; y < end; ++y) {
        const std::uint8_t *src = org[y];
        std::uint8_t *dst = cur[y];
        const std::uint8_t *const vectorsEnd = src + 4 * (pixels - pixels % lanes);
        for (; src != vectorsEnd; src += 4 * lanes, dst += 4 * lanes)
            uniformVector(d, src, dst);
        for (std::size_t i = 0; i < pixels % lanes; ++i, src += 4, dst += 4)
            uniformVector(d1, src, dst);
    }
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(uniformKernel);

void uniformRows(const PixelRows &org, PixelRows &cur, int begin, int end)
{
    HWY_DYNAMIC_DISPATCH(uniformKernel)(org, cur, begin, end);
}

} // namespace pixtarel::detail
#endif
