#include "ops/segment/LabelRegions.h"

#include "ops/segment/RowMarks.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace pixtarel {

namespace {

// The scan works on runs: a pixel equal in colour to its left neighbour always
// takes that neighbour's label, so every horizontal run of one colour carries
// one provisional label. A run starts with the label of the pixel above its
// first pixel when that has the run's colour, else with a new one. Further on
// in the run, wherever a run of the row above begins with the same colour,
// the two labels name one region and are united.

std::int32_t findRoot(std::int32_t *parent, std::int32_t label)
{
    while (parent[label] != label) {
        parent[label] = parent[parent[label]]; // path halving keeps parent <= label
        label = parent[label];
    }
    return label;
}

// The root of a set is always its smallest label, so a region ends up named
// after the first label it was given.
void unite(std::int32_t *parent, std::int32_t a, std::int32_t b)
{
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

// Writes labels[r] over the pixels of run r of one row, runs given by their start bits.
void fillRuns(const std::uint64_t *starts, int width, const std::int32_t *labels, std::int32_t *out)
{
    const std::int32_t *label = labels - 1; // pixel 0 always starts run 0
    for (int base = 0; base < width; base += 64) {
        const std::uint64_t bits = starts[base / 64];
        const int count = std::min(64, width - base);
        if (bits == 0) {
            std::fill_n(out + base, count, *label);
        } else {
            for (int i = 0; i < count; ++i) {
                label += (bits >> i) & 1;
                out[base + i] = *label;
            }
        }
    }
}

struct Scratch {
    std::uint64_t *runStarts; // all rows
    std::uint64_t *sameAbove; // one row
    std::int32_t *rowRunLabels;
    std::int32_t *parent;
};

// Gives every pixel its provisional label and unites the labels that meet;
// returns how many labels were handed out.
std::int32_t scanRows(const PixelRows &org, const Scratch &s, std::int32_t *out)
{
    const int width = org.width();
    const int height = org.height();
    const int words = detail::rowMarkWords(width);
    std::int32_t *parent = s.parent;
    std::int32_t next = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *upper = y > 0 ? org[y - 1] : nullptr;
        std::uint64_t *starts = s.runStarts + static_cast<std::size_t>(y) * static_cast<std::size_t>(words);
        detail::markRow(org[y], upper, width, starts, s.sameAbove);
        std::int32_t *row = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::int32_t *runLabel = s.rowRunLabels;
        if (!upper) {
            for (int w = 0; w < words; ++w) {
                for (std::uint64_t bits = starts[w]; bits != 0; bits &= bits - 1) {
                    parent[next] = next;
                    *runLabel++ = next++;
                }
            }
            fillRuns(starts, width, s.rowRunLabels, row);
            continue;
        }
        const std::int32_t *above = row - width;
        for (int w = 0; w < words; ++w) {
            const std::uint64_t same = s.sameAbove[w];
            for (std::uint64_t bits = starts[w]; bits != 0; bits &= bits - 1) {
                const int bit = std::countr_zero(bits);
                const bool inherits = (same >> bit) & 1;
                const std::int32_t fromAbove = above[w * 64 + bit];
                parent[next] = next; // harmless when the run inherits: the slot is still free
                *runLabel++ = inherits ? fromAbove : next;
                next += !inherits;
            }
        }
        fillRuns(starts, width, s.rowRunLabels, row);

        const std::uint64_t *upperStarts = starts - words;
        for (int w = 0; w < words; ++w) {
            // Inside a run of ours, a run above of our colour begins.
            std::uint64_t meets = ~starts[w] & s.sameAbove[w] & upperStarts[w];
            for (; meets != 0; meets &= meets - 1) {
                const int x = w * 64 + std::countr_zero(meets);
                unite(parent, row[x], above[x]);
            }
        }
    }
    return next;
}

// Points every label straight at the smallest label of its region; returns
// the number of regions. A label's parent is smaller than the label itself,
// so in increasing order each parent is already final when it is read.
std::int32_t resolveLabels(std::int32_t *parent, std::int32_t labelCount)
{
    std::int32_t regions = 0;
    for (std::int32_t label = 0; label < labelCount; ++label) {
        const std::int32_t up = parent[label];
        if (up == label)
            ++regions;
        else
            parent[label] = parent[up];
    }
    return regions;
}

// Replaces each provisional label by its final one. Within a word without a
// run start every pixel continues the run before it, so one value fills it.
void relabel(int width, int height, const std::uint64_t *runStarts, const std::int32_t *parent,
             std::int32_t *out)
{
    std::int32_t current = 0;
    for (int y = 0; y < height; ++y) {
        for (int base = 0; base < width; base += 64) {
            const std::uint64_t bits = *runStarts++;
            const int count = std::min(64, width - base);
            if (bits == 0) {
                std::fill_n(out, count, current);
            } else {
                for (int i = 0; i < count; ++i)
                    out[i] = parent[out[i]];
                current = out[count - 1];
            }
            out += count;
        }
    }
}

} // namespace

void labelRegions(const PixelRows &org, LabelResult &result, LabelScratch &scratch)
{
    const int width = org.width();
    const int height = org.height();
    result.width = width;
    result.height = height;
    result.LabelCount = 0;
    result.MergedCount = 0;
    if (width == 0 || height == 0) {
        result.labels.clear();
        return;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        result.labels.resize(pixels);
        const std::size_t words = static_cast<std::size_t>(detail::rowMarkWords(width));
        scratch.runStarts.resize(words * static_cast<std::size_t>(height));
        scratch.sameAbove.resize(words);
        scratch.rowRunLabels.resize(static_cast<std::size_t>(width));
        // Room for a label per pixel; pages the scan never reaches are never touched.
        if (scratch.parent.size() < pixels) {
            scratch.parent = LabelCells();
            scratch.parent.resize(pixels);
        }
        const Scratch s{scratch.runStarts.data(), scratch.sameAbove.data(), scratch.rowRunLabels.data(),
                        scratch.parent.data()};
        const std::int32_t labelCount = scanRows(org, s, result.labels.data());
        const std::int32_t regions = resolveLabels(s.parent, labelCount);
        relabel(width, height, s.runStarts, s.parent, result.labels.data());
        result.LabelCount = labelCount;
        result.MergedCount = labelCount - regions;
    } catch (const std::bad_alloc &) {
        throw std::runtime_error("Not enough memory to label a picture of " + std::to_string(width) + " x "
                                 + std::to_string(height) + " pixels");
    }
}

LabelResult labelRegions(const PixelRows &org)
{
    LabelResult result;
    LabelScratch scratch;
    labelRegions(org, result, scratch);
    return result;
}

} // namespace pixtarel
