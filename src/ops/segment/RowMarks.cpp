/*
 * Works out a row's marks and its touching label pairs one cell at a time, straight from their
 * definitions. The two functions share no state and write only to tables the caller provides.
 */
#include "ops/segment/RowMarks.h"

#include <algorithm>

namespace pixtarel::detail {

namespace {

std::uint32_t colourAt(const std::uint8_t *row, int x)
{
    const std::uint8_t *p = row + 4 * x;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

} // namespace

void markRowPlain(const std::uint8_t *row, const std::uint8_t *upper, int width, std::uint64_t *starts,
                  std::uint64_t *sameAbove)
{
    // Cleared first because the loop below only sets bits; this also leaves those past the last
    // pixel 0.
    for (int w = 0; w < rowMarkWords(width); ++w) {
        starts[w] = 0;
        if (upper)
            sameAbove[w] = 0;
    }
    for (int x = 0; x < width; ++x) {
        const std::uint32_t colour = colourAt(row, x);
        // Pixel 70 is bit 6 of word 1.
        const std::uint64_t bit = std::uint64_t{1} << (x % 64);
        if (x == 0 || colour != colourAt(row, x - 1))
            starts[x / 64] |= bit;
        if (upper && colour == colourAt(upper, x))
            sameAbove[x / 64] |= bit;
    }
}

int rowPairsPlain(const std::int32_t *labels, const std::int32_t *upper, int width, std::int32_t least,
                  std::int32_t *larger, std::int32_t *smaller)
{
    int count = 0;
    const auto add = [&](std::int32_t a, std::int32_t b) {
        if (a != b && std::max(a, b) >= least) {
            larger[count] = std::max(a, b);
            smaller[count] = std::min(a, b);
            ++count;
        }
    };
    for (int x = 1; x < width; ++x)
        if (!upper || upper[x] != labels[x] || upper[x - 1] != labels[x - 1])
            add(labels[x], labels[x - 1]);
    if (upper)
        for (int x = 0; x < width; ++x) {
            // With labels 0 0 under 2 2, x = 0 gives the pair and x = 1, where neither row
            // changes, would only repeat it.
            const bool changes = x == 0 || labels[x] != labels[x - 1] || upper[x] != upper[x - 1];
            const bool leftPair = x > 0 && (upper[x] == labels[x - 1] || labels[x] == upper[x - 1]);
            // When upper[x] equals labels[x + 1], the left pair of x + 1 holds the same two
            // labels, and it is not skipped above, because labels[x] differs from upper[x]
            // whenever there is a pair to lose.
            const bool rightPair = x + 1 < width && (upper[x] == labels[x + 1] || labels[x] == upper[x + 1]);
            if (changes && !leftPair && !rightPair)
                add(labels[x], upper[x]);
        }
    return count;
}

} // namespace pixtarel::detail
