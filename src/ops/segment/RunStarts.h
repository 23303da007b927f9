// Where runs of equal colour start along one row: bit x of the result is set
// when x is 0 or pixel x differs from pixel x - 1 in red, green or blue.
#pragma once

#include <cstdint>

namespace pixtarel::detail {

// Words of run-start bits needed for a row of `width` pixels.
constexpr int runStartWords(int width) { return (width + 63) / 64; }

// Fills runStartWords(width) words of `bits` for the `width` pixels of `row`;
// bits past the last pixel are 0. Picks the fastest variant the processor runs.
void findRunStarts(const std::uint8_t *row, int width, std::uint64_t *bits);

// The two variants, exposed so that tests can hold one against the other.
void findRunStartsPortable(const std::uint8_t *row, int width, std::uint64_t *bits);
bool findRunStartsVectorAvailable();
void findRunStartsVector(const std::uint8_t *row, int width, std::uint64_t *bits);

} // namespace pixtarel::detail
