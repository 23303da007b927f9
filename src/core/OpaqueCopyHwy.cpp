// Copying pixels with an opaque fourth byte, several pixels at a time: one
// 32-bit lane per pixel.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further instruction set, so it must keep
// naming this very file.
#define HWY_TARGET_INCLUDE "core/OpaqueCopyHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "core/OpaqueCopy.h"

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// On a little-endian machine a pixel's fourth byte is the top byte of its lane, so OR with
// 0xFF000000 fills it and leaves the colours alone.
void copyOpaqueKernel(const std::uint8_t *from, std::uint8_t *to, std::size_t pixels)
{
    const hn::CappedTag<std::uint32_t, 8> d; // wider stores split cache lines on 16-byte aligned rows
    const hn::CappedTag<std::uint32_t, 1> d1;
    const auto *in = reinterpret_cast<const std::uint32_t *>(from);
    auto *out = reinterpret_cast<std::uint32_t *>(to);
    const std::size_t lanes = hn::Lanes(d);
    std::size_t x = 0;
    for (; x + lanes <= pixels; x += lanes)
        hn::StoreU(hn::Or(hn::LoadU(d, in + x), hn::Set(d, 0xFF000000u)), d, out + x);
    // The remainder goes one pixel at a time, so nothing past the end is touched: with 8 lanes, 10
    // pixels take one vector and two single steps.
    for (; x < pixels; ++x)
        hn::StoreU(hn::Or(hn::LoadU(d1, in + x), hn::Set(d1, 0xFF000000u)), d1, out + x);
}

// ANDs all pixels together, so one cleared bit in any fourth byte survives to the final test.
// Starting from all ones makes a count of zero opaque.
bool allOpaqueKernel(const std::uint8_t *pixels, std::size_t count)
{
    const hn::ScalableTag<std::uint32_t> d;
    const hn::CappedTag<std::uint32_t, 1> d1;
    const auto *in = reinterpret_cast<const std::uint32_t *>(pixels);
    const std::size_t lanes = hn::Lanes(d);
    auto all = hn::Set(d, 0xFFFFFFFFu);
    auto rest = hn::Set(d1, 0xFFFFFFFFu);
    std::size_t x = 0;
    for (; x + lanes <= count; x += lanes)
        all = hn::And(all, hn::LoadU(d, in + x));
    for (; x < count; ++x)
        rest = hn::And(rest, hn::LoadU(d1, in + x));
    const std::uint32_t fourth = 0xFF000000u;
    return hn::AllTrue(d, hn::Eq(hn::And(all, hn::Set(d, fourth)), hn::Set(d, fourth)))
        && (hn::GetLane(rest) & fourth) == fourth;
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel {
namespace detail {
// The dispatch tables must be defined once, hence HWY_ONCE around them; the kernels above are
// compiled for each target.
HWY_EXPORT(copyOpaqueKernel);
HWY_EXPORT(allOpaqueKernel);
} // namespace detail

void copyOpaque(const std::uint8_t *from, std::uint8_t *to, std::size_t pixels)
{
    // Chooses at run time the kernel for the best target the processor supports.
    HWY_DYNAMIC_DISPATCH(detail::copyOpaqueKernel)(from, to, pixels);
}

bool allOpaque(const std::uint8_t *pixels, std::size_t count)
{
    return HWY_DYNAMIC_DISPATCH(detail::allOpaqueKernel)(pixels, count);
}

} // namespace pixtarel
#endif
