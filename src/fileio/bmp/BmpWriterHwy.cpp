// A bitmap's 24-bit row from a table's 32-bit one, a vector of pixels at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "fileio/bmp/BmpWriterHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "fileio/bmp/BmpWriter.h"

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

void narrowToBgrKernel(const std::uint8_t *bgrx, std::uint8_t *bgr, std::size_t pixels)
{
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t x = 0;
    for (; x + lanes <= pixels; x += lanes) {
        hn::Vec<decltype(d)> blue, green, red, fourth;
        hn::LoadInterleaved4(d, bgrx + 4 * x, blue, green, red, fourth);
        hn::StoreInterleaved3(blue, green, red, d, bgr + 3 * x);
    }
    for (; x < pixels; ++x) { // one by one
        bgr[3 * x] = bgrx[4 * x];
        bgr[3 * x + 1] = bgrx[4 * x + 1];
        bgr[3 * x + 2] = bgrx[4 * x + 2];
    }
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel {
namespace detail {
HWY_EXPORT(narrowToBgrKernel);
} // namespace detail

void narrowToBgr(const std::uint8_t *bgrx, std::uint8_t *bgr, std::size_t pixels)
{
    HWY_DYNAMIC_DISPATCH(detail::narrowToBgrKernel)(bgrx, bgr, pixels);
}

} // namespace pixtarel
#endif
