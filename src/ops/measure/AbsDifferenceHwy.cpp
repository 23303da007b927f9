// |a - b| per byte, a vector at a time: max - min needs no wider type.
#undef HWY_TARGET_INCLUDE
// Highway includes the file named here again for each target it compiles for, so the path must
// follow the file when it moves.
#define HWY_TARGET_INCLUDE "ops/measure/AbsDifferenceHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/measure/AbsDifferenceHwy.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class D>
HWY_INLINE void differenceVector(D d, const std::uint8_t *a, const std::uint8_t *b, std::uint8_t *out)
{
    const hn::Repartition<std::uint32_t, D> words;
    // Set as 32-bit words, the constant puts 0xFF in byte 3 of each pixel on a little-endian
    // machine. This needs a vector of whole pixels that starts at a pixel's first byte.
    const auto fourth = hn::BitCast(d, hn::Set(words, 0xFF000000u));
    const auto x = hn::LoadU(d, a), y = hn::LoadU(d, b);
    hn::StoreU(hn::Or(hn::Sub(hn::Max(x, y), hn::Min(x, y)), fourth), d, out);
}

} // namespace

void absDifferenceKernel(const PixelRows &a, const PixelRows &b, PixelRows &out, int begin, int end)
{
    const hn::ScalableTag<std::uint8_t> d;
    const hn::CappedTag<std::uint8_t, 4> one; // a pixel
    const std::size_t bytes = 4 * static_cast<std::size_t>(a.width());
    const std::size_t lanes = hn::Lanes(d);
    for (int y = begin; y < end; ++y) {
        const std::uint8_t *p = a[y], *q = b[y];
        std::uint8_t *o = out[y];
        std::size_t i = 0;
        for (; i + lanes <= bytes; i += lanes)
            differenceVector(d, p + i, q + i, o + i);
        // What is left is whole pixels, and the four-byte tag keeps loads and stores within the
        // row. With 32 lanes, a row of 10 pixels takes one vector and then two single pixels.
        for (; i < bytes; i += 4)
            differenceVector(one, p + i, q + i, o + i);
    }
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

// Builds the table of compiled kernels from which the dispatch below picks one that the running
// processor supports.
HWY_EXPORT(absDifferenceKernel);

void absDifferenceRows(const PixelRows &a, const PixelRows &b, PixelRows &out, int begin, int end)
{
    HWY_DYNAMIC_DISPATCH(absDifferenceKernel)(a, b, out, begin, end);
}

} // namespace pixtarel::detail
#endif
