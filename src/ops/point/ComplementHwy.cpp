// Complement, several pixels at a time: one 32-bit lane per pixel.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/point/ComplementHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/point/ComplementHwy.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Lanes(d) pixels from `pixel` on: 255 - v is ~v for a byte, so the colour
// bytes flip and the fourth byte stays.
template <class D>
HWY_INLINE void complementVector(D d, std::uint8_t *pixel)
{
    auto *words = reinterpret_cast<std::uint32_t *>(pixel);
    hn::StoreU(hn::Xor(hn::LoadU(d, words), hn::Set(d, 0x00FFFFFFu)), d, words);
}

} // namespace

void complementKernel(PixelRows &cur, int begin, int end)
{
    // At most eight pixels at a time, as for thresholding: rows are aligned
    // to 16 bytes only, and wider in-place stores split cache lines.
    const hn::CappedTag<std::uint32_t, 8> d;
    const hn::CappedTag<std::uint32_t, 1> d1;
    const auto pixels = static_cast<std::size_t>(cur.width());
    const std::size_t lanes = hn::Lanes(d);
    for (int y = begin; y < end; ++y) {
        std::uint8_t *pixel = cur[y];
        std::uint8_t *const vectorsEnd = pixel + 4 * (pixels - pixels % lanes);
        for (; pixel != vectorsEnd; pixel += 4 * lanes)
            complementVector(d, pixel);
        for (std::size_t i = 0; i < pixels % lanes; ++i, pixel += 4)
            complementVector(d1, pixel);
    }
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(complementKernel);

void complementRows(PixelRows &cur, int begin, int end)
{
    HWY_DYNAMIC_DISPATCH(complementKernel)(cur, begin, end);
}

} // namespace pixtarel::detail
#endif
