#include "LabelRegions.h"

#include "RunStarts.h"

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
// first pixel when that has the run's colour, else with a new one; every later
// run above it of the same colour names the same region and is united with it.

std::uint32_t colourAt(const std::uint8_t *row, int x)
{
    const std::uint8_t *p = row + 4 * x;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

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

template <class Cells>
void ensureSize(Cells &cells, std::size_t needed)
{
    if (cells.size() < needed)
        cells.resize(std::max(needed, cells.size() * 2));
}

// Writes the x of each run start of one row, then `width` as the end of the last run.
int decodeStarts(const std::uint64_t *bits, int width, std::int32_t *starts)
{
    int count = 0;
    for (int w = 0; w < detail::runStartWords(width); ++w) {
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            starts[count++] = w * 64 + std::countr_zero(word);
    }
    starts[count] = width;
    return count;
}

struct Scan {
    std::int32_t labelCount = 0;
    std::size_t runCount = 0;
};

// Gives each run its provisional label and unites the labels that meet.
Scan scanRuns(const PixelRows &org, std::vector<std::uint64_t> &runStarts, LabelCells &runLabels,
              LabelCells &parent, LabelCells &upperStarts, LabelCells &rowStarts)
{
    const int width = org.width();
    const int height = org.height();
    const std::size_t words = static_cast<std::size_t>(detail::runStartWords(width));
    Scan scan;
    std::size_t upperBase = 0; // index in runLabels of the first run of the row above
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = org[y];
        std::uint64_t *bits = runStarts.data() + static_cast<std::size_t>(y) * words;
        detail::findRunStarts(row, width, bits);
        const int runs = decodeStarts(bits, width, rowStarts.data());
        ensureSize(runLabels, scan.runCount + static_cast<std::size_t>(runs));
        ensureSize(parent, static_cast<std::size_t>(scan.labelCount) + static_cast<std::size_t>(runs));

        std::int32_t *labels = runLabels.data() + scan.runCount;
        std::int32_t *roots = parent.data();
        const std::int32_t *starts = rowStarts.data();
        std::int32_t next = scan.labelCount;
        if (y == 0) {
            for (int r = 0; r < runs; ++r) {
                roots[next] = next;
                labels[r] = next++;
            }
        } else {
            const std::uint8_t *upper = org[y - 1];
            const std::int32_t *above = upperStarts.data();
            const std::int32_t *aboveLabels = runLabels.data() + upperBase;
            int j = 0; // the run above the current run's first pixel
            for (int r = 0; r < runs; ++r) {
                const int begin = starts[r];
                const int end = starts[r + 1];
                const std::uint32_t colour = colourAt(row, begin);
                while (above[j + 1] <= begin)
                    ++j;
                std::int32_t label;
                if (colourAt(upper, begin) == colour) {
                    label = aboveLabels[j];
                } else {
                    roots[next] = next;
                    label = next++;
                }
                int k = j + 1;
                for (; above[k] < end; ++k) {
                    if (colourAt(upper, above[k]) == colour)
                        unite(roots, label, aboveLabels[k]);
                }
                j = k - 1;
                labels[r] = label;
            }
        }
        upperBase = scan.runCount;
        scan.runCount += static_cast<std::size_t>(runs);
        scan.labelCount = next;
        upperStarts.swap(rowStarts);
    }
    return scan;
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

// Writes each run's final label over its pixels, walking the run-start bits.
void fillLabels(int width, int height, const std::uint64_t *runStarts, const std::int32_t *runLabels,
                std::int32_t *out)
{
    const int words = detail::runStartWords(width);
    const std::int32_t *label = runLabels - 1; // the first pixel of the picture starts run 0
    for (int y = 0; y < height; ++y) {
        for (int w = 0; w < words; ++w) {
            const std::uint64_t bits = *runStarts++;
            const int count = std::min(64, width - w * 64);
            if (bits == 0) {
                std::fill_n(out, count, *label);
            } else {
                for (int i = 0; i < count; ++i) {
                    label += (bits >> i) & 1;
                    out[i] = *label;
                }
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
        scratch.runStarts.resize(static_cast<std::size_t>(detail::runStartWords(width))
                                 * static_cast<std::size_t>(height));
        scratch.upperStarts.resize(static_cast<std::size_t>(width) + 1);
        scratch.rowStarts.resize(static_cast<std::size_t>(width) + 1);
        const std::size_t guess = std::min(pixels, std::size_t{1} << 16);
        ensureSize(scratch.runLabels, guess);
        ensureSize(scratch.parent, guess);

        const Scan scan = scanRuns(org, scratch.runStarts, scratch.runLabels, scratch.parent,
                                   scratch.upperStarts, scratch.rowStarts);
        std::int32_t *parent = scratch.parent.data();
        const std::int32_t regions = resolveLabels(parent, scan.labelCount);
        std::int32_t *runLabels = scratch.runLabels.data();
        for (std::size_t r = 0; r < scan.runCount; ++r)
            runLabels[r] = parent[runLabels[r]];
        fillLabels(width, height, scratch.runStarts.data(), runLabels, result.labels.data());
        result.LabelCount = scan.labelCount;
        result.MergedCount = scan.labelCount - regions;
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
