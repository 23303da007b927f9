// The multiplier way's row blend, compiled once for every vector target and
// chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/enlarge/FirstOrderHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/enlarge/FirstOrderDetail.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// A vector step starting anywhere within a period must find its multipliers
// in one piece.
static_assert(HWY_MAX_BYTES / sizeof(std::uint16_t) <= std::size_t{4} * kBlendPadPixels);

// One 16-bit lane per byte: widen the bytes, keep the high halves of their
// products with the multipliers (exactly the truncated products), add, and
// keep the low byte of each sum.
template <bool Between>
void BlendBytes(const BlendRow &row)
{
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const std::size_t lanes = hn::Lanes(d16);
    const std::size_t period = std::size_t{4} * static_cast<std::size_t>(row.b);
    const std::size_t right = period; // the up-right byte is b pixels on
    const std::size_t total = std::size_t{4} * static_cast<std::size_t>(row.count);
    const std::size_t step = lanes % period;

    const auto product = [&](const std::uint8_t *bytes, const std::uint16_t *m) {
        return hn::MulHigh(hn::PromoteTo(d16, hn::LoadU(d8, bytes)), hn::LoadU(d16, m));
    };

    std::size_t i = 0;
    std::size_t lane = 0; // where byte i falls within the multipliers' period
    for (; i + lanes <= total; i += lanes) {
        auto sum = hn::Add(product(row.up + i, row.term[0] + lane), product(row.up + i + right, row.term[1] + lane));
        if constexpr (Between) {
            sum = hn::Add(sum, product(row.down + i, row.term[2] + lane));
            sum = hn::Add(sum, product(row.down + i + right, row.term[3] + lane));
        } else {
            const auto upLeft = hn::PromoteTo(d16, hn::LoadU(d8, row.up + i));
            sum = hn::Add(sum, hn::And(upLeft, hn::LoadU(d16, row.keep + lane)));
        }
        hn::StoreU(hn::TruncateTo(d8, sum), d8, row.dst + i); // modulo 256
        lane += step;
        if (lane >= period)
            lane -= period;
    }

    // The last few bytes, one at a time; the tables run on past the period.
    const auto scaled = [](unsigned v, std::uint16_t m) { return (v * m) >> 16; };
    for (; i < total; ++i, ++lane) {
        const unsigned upLeft = row.up[i];
        unsigned sum = scaled(upLeft, row.term[0][lane]) + scaled(row.up[i + right], row.term[1][lane]);
        if constexpr (Between)
            sum += scaled(row.down[i], row.term[2][lane]) + scaled(row.down[i + right], row.term[3][lane]);
        else
            sum += upLeft & row.keep[lane];
        row.dst[i] = static_cast<std::uint8_t>(sum);
    }
}

void BlendRowKernel(const BlendRow &row)
{
    if (row.down)
        BlendBytes<true>(row);
    else
        BlendBytes<false>(row);
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(BlendRowKernel);

void blendRow(const BlendRow &row)
{
    HWY_DYNAMIC_DISPATCH(BlendRowKernel)(row);
}

} // namespace pixtarel::detail
#endif
