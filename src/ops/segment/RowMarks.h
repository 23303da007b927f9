// Bit masks of one row of pixels, 64 pixels to a word, comparing red, green
// and blue only: where runs of one colour start, and which pixels have the
// colour of the pixel above them.
#pragma once

#include <cstdint>

namespace pixtarel::detail {

// Words of bits needed for a row of `width` pixels.
constexpr int rowMarkWords(int width) { return (width + 63) / 64; }

// The definition, pixel by pixel: fills rowMarkWords(width) words of
// `starts`, bit x set when x is 0 or pixel x differs from pixel x - 1. When
// `upper` (the row above) is given, fills as many words of `sameAbove`, bit x
// set when pixel x equals pixel x of `upper`. Bits past the last pixel are 0.
void markRowPlain(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
                  std::uint64_t *sameAbove);

// The same marks, many pixels at a time.
void markRow(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
             std::uint64_t *sameAbove);

// The starts of runs of equal labels in a row of a label table, as markRow
// marks runs of one colour.
void markLabelRuns(const std::int32_t *labels, int width, std::uint64_t *starts);
// And, as markRow, which cells equal the cell above them in `upper`.
void markLabelRuns(const std::int32_t *labels, const std::int32_t *upper, int width, std::uint64_t *starts,
                   std::uint64_t *sameAbove);

// The pairs of different labels that touch in a row of a label table, each
// written as its larger label to `larger` and its smaller to `smaller`, and
// only when the larger is at least `least`: first the left neighbours'
// pairs from left to right, then the upper ones' (with `upper`, the row
// above). A pair is left out where the same pair is sure to be found
// elsewhere in this row or above it, which on busy pictures is most of them:
// cell x and its left neighbour when both continue the labels above them;
// x and the cell above it where neither row changes label at x (the pair of
// x - 1 again), where the upper cell's label is that of x's left or right
// neighbour (the left pair of x or of x + 1 in this row), or where x's label
// is that of the upper cell's left or right neighbour (the left pair of x or
// of x + 1 in the row above). Returns how many were written:
// at most 2 * width, and both tables need room for rowPairRoom(width).
int rowPairsPlain(const std::int32_t *labels, const std::int32_t *upper, int width, std::int32_t least,
                  std::int32_t *larger, std::int32_t *smaller);
// The same pairs in the same order, many cells at a time.
int rowPairs(const std::int32_t *labels, const std::int32_t *upper, int width, std::int32_t least,
             std::int32_t *larger, std::int32_t *smaller);
// Room for a row's pairs: a vector may be stored whole past the last pair.
constexpr int rowPairRoom(int width) { return 2 * width + 64; }

} // namespace pixtarel::detail
