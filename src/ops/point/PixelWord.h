// A pixel read and written as one 32-bit word: blue in bits 0-7, green 8-15,
// red 16-23 and the fourth byte in 24-31. Point operations work on whole
// words so that their loops vectorize.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pixtarel::detail {

static_assert(std::endian::native == std::endian::little,
              "pixel words assume byte 0 (blue) is the low byte");

// Pixels per progress step of a point operation: a pixel costs well under a
// nanosecond, so a step this long keeps counting it out of the timings.
inline constexpr std::int64_t kPointStepPixels = std::int64_t{1} << 16;

inline constexpr std::uint32_t kColourBits = 0x00FFFFFFu;
inline constexpr std::uint32_t kFourthBits = 0xFF000000u;

inline std::uint32_t loadPixel(const std::uint8_t *pixel)
{
    std::uint32_t word;
    std::memcpy(&word, pixel, sizeof word);
    return word;
}

inline void storePixel(std::uint8_t *pixel, std::uint32_t word)
{
    std::memcpy(pixel, &word, sizeof word);
}

} // namespace pixtarel::detail
