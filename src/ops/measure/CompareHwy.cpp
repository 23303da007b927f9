// Counting differing pixels and the largest difference, a vector of pixels at a time;
// Compare.cpp holds the definition.
#undef HWY_TARGET_INCLUDE
// Highway's foreach_target.h includes this path again for each instruction set, so it has to name
// this very file and be defined before that include.
#define HWY_TARGET_INCLUDE "ops/measure/CompareHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/measure/Compare.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Whole vectors and leftover pixels are measured separately and merged at the end; an empty row
// range gives all zeros. largest[3] is not written, so it stays 0.
CompareCounts compareKernel(const PixelRows &exact, const PixelRows &file, int begin, int end)
{
    // A pixel a lane: red, green and blue as bytes of a word.
    const hn::ScalableTag<std::uint32_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto byte = hn::Set(d, 0xFFu), colour = hn::Set(d, 0x00FFFFFFu);
    auto blue = hn::Zero(d), green = hn::Zero(d), red = hn::Zero(d);
    std::array<int, 4> tail{};
    std::int64_t differing = 0;
    const auto pixels = static_cast<std::size_t>(exact.width());
    for (int y = begin; y < end; ++y) {
        const auto *p = reinterpret_cast<const std::uint32_t *>(exact[y]);
        const auto *q = reinterpret_cast<const std::uint32_t *>(file[y]);
        std::size_t i = 0;
        std::size_t counted = 0;
        for (; i + lanes <= pixels; i += lanes) {
            const auto a = hn::LoadU(d, p + i), b = hn::LoadU(d, q + i);
            // Xor leaves bits only where the pixels differ, and the mask drops the fourth byte:
            // 0xFF102030 against 0x00102030 leaves 0xFF000000, then 0, so the pixel is not
            // counted.
            counted += hn::CountTrue(d, hn::Ne(hn::And(hn::Xor(a, b), colour), hn::Zero(d)));
            const auto channel = [&](int shift, auto &largest) {
                const auto x = hn::And(hn::ShiftRightSame(a, shift), byte), z = hn::And(hn::ShiftRightSame(b, shift), byte);
                // The lanes are unsigned, so the smaller is taken from the larger: 98 and 99 give
                // 1, where 98 - 99 would wrap to a huge value.
                largest = hn::Max(largest, hn::Sub(hn::Max(x, z), hn::Min(x, z)));
            };
            channel(0, blue);
            channel(8, green);
            channel(16, red);
        }
        differing += static_cast<std::int64_t>(counted);
        // With 8 lanes and 10 pixels, two remain here; another full load would read past the row's
        // last pixel.
        for (; i < pixels; ++i) { // the last pixels, one by one
            const auto *a = reinterpret_cast<const std::uint8_t *>(p + i), *b = reinterpret_cast<const std::uint8_t *>(q + i);
            bool differs = false;
            for (int c = 0; c < 3; ++c) {
                const int v = std::abs(int{a[c]} - int{b[c]});
                tail[c] = std::max(tail[c], v);
                differs = differs || v != 0;
            }
            differing += differs ? 1 : 0;
        }
    }
    CompareCounts counts;
    counts.differing = differing;
    // The vectors hold one maximum per lane, so they are reduced to a single value before meeting
    // the leftover pixels' maximum.
    counts.largest[kBlue] = std::max<int>(tail[kBlue], static_cast<int>(hn::GetLane(hn::MaxOfLanes(d, blue))));
    counts.largest[kGreen] = std::max<int>(tail[kGreen], static_cast<int>(hn::GetLane(hn::MaxOfLanes(d, green))));
    counts.largest[kRed] = std::max<int>(tail[kRed], static_cast<int>(hn::GetLane(hn::MaxOfLanes(d, red))));
    return counts;
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(compareKernel);

CompareCounts compareRows(const PixelRows &exact, const PixelRows &file, int begin, int end)
{
    // The kernel for the running processor is chosen at run time from the table HWY_EXPORT builds.
    return HWY_DYNAMIC_DISPATCH(compareKernel)(exact, file, begin, end);
}

} // namespace pixtarel::detail
#endif
