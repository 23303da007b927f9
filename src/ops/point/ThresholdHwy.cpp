// Thresholding, several pixels at a time: one 32-bit lane per pixel.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/point/ThresholdHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/point/ThresholdHwy.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Lanes(d) pixels from `pixel` on; a one-lane d does the pixels after the
// last whole vector with the same arithmetic.
template <class D>
HWY_INLINE void thresholdVector(D d, std::uint8_t *pixel, hn::Vec<D> limit)
{
    const hn::RebindToSigned<D> di;
    const hn::Vec<D> byte = hn::Set(d, 0xFF);
    const hn::Vec<D> word = hn::LoadU(d, reinterpret_cast<const std::uint32_t *>(pixel));
    const hn::Vec<D> sum = hn::Add(hn::Add(hn::And(word, byte), hn::And(hn::ShiftRight<8>(word), byte)),
                                   hn::And(hn::ShiftRight<16>(word), byte));
    // All ones where sum > limit: the difference is negative then, and both
    // lie in -1..765.
    const hn::Vec<D> white = hn::BitCast(d, hn::ShiftRight<31>(hn::BitCast(di, hn::Sub(limit, sum))));
    const hn::Vec<D> result = hn::Or(hn::And(word, hn::Set(d, 0xFF000000u)), hn::And(white, hn::Set(d, 0x00FFFFFFu)));
    hn::StoreU(result, d, reinterpret_cast<std::uint32_t *>(pixel));
}

} // namespace

void thresholdKernel(PixelRows &cur, std::int32_t limit, int begin, int end)
{
    // At most eight pixels at a time: rows are aligned to 16 bytes only, and
    // 512-bit stores over the bytes just read, split across cache lines,
    // ran at half the speed of 256-bit ones.
    const hn::CappedTag<std::uint32_t, 8> d;
    const hn::CappedTag<std::uint32_t, 1> d1;
    const auto pixels = static_cast<std::size_t>(cur.width());
    const std::size_t lanes = hn::Lanes(d);
    const auto limitBits = static_cast<std::uint32_t>(limit);
    for (int y = begin; y < end; ++y) {
        // A pointer that steps, not an index: indexed stores ran slower.
        std::uint8_t *pixel = cur[y];
        std::uint8_t *const vectorsEnd = pixel + 4 * (pixels - pixels % lanes);
        for (; pixel != vectorsEnd; pixel += 4 * lanes)
            thresholdVector(d, pixel, hn::Set(d, limitBits));
        for (std::size_t i = 0; i < pixels % lanes; ++i, pixel += 4)
            thresholdVector(d1, pixel, hn::Set(d1, limitBits));
    }
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(thresholdKernel);

void thresholdRows(PixelRows &cur, std::int32_t limit, int begin, int end)
{
    HWY_DYNAMIC_DISPATCH(thresholdKernel)(cur, limit, begin, end);
}

} // namespace pixtarel::detail
#endif
