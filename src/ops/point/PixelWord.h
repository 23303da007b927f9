// A pixel read and written as one 32-bit word: blue in bits 0-7, green 8-15,
// red 16-23 and the fourth byte in 24-31. Point operations work on whole
// words so that their loops vectorize.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pixtarel::pixelword {

static_assert(std::endian::native == std::endian::little,
              "pixel words assume byte 0 (blue) is the low byte");

inline constexpr std::uint32_t kColourBits = 0x00FFFFFFu;
inline constexpr std::uint32_t kFourthBits = 0xFF000000u;

inline std::uint32_t load(const std::uint8_t *pixel)
{
    std::uint32_t word;
    std::memcpy(&word, pixel, sizeof word);
    return word;
}

inline void store(std::uint8_t *pixel, std::uint32_t word)
{
    std::memcpy(pixel, &word, sizeof word);
}

} // namespace pixtarel::pixelword

// Hot loops get an AVX2 clone chosen at load time, and hand-written kernels
// for AVX2 and AVX-512 are chosen at run time; the default code runs on any
// x86-64 machine. Defining PIXTAREL_POINT_BASELINE builds that code alone,
// to test it on a machine that would pick the wider clones.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(PIXTAREL_POINT_BASELINE)
#define PIXTAREL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define PIXTAREL_POINT_X86_KERNELS 1
#else
#define PIXTAREL_VECTOR_CLONES
#endif
