// IGS quantization, several pixels at a time.
//
// The three channels are independent, so one pass carries all three side by
// side, a byte each. Only the low 4 bits of a running sum reach the next
// pixel, so each pixel maps the carry c entering it to the carry leaving it,
// (c AND keep) + (v AND 0x0F) modulo 16, keep being 0 when v >= 240. Two such
// maps compose into one of the same form, so a prefix over the pixels of a
// vector gives every pixel's map from the carry entering the vector, and the
// serial chain shrinks to one map per vector. Byte arithmetic wraps modulo
// 256, which keeps every value right modulo 16.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ops/point/IgsHwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "ops/point/IgsHwy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace pixtarel::detail::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

// Vectors of one byte hold no pixel: a pixel at a time, each channel with
// the carry left by the pixel before.
void igsRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t rowBytes)
{
    unsigned carry[3] = {};
    for (std::size_t i = 0; i < rowBytes; i += 4)
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned v = src[i + channel];
            const unsigned sum = v >= 240 ? v : v + carry[channel];
            carry[channel] = sum & 0x0F;
            dst[i + channel] = static_cast<std::uint8_t>(sum & 0xF0);
        }
}

#else

// A map is a pair of byte vectors: add, and drop (all ones where the map
// forgets the carry entering it). Puts the earlier maps before add, drop.
template <class V>
HWY_INLINE void composeAfter(V earlierAdd, V earlierDrop, V &add, V &drop)
{
    add = hn::Add(add, hn::AndNot(drop, earlierAdd));
    drop = hn::Or(drop, earlierDrop);
}

// The pixels `pixels` back within each 128-bit block (1 or 2), zeros first.
template <int pixels, class D8, class V = hn::Vec<D8>>
HWY_INLINE V pixelsBack(D8 d8, V v)
{
    const hn::Repartition<std::uint32_t, D8> d32;
    return hn::BitCast(d8, hn::ShiftLeftLanes<pixels>(d32, hn::BitCast(d32, v)));
}

// In each block, the last pixel of the block `blocks` back; zeros in the
// first `blocks` blocks.
template <class D8, class V = hn::Vec<D8>>
HWY_INLINE V lastPixelOfBlockBack(D8 d8, V v, std::size_t blocks)
{
    const hn::Repartition<std::uint32_t, D8> d32;
    const hn::Repartition<std::int32_t, D8> di32;
    const auto lane = hn::Iota(di32, 0);
    const auto first = hn::Set(di32, static_cast<std::int32_t>(4 * blocks));
    const auto valid = hn::Lt(hn::Sub(first, hn::Set(di32, 1)), lane);
    // Wrapped into range where the lane is zeroed anyway.
    const auto from = hn::And(hn::Sub(hn::Or(lane, hn::Set(di32, 3)), first),
                              hn::Set(di32, static_cast<std::int32_t>(hn::Lanes(d32) - 1)));
    const auto moved = hn::TableLookupLanes(hn::BitCast(d32, v), hn::IndicesFromVec(d32, from));
    return hn::BitCast(d8, hn::IfThenElseZero(hn::RebindMask(d32, valid), moved));
}

// Every pixel the last pixel's value.
template <class D8, class V = hn::Vec<D8>>
HWY_INLINE V lastPixelEverywhere(D8 d8, V v)
{
    const hn::Repartition<std::uint32_t, D8> d32;
    const hn::Repartition<std::int32_t, D8> di32;
    const auto last = hn::Set(di32, static_cast<std::int32_t>(hn::Lanes(d32) - 1));
    return hn::BitCast(d8, hn::TableLookupLanes(hn::BitCast(d32, v), hn::IndicesFromVec(d32, last)));
}

// One vector of pixels: writes the colour bytes of dst and returns the carry
// leaving the last pixel, in every pixel.
template <class D8, class V = hn::Vec<D8>, class M = hn::Mask<D8>>
HWY_INLINE V igsVector(D8 d8, const std::uint8_t *src, std::uint8_t *dst, V entering, M colourBytes)
{
    const V lowBits = hn::Set(d8, 0x0F);
    const V highBits = hn::Set(d8, 0xF0);
    const V v = hn::LoadU(d8, src);
    const V low = hn::And(v, lowBits);
    V add = low;
    V drop = hn::VecFromMask(d8, hn::Eq(hn::Min(v, highBits), highBits)); // v >= 240
    composeAfter(pixelsBack<1>(d8, add), pixelsBack<1>(d8, drop), add, drop);
    composeAfter(pixelsBack<2>(d8, add), pixelsBack<2>(d8, drop), add, drop);
    for (std::size_t blocks = 1; 4 * blocks < hn::Lanes(d8) / 4; blocks *= 2)
        composeAfter(lastPixelOfBlockBack(d8, add, blocks), lastPixelOfBlockBack(d8, drop, blocks), add, drop);

    const V leaving = hn::Add(add, hn::AndNot(drop, entering));
    // The carry leaving a pixel is its low bits plus the carry entering it,
    // modulo 16, so this gives the carry entering (0 for a reset, whose carry
    // leaving is its low bits).
    const V entered = hn::And(hn::Sub(leaving, low), lowBits);
    const V sum = hn::And(hn::Add(v, entered), highBits); // v <= 239 where entered is not 0
    // A blend and a whole store: byte-masked stores are slow without AVX-512.
    hn::StoreU(hn::IfThenElse(colourBytes, sum, hn::LoadU(d8, dst)), d8, dst);
    return lastPixelEverywhere(d8, leaving);
}

void igsRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t rowBytes)
{
    const hn::ScalableTag<std::uint8_t> d8;
    const std::size_t bytes = hn::Lanes(d8);
    const auto colourBytes = hn::Ne(hn::And(hn::Iota(d8, 0), hn::Set(d8, 3)), hn::Set(d8, 3));
    auto carry = hn::Zero(d8);
    // Pointers that step, not an index: indexed stores ran slower.
    const std::uint8_t *const vectorsEnd = src + (rowBytes - rowBytes % bytes);
    for (; src != vectorsEnd; src += bytes, dst += bytes)
        carry = igsVector(d8, src, dst, carry, colourBytes);
    if (const std::size_t rest = rowBytes % bytes) {
        // The last pixels through one more vector, padded with zeros.
        HWY_ALIGN std::uint8_t in[hn::MaxLanes(d8)] = {};
        HWY_ALIGN std::uint8_t out[hn::MaxLanes(d8)] = {};
        std::memcpy(in, src, rest);
        std::memcpy(out, dst, rest);
        igsVector(d8, in, out, carry, colourBytes);
        std::memcpy(dst, out, rest);
    }
}

#endif

} // namespace

void igsKernel(const PixelRows &org, PixelRows &cur, int begin, int end)
{
    for (int y = begin; y < end; ++y)
        igsRow(org[y], cur[y], org.rowBytes());
}

} // namespace pixtarel::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pixtarel::detail {

HWY_EXPORT(igsKernel);

void igsRows(const PixelRows &org, PixelRows &cur, int begin, int end)
{
    HWY_DYNAMIC_DISPATCH(igsKernel)(org, cur, begin, end);
}

} // namespace pixtarel::detail
#endif
