#include "ops/segment/RowMarks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXTAREL_ROWMARKS_X86 1
#endif

namespace pixtarel::detail {

namespace {

std::uint32_t colourAt(const std::uint8_t *row, int x)
{
    const std::uint8_t *p = row + 4 * x;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// Marks pixels first .. width - 1 (fewer than 64) of the word that starts at
// pixel `base`, adding to what the word already holds.
void markTail(const std::uint8_t *row, const std::uint8_t *upper, int base, int first, int width,
              std::uint64_t &starts, std::uint64_t *sameAbove)
{
    for (int x = first; x < width; ++x) {
        const std::uint32_t colour = colourAt(row, x);
        const int bit = x - base;
        starts |= std::uint64_t{x == 0 || colour != colourAt(row, x - 1)} << bit;
        if (upper)
            *sameAbove |= std::uint64_t{colour == colourAt(upper, x)} << bit;
    }
}

} // namespace

void markRowPortable(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
                     std::uint64_t *sameAbove)
{
    for (int base = 0; base < width; base += 64) {
        const int end = width - base < 64 ? width : base + 64;
        std::uint64_t word = 0;
        std::uint64_t above = 0;
        markTail(row, upper, base, base, end, word, &above);
        starts[base / 64] = word;
        if (upper)
            sameAbove[base / 64] = above;
    }
}

#ifdef PIXTAREL_ROWMARKS_X86

bool markRowVectorAvailable() { return __builtin_cpu_supports("avx2"); }

namespace {

__attribute__((target("avx2"))) inline unsigned equalMask(__m256i a, __m256i b)
{
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i same = _mm256_cmpeq_epi32(_mm256_and_si256(a, rgb), _mm256_and_si256(b, rgb));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
}

__attribute__((target("avx2"))) inline __m256i load8(const std::uint8_t *row, int x)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + 4 * x));
}

// Eight bits of each mask for pixels x .. x + 7, placed at bit `shift`.
__attribute__((target("avx2"))) inline void markEight(const std::uint8_t *row, const std::uint8_t *upper, int x,
                                                       int shift, std::uint64_t &starts, std::uint64_t &above)
{
    const __m256i here = load8(row, x);
    // Pixel 0 has nothing before it: compare it with itself, then set its bit.
    const __m256i before = x > 0 ? load8(row, x - 1)
                                 : _mm256_permutevar8x32_epi32(here, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    starts |= std::uint64_t{(~equalMask(here, before) & 0xFFu) | (x == 0)} << shift;
    if (upper)
        above |= std::uint64_t{equalMask(here, load8(upper, x))} << shift;
}

} // namespace

__attribute__((target("avx2"))) void markRowVector(const std::uint8_t *row, const std::uint8_t *upper, int width,
                                                    std::uint64_t *starts, std::uint64_t *sameAbove)
{
    for (int base = 0; base < width; base += 64) {
        const int end = width - base < 64 ? width : base + 64;
        std::uint64_t word = 0;
        std::uint64_t above = 0;
        int x = base;
        for (; x + 8 <= end; x += 8)
            markEight(row, upper, x, x - base, word, above);
        markTail(row, upper, base, x, end, word, &above);
        starts[base / 64] = word;
        if (upper)
            sameAbove[base / 64] = above;
    }
}

#else

bool markRowVectorAvailable() { return false; }

void markRowVector(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
                   std::uint64_t *sameAbove)
{
    markRowPortable(row, upper, width, starts, sameAbove);
}

#endif

void markRow(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
             std::uint64_t *sameAbove)
{
    static const bool vector = markRowVectorAvailable();
    if (vector)
        markRowVector(row, upper, width, starts, sameAbove);
    else
        markRowPortable(row, upper, width, starts, sameAbove);
}

} // namespace pixtarel::detail
