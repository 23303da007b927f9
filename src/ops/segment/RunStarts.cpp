/*
 * Turns one row of four-byte pixels into run-start bits, 64 pixels to a word with the lowest bit
 * for the leftmost. findRunStarts() sends the row to a portable loop or to an AVX2 one that
 * compares eight pixels at a time and leaves the remainder to tailBits(). Both fill the same words
 * with the same layout, so a change to one has to be matched in the other.
 */
#include "RunStarts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXTAREL_RUNSTARTS_X86 1
#endif

namespace pixtarel::detail {

namespace {

// The fourth byte is left out, so pixels that differ only there belong to one run.
std::uint32_t colourAt(const std::uint8_t *row, int x)
{
    const std::uint8_t *p = row + 4 * x;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// Bits for pixels first .. width - 1 (first > 0, fewer than 64 of them),
// placed from bit `shift` upwards.
std::uint64_t tailBits(const std::uint8_t *row, int first, int width, int shift)
{
    std::uint64_t word = 0;
    std::uint32_t previous = colourAt(row, first - 1);
    for (int x = first; x < width; ++x) {
        const std::uint32_t colour = colourAt(row, x);
        word |= std::uint64_t{colour != previous} << (shift + x - first);
        previous = colour;
    }
    return word;
}

} // namespace

void findRunStartsPortable(const std::uint8_t *row, int width, std::uint64_t *bits)
{
    // An empty row has no words, so neither pixel 0 nor bits[0] may be touched.
    if (width <= 0)
        return;
    // Carried across words, so pixel 64 is compared with pixel 63. Pixel 0 meets itself and gives
    // 0, which is why its bit is set at the end.
    std::uint32_t previous = colourAt(row, 0);
    for (int base = 0; base < width; base += 64) {
        const int count = width - base < 64 ? width - base : 64;
        std::uint64_t word = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t colour = colourAt(row, base + i);
            word |= std::uint64_t{colour != previous} << i;
            previous = colour;
        }
        bits[base / 64] = word;
    }
    bits[0] |= 1;
}

#ifdef PIXTAREL_RUNSTARTS_X86

bool findRunStartsVectorAvailable() { return __builtin_cpu_supports("avx2"); }

namespace {

// Eight start bits for pixels x .. x + 7, comparing each with the one before.
__attribute__((target("avx2"))) inline std::uint64_t eightBits(const std::uint8_t *row, int x)
{
    // Clears the fourth byte of both sides, to match colourAt().
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + 4 * x));
    // Pixel 0 has nothing before it: compare it with itself and set its bit below.
    const __m256i before = x > 0
        ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + 4 * x - 4))
        : _mm256_permutevar8x32_epi32(here, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    const __m256i same = _mm256_cmpeq_epi32(_mm256_and_si256(here, rgb), _mm256_and_si256(before, rgb));
    // One bit per pixel, set where the colours are equal; inverting gives the starts, and the mask
    // drops the 24 upper bits that inverting sets.
    const unsigned sameMask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
    return ~sameMask & 0xFFu;
}

} // namespace

__attribute__((target("avx2"))) void findRunStartsVector(const std::uint8_t *row, int width,
                                                          std::uint64_t *bits)
{
    if (width <= 0)
        return;
    int base = 0;
    for (; base + 64 <= width; base += 64) {
        std::uint64_t word = 0;
        for (int k = 0; k < 8; ++k)
            word |= eightBits(row, base + 8 * k) << (8 * k);
        bits[base / 64] = word;
    }
    if (base < width) {
        std::uint64_t word = 0;
        // With width 77, base is 64: one group covers pixels 64 to 71, and tailBits() places 72 to
        // 76 from bit 8.
        int x = base;
        for (; x + 8 <= width; x += 8)
            word |= eightBits(row, x) << (x - base);
        // x is still 0 when the row has fewer than 8 pixels. tailBits() reads the pixel before its
        // first, so it must then begin at pixel 1.
        if (x < width)
            word |= x == 0 ? 1 | tailBits(row, 1, width, 1) : tailBits(row, x, width, x - base);
        bits[base / 64] = word;
    }
    bits[0] |= 1;
}

#else

bool findRunStartsVectorAvailable() { return false; }

void findRunStartsVector(const std::uint8_t *row, int width, std::uint64_t *bits)
{
    findRunStartsPortable(row, width, bits);
}

#endif

void findRunStarts(const std::uint8_t *row, int width, std::uint64_t *bits)
{
    // The processor is asked once, on the first call.
    static const bool vector = findRunStartsVectorAvailable();
    if (vector)
        findRunStartsVector(row, width, bits);
    else
        findRunStartsPortable(row, width, bits);
}

} // namespace pixtarel::detail
