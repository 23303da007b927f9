#include "ops/point/IgsRow.h"

#include "ops/point/PixelWord.h"
#include "core/PixelRows.h"

#if defined(PIXTAREL_POINT_X86_KERNELS)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixtarel::igs {
namespace {

// The three channels are independent, so one pass over the row carries all
// three side by side; the result equals a separate pass per channel. Only
// the low 4 bits of a sum reach the next pixel, so the state kept is that
// carry: the sum is v + carry (v + 0 when v >= 240), the next carry its
// low 4 bits.
struct IgsCarry {
    unsigned blue = 0, green = 0, red = 0;
};

void igsPixels(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels, IgsCarry &carry)
{
    const auto step = [](unsigned v, unsigned &c) {
        const unsigned sum = v >= 240 ? v : v + c; // at most 239 + 15: fits a byte
        c = sum & 0x0F;
        return static_cast<std::uint8_t>(sum & 0xF0);
    };
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t *in = src + 4 * i;
        std::uint8_t *out = dst + 4 * i;
        out[kBlue] = step(in[kBlue], carry.blue);
        out[kGreen] = step(in[kGreen], carry.green);
        out[kRed] = step(in[kRed], carry.red);
    }
}

#if defined(__SSE2__)
// Four pixels at a time. Each pixel maps the carry entering it to
// (carry AND keep) + (v AND 0x0F) modulo 16, keep being 0 when v >= 240.
// Two such maps compose into one of the same form, so a two-step prefix
// over the group gives every pixel's map from the carry entering the group,
// and the serial chain shrinks to one map per four pixels. Byte arithmetic
// wraps modulo 256, which keeps every value right modulo 16.
std::size_t igsGroupsSse2(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels, IgsCarry &carry)
{
    const __m128i lowBits = _mm_set1_epi8(0x0F);
    const __m128i highBits = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i colourBytes = _mm_set1_epi32(static_cast<int>(pixelword::kColourBits));
    __m128i entering = _mm_set1_epi32(static_cast<int>(carry.blue | carry.green << 8 | carry.red << 16));
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * i));
        const __m128i reset = _mm_cmpeq_epi8(_mm_min_epu8(v, highBits), highBits);
        __m128i drop = reset; // all ones: the map forgets the carry entering it
        __m128i add = _mm_and_si128(v, lowBits);
        __m128i earlierAdd = _mm_slli_si128(add, 4), earlierDrop = _mm_slli_si128(drop, 4);
        add = _mm_add_epi8(_mm_andnot_si128(drop, earlierAdd), add);
        drop = _mm_or_si128(drop, earlierDrop);
        earlierAdd = _mm_slli_si128(add, 8), earlierDrop = _mm_slli_si128(drop, 8);
        add = _mm_add_epi8(_mm_andnot_si128(drop, earlierAdd), add);
        drop = _mm_or_si128(drop, earlierDrop);

        const __m128i leaving = _mm_add_epi8(_mm_andnot_si128(drop, entering), add);
        const __m128i left = _mm_and_si128(_mm_or_si128(_mm_slli_si128(leaving, 4), _mm_srli_si128(entering, 12)),
                                           lowBits);
        const __m128i sum = _mm_add_epi8(v, _mm_andnot_si128(reset, left)); // v <= 239 where left is added
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + 4 * i));
        const __m128i result = _mm_or_si128(_mm_and_si128(sum, _mm_and_si128(highBits, colourBytes)),
                                            _mm_andnot_si128(colourBytes, old));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 4 * i), result);
        entering = _mm_shuffle_epi32(leaving, 0xFF);
    }
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(entering));
    carry = {last & 0x0F, last >> 8 & 0x0F, last >> 16 & 0x0F};
    return i;
}
#endif

#if defined(PIXTAREL_POINT_X86_KERNELS)
// Eight pixels at a time, as above: the prefix runs within each half of the
// register, then the upper half composes with the lower half's last map.
__attribute__((target("avx2"))) std::size_t igsGroupsAvx2(const std::uint8_t *src, std::uint8_t *dst,
                                                          std::size_t pixels, IgsCarry &carry)
{
    const __m256i lowBits = _mm256_set1_epi8(0x0F);
    const __m256i highBits = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i colourBytes = _mm256_set1_epi32(static_cast<int>(pixelword::kColourBits));
    const __m256i lastPixel = _mm256_set1_epi32(7);
    __m256i entering = _mm256_set1_epi32(static_cast<int>(carry.blue | carry.green << 8 | carry.red << 16));
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 4 * i));
        const __m256i reset = _mm256_cmpeq_epi8(_mm256_min_epu8(v, highBits), highBits);
        __m256i drop = reset;
        __m256i add = _mm256_and_si256(v, lowBits);
        __m256i earlierAdd = _mm256_slli_si256(add, 4), earlierDrop = _mm256_slli_si256(drop, 4);
        add = _mm256_add_epi8(_mm256_andnot_si256(drop, earlierAdd), add);
        drop = _mm256_or_si256(drop, earlierDrop);
        earlierAdd = _mm256_slli_si256(add, 8), earlierDrop = _mm256_slli_si256(drop, 8);
        add = _mm256_add_epi8(_mm256_andnot_si256(drop, earlierAdd), add);
        drop = _mm256_or_si256(drop, earlierDrop);
        // Lower half's last map, broadcast into the upper half; identity below.
        earlierAdd = _mm256_permute2x128_si256(_mm256_shuffle_epi32(add, 0xFF), add, 0x08);
        earlierDrop = _mm256_permute2x128_si256(_mm256_shuffle_epi32(drop, 0xFF), drop, 0x08);
        add = _mm256_add_epi8(_mm256_andnot_si256(drop, earlierAdd), add);
        drop = _mm256_or_si256(drop, earlierDrop);

        const __m256i leaving = _mm256_add_epi8(_mm256_andnot_si256(drop, entering), add);
        // Shift the leaving carries up one pixel across the halves; the group's
        // entering carry fills pixel 0.
        const __m256i below = _mm256_permute2x128_si256(leaving, leaving, 0x08);
        const __m256i shifted = _mm256_blend_epi32(_mm256_alignr_epi8(leaving, below, 12), entering, 0x01);
        const __m256i left = _mm256_and_si256(shifted, lowBits);
        const __m256i sum = _mm256_add_epi8(v, _mm256_andnot_si256(reset, left));
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst + 4 * i));
        const __m256i result = _mm256_blendv_epi8(old, _mm256_and_si256(sum, highBits), colourBytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 4 * i), result);
        entering = _mm256_permutevar8x32_epi32(leaving, lastPixel);
    }
    const auto last = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(entering));
    carry = {last & 0x0F, last >> 8 & 0x0F, last >> 16 & 0x0F};
    return i;
}
#endif

#if defined(PIXTAREL_POINT_X86_KERNELS)
// Sixteen pixels at a time. Byte masks replace the drop vectors, a whole-
// register shift by pixels replaces the per-half shifts. (The zero-masked
// forms with a full mask compile to the plain instructions; GCC 12's
// unmasked forms pass an uninitialised placeholder, which draws a warning
// and measurably slower code.)
__attribute__((target("avx512f,avx512bw"))) std::size_t igsGroupsAvx512(const std::uint8_t *src,
                                                                        std::uint8_t *dst, std::size_t pixels,
                                                                        IgsCarry &carry)
{
    const __m512i lowBits = _mm512_set1_epi8(0x0F);
    const __m512i highBits = _mm512_set1_epi8(static_cast<char>(0xF0));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lastPixel = _mm512_set1_epi32(15);
    const __mmask64 colourBytes = 0x7777777777777777u;
    __m512i entering = _mm512_set1_epi32(static_cast<int>(carry.blue | carry.green << 8 | carry.red << 16));
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const __m512i v = _mm512_loadu_si512(src + 4 * i);
        const __mmask64 reset = _mm512_cmpge_epu8_mask(v, highBits);
        __mmask64 drop = reset;
        __m512i add = _mm512_and_si512(v, lowBits);
        // Where a map keeps its entering carry, it takes the earlier map's add.
        add = _mm512_mask_add_epi8(add, ~drop, add, _mm512_maskz_alignr_epi32(0xFFFF, add, zero, 15));
        drop |= drop << 4;
        add = _mm512_mask_add_epi8(add, ~drop, add, _mm512_maskz_alignr_epi32(0xFFFF, add, zero, 14));
        drop |= drop << 8;
        add = _mm512_mask_add_epi8(add, ~drop, add, _mm512_maskz_alignr_epi32(0xFFFF, add, zero, 12));
        drop |= drop << 16;
        add = _mm512_mask_add_epi8(add, ~drop, add, _mm512_maskz_alignr_epi32(0xFFFF, add, zero, 8));
        drop |= drop << 32;

        const __m512i leaving = _mm512_mask_add_epi8(add, ~drop, add, entering);
        const __m512i left = _mm512_and_si512(_mm512_maskz_alignr_epi32(0xFFFF, leaving, entering, 15), lowBits);
        const __m512i sum = _mm512_mask_add_epi8(v, ~reset, v, left);
        const __m512i old = _mm512_loadu_si512(dst + 4 * i);
        _mm512_storeu_si512(dst + 4 * i, _mm512_mask_blend_epi8(colourBytes, old, _mm512_and_si512(sum, highBits)));
        entering = _mm512_maskz_permutexvar_epi32(0xFFFF, lastPixel, leaving);
    }
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_maskz_extracti32x4_epi32(0xF, entering, 0)));
    carry = {last & 0x0F, last >> 8 & 0x0F, last >> 16 & 0x0F};
    return i;
}
#endif

using Groups = std::size_t (*)(const std::uint8_t *, std::uint8_t *, std::size_t, IgsCarry &);

// Whole groups by a vector kernel, then the rest pixel by pixel.
template <Groups groups>
void rowWith(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels)
{
    IgsCarry carry;
    const std::size_t done = groups(src, dst, pixels, carry);
    igsPixels(src + 4 * done, dst + 4 * done, pixels - done, carry);
}

void portableRow(const std::uint8_t *src, std::uint8_t *dst, std::size_t pixels)
{
    IgsCarry carry;
    igsPixels(src, dst, pixels, carry);
}

} // namespace

std::vector<Kernel> supportedKernels()
{
    std::vector<Kernel> kernels{{"portable", portableRow}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", rowWith<igsGroupsSse2>});
#endif
#if defined(PIXTAREL_POINT_X86_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back({"avx2", rowWith<igsGroupsAvx2>});
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        kernels.push_back({"avx512", rowWith<igsGroupsAvx512>});
#endif
    return kernels;
}

RowKernel fastestKernel()
{
    static const RowKernel fastest = supportedKernels().back().run;
    return fastest;
}

} // namespace pixtarel::igs
