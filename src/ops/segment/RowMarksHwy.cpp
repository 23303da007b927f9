// The row marks a vector of pixels at a time, compiled once for every vector
// target and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/segment/RowMarksHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/segment/RowMarks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// A vector's marks must fit in one word.
static_assert(HWY_MAX_BYTES / sizeof(std::uint32_t) <= 64);

// Helpers are inlined into the kernel: GCC assumes a call from vector code
// returns with the upper vector state clean, and may then leave the kernel
// without vzeroupper, slowing down SSE code that runs after it.
HWY_INLINE std::uint32_t cellAt(const std::uint8_t *row, int x, std::uint32_t kept)
{
    std::uint32_t cell;
    std::memcpy(&cell, row + 4 * x, sizeof cell);
    return cell & kept;
}

// Marks pixels first .. end - 1 of the word that starts at pixel `base`, one
// at a time, adding to what the words already hold.
HWY_INLINE void markPixels(const std::uint8_t *row, const std::uint8_t *upper, std::uint32_t kept, int base,
                           int first, int end, std::uint64_t &starts, std::uint64_t &above)
{
    for (int x = first; x < end; ++x) {
        const std::uint32_t colour = cellAt(row, x, kept);
        starts |= std::uint64_t{x == 0 || colour != cellAt(row, x - 1, kept)} << (x - base);
        if (upper)
            above |= std::uint64_t{colour == cellAt(upper, x, kept)} << (x - base);
    }
}

// One bit per lane, lane 0 lowest.
template <class D, class M>
HWY_INLINE std::uint64_t maskBits(D d, M mask)
{
    std::uint8_t bytes[8] = {};
    const std::size_t written = hn::StoreMaskBits(d, mask, bytes);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < written; ++i)
        bits |= std::uint64_t{bytes[i]} << (8 * i);
    return bits;
}

// Compares 32-bit cells under the mask `kept`: red, green and blue of
// pixels, or whole labels.
void MarkRowKernel(const std::uint8_t *row, const std::uint8_t *upper, std::uint32_t kept, int width,
                   std::uint64_t *starts, std::uint64_t *sameAbove)
{
    const hn::ScalableTag<std::uint32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto mask = hn::Set(d, kept);
    // Rows come from operator new, so each cell is an aligned 32-bit lane.
    const auto colours = [&](const std::uint8_t *pixels, int x) {
        return hn::And(hn::LoadU(d, reinterpret_cast<const std::uint32_t *>(pixels) + x), mask);
    };

    for (int base = 0; base < width; base += 64) {
        const int end = width - base < 64 ? width : base + 64;
        std::uint64_t word = 0;
        std::uint64_t above = 0;
        int x = base;
        if (x == 0) {
            // Pixel 0 has no pixel before it to load.
            x = lanes < end ? lanes : end;
            markPixels(row, upper, kept, 0, 0, x, word, above);
        }
        for (; x + lanes <= end; x += lanes) {
            const auto here = colours(row, x);
            word |= maskBits(d, hn::Ne(here, colours(row, x - 1))) << (x - base);
            if (upper)
                above |= maskBits(d, hn::Eq(here, colours(upper, x))) << (x - base);
        }
        markPixels(row, upper, kept, base, x, end, word, above);
        starts[base / 64] = word;
        if (upper)
            sameAbove[base / 64] = above;
    }
}

// Adds the pair of a and b, when they differ and the larger is at least
// `least`, at larger[count] and smaller[count]; returns the new count.
HWY_INLINE int addPair(std::int32_t a, std::int32_t b, std::int32_t least, std::int32_t *larger,
                       std::int32_t *smaller, int count)
{
    const std::int32_t high = a > b ? a : b;
    if (a == b || high < least)
        return count;
    larger[count] = high;
    smaller[count] = a > b ? b : a;
    return count + 1;
}

int RowPairsKernel(const std::int32_t *labels, const std::int32_t *upper, int width, std::int32_t least,
                   std::int32_t *larger, std::int32_t *smaller)
{
    const hn::ScalableTag<std::int32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto atLeast = hn::Set(d, least);
    // Pairs are compressed in registers and stored as whole vectors (the
    // lanes past them land in the room past the row's last pair): storing
    // compressed straight to memory measured much slower. Calm pictures
    // have no pair in most vectors.
    const auto keep = [&](auto differ, auto a, auto b, int count) {
        const auto high = hn::Max(a, b);
        const auto mask = hn::AndNot(hn::Lt(high, atLeast), differ);
        if (hn::AllFalse(d, mask))
            return count;
        hn::StoreU(hn::Compress(high, mask), d, larger + count);
        hn::StoreU(hn::Compress(hn::Min(a, b), mask), d, smaller + count);
        return count + static_cast<int>(hn::CountTrue(d, mask));
    };

    int count = 0;
    int x = 1;
    if (width <= 0)
        return count;
    if (upper == nullptr) {
        for (; x + lanes <= width; x += lanes) {
            const auto here = hn::LoadU(d, labels + x);
            const auto left = hn::LoadU(d, labels + x - 1);
            count = keep(hn::Ne(here, left), here, left, count);
        }
        for (; x < width; ++x)
            count = addPair(labels[x], labels[x - 1], least, larger, smaller, count);
        return count;
    }

    // Left pairs but where both cells continue the labels above them.
    for (; x + lanes <= width; x += lanes) {
        const auto here = hn::LoadU(d, labels + x);
        const auto left = hn::LoadU(d, labels + x - 1);
        const auto continued = hn::And(hn::Eq(here, hn::LoadU(d, upper + x)), hn::Eq(left, hn::LoadU(d, upper + x - 1)));
        count = keep(hn::AndNot(continued, hn::Ne(here, left)), here, left, count);
    }
    for (; x < width; ++x)
        if (upper[x] != labels[x] || upper[x - 1] != labels[x - 1])
            count = addPair(labels[x], labels[x - 1], least, larger, smaller, count);

    // Upper pairs where either row changes and neither diagonal pairs a
    // neighbour with the same labels. Cell 0 and the last have a neighbour
    // fewer.
    const auto upperPair = [&](int at) {
        const bool changes = at == 0 || labels[at] != labels[at - 1] || upper[at] != upper[at - 1];
        const bool leftPair = at > 0 && (upper[at] == labels[at - 1] || labels[at] == upper[at - 1]);
        const bool rightPair = at + 1 < width && (upper[at] == labels[at + 1] || labels[at] == upper[at + 1]);
        if (changes && !leftPair && !rightPair)
            count = addPair(labels[at], upper[at], least, larger, smaller, count);
    };
    upperPair(0);
    for (x = 1; x + lanes < width; x += lanes) {
        const auto here = hn::LoadU(d, labels + x);
        const auto left = hn::LoadU(d, labels + x - 1);
        const auto above = hn::LoadU(d, upper + x);
        const auto aboveLeft = hn::LoadU(d, upper + x - 1);
        const auto changes = hn::Or(hn::Ne(here, left), hn::Ne(above, aboveLeft));
        const auto leftPair = hn::Or(hn::Eq(above, left), hn::Eq(here, aboveLeft));
        const auto rightPair =
            hn::Or(hn::Eq(above, hn::LoadU(d, labels + x + 1)), hn::Eq(here, hn::LoadU(d, upper + x + 1)));
        const auto neighbours = hn::Or(leftPair, rightPair);
        count = keep(hn::AndNot(neighbours, hn::And(hn::Ne(here, above), changes)), here, above, count);
    }
    for (; x < width; ++x)
        upperPair(x);
    return count;
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(MarkRowKernel);
HWY_EXPORT(RowPairsKernel);

int rowPairs(const std::int32_t *labels, const std::int32_t *upper, int width, std::int32_t least,
             std::int32_t *larger, std::int32_t *smaller)
{
    return HWY_DYNAMIC_DISPATCH(RowPairsKernel)(labels, upper, width, least, larger, smaller);
}

void markRow(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
             std::uint64_t *sameAbove)
{
    HWY_DYNAMIC_DISPATCH(MarkRowKernel)(row, upper, 0x00FFFFFFu, width, starts, sameAbove);
}

void markLabelRuns(const std::int32_t *labels, int width, std::uint64_t *starts)
{
    HWY_DYNAMIC_DISPATCH(MarkRowKernel)(reinterpret_cast<const std::uint8_t *>(labels), nullptr, 0xFFFFFFFFu, width,
                                        starts, nullptr);
}

void markLabelRuns(const std::int32_t *labels, const std::int32_t *upper, int width, std::uint64_t *starts,
                   std::uint64_t *sameAbove)
{
    HWY_DYNAMIC_DISPATCH(MarkRowKernel)(reinterpret_cast<const std::uint8_t *>(labels),
                                        reinterpret_cast<const std::uint8_t *>(upper), 0xFFFFFFFFu, width, starts,
                                        sameAbove);
}

} // namespace pixtarel::detail
#endif
