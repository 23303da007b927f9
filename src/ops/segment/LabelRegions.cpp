#include "ops/segment/LabelRegions.h"

#include "core/Rows.h"
#include "ops/segment/LabelColours.h"
#include "ops/segment/RowMarks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pixtarel {

namespace {

// Offsets of the earlier neighbours a pixel may take its label from, in the
// order it asks them.
using Neighbours = std::span<const std::array<int, 2>>;
constexpr std::array<int, 2> kFourEarlier[] = {{-1, 0}, {0, -1}};           // left, upper
constexpr std::array<int, 2> kEightEarlier[] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}}; // and the upper corners

// The definition's scan in reading order: each pixel takes the provisional
// label of the first of `earlier` of its colour, else a new one (0, 1, 2,
// ...); met(label, other) hears of each further neighbour of its colour.
// Returns a result of org's size, LabelCount set, labels holding the
// provisional labels.
template <class Met>
LabelResult provisionalLabels(const PixelRows &org, Neighbours earlier, Met met)
{
    const int width = org.width(), height = org.height();
    LabelResult result;
    result.width = width;
    result.height = height;
    result.labels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::int32_t label = -1;
            for (const auto [dx, dy] : earlier) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || !sameColour(org, x, y, nx, ny))
                    continue;
                const std::int32_t other = result.at(nx, ny);
                if (label < 0)
                    label = other;
                else
                    met(label, other);
            }
            result.labels[static_cast<std::size_t>(y) * width + x] = label < 0 ? result.LabelCount++ : label;
        }
    return result;
}

} // namespace

LabelResult labelRegionsPlain(const PixelRows &org)
{
    // The regions are flooded below; the labels that meet need not be heard.
    LabelResult result = provisionalLabels(org, kFourEarlier, [](std::int32_t, std::int32_t) {});
    const int width = result.width, height = result.height;
    const std::size_t pixels = result.labels.size();
    const LabelCells provisional = std::move(result.labels);

    // Each region flooded from its first pixel in reading order; -1 marks a
    // pixel not reached yet.
    result.labels.assign(pixels, -1);
    std::int32_t regions = 0;
    std::vector<std::size_t> region, pending;
    for (std::size_t seed = 0; seed < pixels; ++seed) {
        if (result.labels[seed] != -1)
            continue;
        ++regions;
        region.clear();
        pending.assign(1, seed);
        result.labels[seed] = 0;
        std::int32_t smallest = provisional[seed];
        while (!pending.empty()) {
            const std::size_t at = pending.back();
            pending.pop_back();
            region.push_back(at);
            smallest = std::min(smallest, provisional[at]);
            const int x = static_cast<int>(at % width);
            const int y = static_cast<int>(at / width);
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int n = 0; n < 4; ++n) {
                if (nx[n] < 0 || nx[n] >= width || ny[n] < 0 || ny[n] >= height)
                    continue;
                const std::size_t next = static_cast<std::size_t>(ny[n]) * width + nx[n];
                if (result.labels[next] == -1 && sameColour(org, x, y, nx[n], ny[n])) {
                    result.labels[next] = 0;
                    pending.push_back(next);
                }
            }
        }
        for (std::size_t at : region)
            result.labels[at] = smallest;
    }
    result.MergedCount = result.LabelCount - regions;
    return result;
}

namespace {

// The scan works on runs: a pixel equal in colour to its left neighbour always
// takes that neighbour's label, so every horizontal run of one colour carries
// one provisional label. A run starts with the label of the pixel above its
// first pixel when that has the run's colour, else with a new one. Further on
// in the run, wherever a run of the row above begins with the same colour,
// the two labels name one region and are united.
//
// The label table is the only table. While scanning, a provisional label is
// held as the index of the pixel that was handed it (labels and those pixels
// come in the same order), and that pixel's cell, marked with kHanded, holds
// the label's union-find parent. Every other cell holds the index of an
// earlier pixel of its region.

using Cell = std::int32_t;

// Pixel indices stay below kMaxImagePixels, which leaves a bit free.
constexpr Cell kHanded = Cell{1} << 30;
constexpr Cell kIndex = kHanded - 1;
static_assert(kMaxImagePixels <= kHanded);

// The root of the set holding index `label`, the cell of a handed-out label.
Cell findRoot(Cell *cells, Cell label)
{
    for (;;) {
        const Cell parent = cells[label] & kIndex;
        if (parent == label)
            return label;
        cells[label] = cells[parent]; // path halving keeps parent <= label
        label = cells[label] & kIndex;
    }
}

// The root of a set is always its smallest index, so a region ends up named
// after the first label it was given.
void unite(Cell *cells, Cell a, Cell b)
{
    a = findRoot(cells, a);
    b = findRoot(cells, b);
    if (a < b)
        cells[b] = a | kHanded;
    else if (b < a)
        cells[a] = b | kHanded;
}

// Writes labels[r] over the pixels of run r of one row, runs given by their start bits.
void fillRuns(const std::uint64_t *starts, int width, const Cell *labels, Cell *out)
{
    const Cell *label = labels - 1; // pixel 0 always starts run 0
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
    std::uint64_t *starts;      // this row's
    std::uint64_t *upperStarts; // the row above's
    std::uint64_t *sameAbove;
    Cell *rowRunLabels;
    // For 8-neighbours: which pixels have the colour of the pixel above left
    // or above right, and room for marks not needed.
    std::uint64_t *sameUpperLeft = nullptr;
    std::uint64_t *sameUpperRight = nullptr;
    std::uint64_t *unused = nullptr;
};

// Rows per progress step of the scan and of the renumbering: a few
// nanoseconds a pixel.
constexpr std::int64_t kLabelStepPixels = std::int64_t{1} << 14;

// The marks of the diagonal neighbours, made by comparing the row with the
// row above shifted by a pixel.
void markCorners(const std::uint8_t *row, const std::uint8_t *upper, int width, Scratch s)
{
    const int words = detail::rowMarkWords(width);
    std::fill_n(s.sameUpperLeft, words, 0);
    std::fill_n(s.sameUpperRight, words, 0);
    if (width < 2)
        return;
    // Bit x: pixel x + 1 against pixel x above; moved up a bit below.
    detail::markRow(row + kBytesPerPixel, upper, width - 1, s.unused, s.sameUpperLeft);
    for (int w = words - 1; w >= 0; --w)
        s.sameUpperLeft[w] = s.sameUpperLeft[w] << 1 | (w > 0 ? s.sameUpperLeft[w - 1] >> 63 : 0);
    detail::markRow(row, upper + kBytesPerPixel, width - 1, s.unused, s.sameUpperRight);
}

// Gives every pixel its provisional label and unites the labels that meet:
// left and upper neighbours, and with Corners the upper diagonal ones too.
// Then a run's first pixel takes the label of the first of upper left, upper
// and upper right of its colour, and a run is also united with a run above
// whose first pixel is at its upper right.
template <bool Corners>
void scanRows(const PixelRows &org, Scratch s, Cell *cells, Progress *progress)
{
    const int width = org.width();
    const int words = detail::rowMarkWords(width);
    const int step = rowsPerStep(width, kLabelStepPixels);
    stepRows(progress, 0, org.height(), step, [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            std::swap(s.starts, s.upperStarts);
            const std::uint8_t *upper = y > 0 ? org[y - 1] : nullptr;
            detail::markRow(org[y], upper, width, s.starts, s.sameAbove);
            if (Corners && upper)
                markCorners(org[y], upper, width, s);
            const Cell first = static_cast<Cell>(static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
            Cell *row = cells + first;
            const Cell *above = upper ? row - width : nullptr;
            Cell *runLabel = s.rowRunLabels;
            for (int w = 0; w < words; ++w) {
                std::uint64_t bits = s.starts[w];
                if (!upper) {
                    for (; bits != 0; bits &= bits - 1)
                        *runLabel++ = first + w * 64 + std::countr_zero(bits);
                    continue;
                }
                const std::uint64_t same = s.sameAbove[w];
                for (; bits != 0; bits &= bits - 1) {
                    const int x = w * 64 + std::countr_zero(bits);
                    bool inherits = (same >> (x % 64)) & 1;
                    int from = x;
                    if constexpr (Corners) {
                        const bool left = (s.sameUpperLeft[w] >> (x % 64)) & 1;
                        const bool right = (s.sameUpperRight[w] >> (x % 64)) & 1;
                        from = left ? x - 1 : inherits ? x : right ? x + 1 : x;
                        inherits = inherits || left || right;
                    }
                    const Cell fromAbove = above[from] & kIndex; // read either way: a select, not a branch
                    *runLabel++ = inherits ? fromAbove : first + x;
                }
            }
            fillRuns(s.starts, width, s.rowRunLabels, row);
            for (int w = 0; w < words; ++w) {
                std::uint64_t same = upper ? s.sameAbove[w] : 0;
                if (Corners && upper)
                    same |= s.sameUpperLeft[w] | s.sameUpperRight[w];
                for (std::uint64_t handed = s.starts[w] & ~same; handed != 0; handed &= handed - 1)
                    row[w * 64 + std::countr_zero(handed)] |= kHanded;
            }
            if (!upper)
                continue;
            for (int w = 0; w < words; ++w) {
                // Inside a run of ours, a run above of our colour begins.
                std::uint64_t meets = ~s.starts[w] & s.sameAbove[w] & s.upperStarts[w];
                for (; meets != 0; meets &= meets - 1) {
                    const int x = w * 64 + std::countr_zero(meets);
                    const Cell here = row[x];
                    const Cell there = above[x] & kIndex;
                    if (here != there) // often one label already
                        unite(cells, here, there);
                }
                if constexpr (Corners) {
                    // A run above of our colour begins at our upper right.
                    const std::uint64_t nextStarts =
                        s.upperStarts[w] >> 1 | (w + 1 < words ? s.upperStarts[w + 1] << 63 : 0);
                    for (meets = s.sameUpperRight[w] & nextStarts; meets != 0; meets &= meets - 1) {
                        const int x = w * 64 + std::countr_zero(meets);
                        const Cell here = row[x] & kIndex;
                        const Cell there = above[x + 1] & kIndex;
                        if (here != there)
                            unite(cells, here, there);
                    }
                }
            }
        }
    });
}

struct Counts {
    std::int32_t labels = 0;
    std::int32_t regions = 0;
};

// The final label of the cell at `at`, counting handed-out labels on the way,
// without branches: on busy pictures, whether a cell starts a label is a coin
// toss.
Cell finalLabel(Cell *cells, Cell at, Counts &counts)
{
    const Cell held = cells[at];
    const Cell handed = held >> 30;
    const Cell index = held & kIndex;
    const Cell own = counts.labels;
    counts.labels += handed;
    const bool root = handed != 0 && index == at;
    counts.regions += root;
    const Cell named = cells[index];
    const Cell pick = -Cell{root}; // a select, not a branch
    return (own & pick) | (named & ~pick);
}

// Replaces the indices by the final labels in reading order, numbering the
// handed-out labels again as the scan did: a root takes its own number, any
// other cell the final label of the earlier pixel it names, already written.
// A block of cells all naming one earlier pixel, the inside of a long run,
// takes one label.
//
// Cells [begin, end) of a table being renumbered from its start; counts
// carries on from the cells before.
void finalLabels(Cell begin, Cell end, Cell *cells, Counts &counts)
{
    constexpr Cell kBlock = 16;
    Cell at = begin;
    for (; at + kBlock <= end; at += kBlock) {
        const Cell held = cells[at];
        Cell differ = 0;
        for (Cell i = 1; i < kBlock; ++i)
            differ |= cells[at + i] ^ held;
        if ((differ | (held & kHanded)) == 0) {
            std::fill_n(cells + at, kBlock, cells[held]);
        } else {
            for (Cell i = 0; i < kBlock; ++i)
                cells[at + i] = finalLabel(cells, at + i, counts);
        }
    }
    for (; at < end; ++at)
        cells[at] = finalLabel(cells, at, counts);
}

// The whole table, a step of rows at a time.
Counts finalLabels(int width, int height, Cell *cells, Progress *progress)
{
    Counts counts;
    stepRows(progress, 0, height, rowsPerStep(width, kLabelStepPixels), [&](int first, int stop) {
        finalLabels(static_cast<Cell>(first) * width, static_cast<Cell>(stop) * width, cells, counts);
    });
    return counts;
}

} // namespace

namespace {

// Labels of 4- or, with Corners, 8-neighbours into `result`, with `marks`
// and `runLabels` as working rows.
template <bool Corners>
void labelInto(const PixelRows &org, LabelResult &result, std::vector<std::uint64_t> &marks,
               std::vector<std::int32_t> &runLabels, Progress *progress)
{
    const int width = org.width();
    const int height = org.height();
    result.width = width;
    result.height = height;
    result.LabelCount = 0;
    result.MergedCount = 0;
    result.colours.clear();
    beginProgress(progress, width == 0 ? 0 : 2 * std::int64_t{height});
    if (width == 0 || height == 0) {
        result.labels.clear();
        return;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        result.labels.clear(); // nothing to keep: a larger table need not copy the old cells
        result.labels.resize(pixels);
        const std::size_t words = static_cast<std::size_t>(detail::rowMarkWords(width));
        marks.resize((Corners ? 6 : 3) * words);
        runLabels.resize(static_cast<std::size_t>(width));
        Scratch s{marks.data(), marks.data() + words, marks.data() + 2 * words, runLabels.data()};
        if (Corners) {
            s.sameUpperLeft = marks.data() + 3 * words;
            s.sameUpperRight = marks.data() + 4 * words;
            s.unused = marks.data() + 5 * words;
        }
        scanRows<Corners>(org, s, result.labels.data(), progress);
        const Counts counts = finalLabels(width, height, result.labels.data(), progress);
        result.LabelCount = counts.labels;
        result.MergedCount = counts.labels - counts.regions;
    } catch (const Cancelled &) {
        result.labels.clear(); // half-labelled cells are no labels
        throw;
    } catch (const std::bad_alloc &) {
        throw std::runtime_error("Not enough memory to label a picture of " + std::to_string(width) + " x "
                                 + std::to_string(height) + " pixels");
    }
}

} // namespace

void labelRegions(const PixelRows &org, LabelResult &result, LabelScratch &scratch, Progress *progress)
{
    labelInto<false>(org, result, scratch.marks, scratch.rowRunLabels, progress);
}

LabelResult labelRegions8(const PixelRows &org)
{
    LabelResult result;
    std::vector<std::uint64_t> marks;
    std::vector<std::int32_t> runLabels;
    labelInto<true>(org, result, marks, runLabels, nullptr);
    return result;
}

LabelResult labelRegions(const PixelRows &org, Progress *progress)
{
    LabelResult result;
    LabelScratch scratch;
    labelRegions(org, result, scratch, progress);
    return result;
}

namespace {

// Pairs listed in full up to this many; more are counted.
constexpr std::size_t kShownPairs = 6;

} // namespace

LabelTrace traceLabels(const PixelRows &org, const LabelResult &result)
{
    const int width = result.width, height = result.height;
    LabelTrace trace;
    trace.provisional.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::int32_t handed = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * width + column;
            // The definition's scan (labelRegionsPlain), pair by pair.
            const bool likeLeft = column > 0 && sameColour(org, column, row, column - 1, row);
            const bool likeUpper = row > 0 && sameColour(org, column, row, column, row - 1);
            LabelCells &p = trace.provisional;
            p[at] = likeLeft ? p[at - 1] : likeUpper ? p[at - width] : handed++;
            const auto [found, isNew] = trace.regions.try_emplace(result.labels[at]);
            RegionFacts &facts = found->second;
            if (isNew)
                facts.left = facts.right = column, facts.top = facts.bottom = row;
            ++facts.area;
            facts.left = std::min(facts.left, column), facts.right = std::max(facts.right, column);
            facts.bottom = row;
            // Regions touching, met from the later one; listed once in the end.
            for (const std::size_t other : {column > 0 ? at - 1 : at, row > 0 ? at - width : at}) {
                const std::int32_t there = result.labels[other];
                if (there == result.labels[at])
                    continue;
                for (auto [a, b] : {std::pair{&facts, there}, std::pair{&trace.regions.at(there), result.labels[at]}})
                    if (a->touching.empty() || a->touching.back() != b)
                        a->touching.push_back(b);
            }
            if (likeLeft && likeUpper && p[at - 1] != p[at - width]) {
                const std::pair<std::int32_t, std::int32_t> pair{p[at - 1], p[at - width]};
                const bool known = std::any_of(facts.pairs.begin(), facts.pairs.end(), [&](const auto &q) {
                    return q == pair || (q.first == pair.second && q.second == pair.first);
                });
                if (!known)
                    facts.pairs.push_back(pair);
            }
        }
    for (auto &[label, facts] : trace.regions) {
        std::sort(facts.touching.begin(), facts.touching.end());
        facts.touching.erase(std::unique(facts.touching.begin(), facts.touching.end()), facts.touching.end());
    }
    trace.colours = result.colours.empty() ? labelColours(result, kLabelPalette) : result.colours;
    return trace;
}

namespace {

// "12, 40 and 57", at most kShownPairs labels and a count of the rest.
NumberedText labelsText(std::span<const std::int32_t> labels)
{
    NumberedText listed;
    const std::size_t shown = std::min(labels.size(), kShownPairs);
    for (std::size_t i = 0; i < shown; ++i)
        listed += (i == 0 ? "" : i + 1 == labels.size() ? " and " : ", ") + intText(labels[i]);
    if (labels.size() > shown)
        listed += " and " + intText(static_cast<std::int64_t>(labels.size() - shown)) + " more";
    return listed;
}

// A distance in red, green and blue to one decimal, from its square.
NumberedText distanceText(int squared)
{
    char text[32];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, std::sqrt(static_cast<double>(squared)), std::chars_format::fixed, 1);
    return shownAs(std::string(text, end.ptr), std::sqrt(static_cast<double>(squared)));
}

// "vivid hue 40 of 64".
NumberedText generatedText(int index)
{
    return std::string(shadeName(index / kHues)) + " hue " + intText(index % kHues) + " of " + intText(kHues);
}

// How a label past the palette came by its colour: the regions it had to keep
// away from, and which of its choices was taken.
void explainColourChoice(std::int32_t label, const RegionFacts &facts, const LabelTrace &trace, ExplainPart &part)
{
    const auto split = std::lower_bound(facts.touching.begin(), facts.touching.end(), label);
    const std::span<const std::int32_t> before(facts.touching.begin(), split), after(split, facts.touching.end());
    std::vector<std::uint32_t> around;
    for (const std::int32_t other : before)
        around.push_back(trace.colours[static_cast<std::size_t>(other)]);
    const ColourChoice choice = chooseColour(label, around);
    const NumberedText separation = intText(kColourSeparation);
    if (before.empty())
        part.steps.push_back({"no region with a smaller label touches it", ""});
    else
        part.steps.push_back({"regions with smaller labels that touch it, coloured before it: " + labelsText(before), ""});
    if (!after.empty())
        part.steps.push_back({"regions with larger labels that touch it take colours at least " + separation
                                  + " from this one: " + labelsText(after),
                              ""});
    if (!before.empty())
        part.steps.push_back({"distance to the nearest of their colours, in red, green and blue",
                              distanceText(choice.nearestSquared)});
    const NumberedText passed = intText(choice.tried) + (choice.tried == 1 ? " closer one" : " closer ones");
    NumberedText words;
    if (choice.fallback)
        words = "colour: no generated colour is " + separation + " from all of theirs; of the "
            + intText(kGeneratedColours) + ", the one whose nearest is farthest, " + generatedText(choice.generated);
    else if (choice.tried == 0)
        words = "colour: its own generated colour, " + generatedText(choice.generated);
    else
        words = "colour: the first generated colour at least " + separation + " from each of theirs, "
            + generatedText(choice.generated) + ", passing over " + passed + " from its own ("
            + generatedText(generatedChoice(label, 0)) + ")";
    part.steps.push_back({words, ""});
}

} // namespace

Explanation explainLabel(const LabelResult &result, const LabelTrace &trace, int x, int y)
{
    if (auto outside = outsideOf(result.width, result.height, x, y))
        return *outside;
    const std::int32_t label = result.at(x, y);
    const RegionFacts &facts = trace.regions.at(label);
    const auto &pairs = facts.pairs;
    const std::int64_t area = facts.area;
    const int left = facts.left, top = facts.top, right = facts.right, bottom = facts.bottom;
    Explanation e;
    e.notes.push_back("Labeling reads the image as loaded and joins pixels of equal red, green and blue that touch "
                      "left, right, above or below.");
    ExplainPart part{"Region", {}};
    part.steps.push_back({"its label, the smallest provisional label in the region", intText(label)});
    part.steps.push_back({"pixels in the region", intText(area)});
    part.steps.push_back({"bounding box", placeText(left, top) + " to " + placeText(right, bottom)});
    const std::int32_t own = trace.provisional[static_cast<std::size_t>(y) * result.width + x];
    part.steps.push_back({"provisional label of " + placeText(x, y) + " in the reading-order scan", intText(own)});
    if (pairs.empty()) {
        part.steps.push_back({"no two labels met inside the region", ""});
    } else {
        NumberedText listed;
        for (std::size_t i = 0; i < std::min(pairs.size(), kShownPairs); ++i)
            listed += (i ? ", " : "") + intText(pairs[i].first) + " = " + intText(pairs[i].second);
        if (pairs.size() > kShownPairs)
            listed += " and " + intText(static_cast<std::int64_t>(pairs.size() - kShownPairs)) + " more";
        part.steps.push_back({"labels found equal where left and upper neighbours met: " + listed, ""});
    }
    if (own != label)
        part.steps.push_back({"so provisional label " + intText(own) + " became " + intText(label), ""});
    const std::uint32_t colour = trace.colours[static_cast<std::size_t>(label)];
    const std::array<int, 3> rgb{static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                 static_cast<int>((colour >> 16) & 0xFF)};
    if (label < 17)
        part.steps.push_back({"colour: palette entry " + intText(label), ""});
    else
        explainColourChoice(label, facts, trace, part);
    part.steps.back().value = intText(rgb[0]) + ", " + intText(rgb[1]) + ", " + intText(rgb[2]);
    e.parts.push_back(std::move(part));
    e.notes.push_back(intText(result.regionCount()) + " regions (" + intText(result.LabelCount)
                      + " provisional labels, " + intText(result.MergedCount) + " merged); \"Label number\" reports "
                      + intText(result.regionCount() - 1)
                      + ", the regions less one: one region, usually the background, "
                        "is not counted.");
    e.value = rgb;
    return e;
}

LabelResult labelRegions8Plain(const PixelRows &org)
{
    // Each provisional label's parent among the labels found equal to it,
    // always a smaller one: a root is the smallest label of its region.
    std::vector<std::int32_t> parent;
    const auto root = [&](std::int32_t label) {
        while (parent[static_cast<std::size_t>(label)] != label)
            label = parent[static_cast<std::size_t>(label)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(label)])];
        return label;
    };
    const auto grow = [&](std::int32_t labels) { // each new label its own root
        while (parent.size() < static_cast<std::size_t>(labels))
            parent.push_back(static_cast<std::int32_t>(parent.size()));
    };
    LabelResult result = provisionalLabels(org, kEightEarlier, [&](std::int32_t label, std::int32_t other) {
        grow(std::max(label, other) + 1);
        const std::int32_t a = root(label), b = root(other);
        parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    });
    grow(result.LabelCount);
    std::int32_t regions = 0;
    for (std::int32_t label = 0; label < result.LabelCount; ++label)
        regions += root(label) == label ? 1 : 0;
    for (std::int32_t &label : result.labels)
        label = root(label);
    result.MergedCount = result.LabelCount - regions;
    return result;
}

namespace {

// The regions the slips read, found once for all of them: the command's own,
// and those of 8-neighbours.
constexpr char kFourRegions = 4, kEightRegions = 8;

std::shared_ptr<const LabelResult> fourRegions(const SlipInput &in)
{
    return sharedBySlips<LabelResult>(in, &kFourRegions, [&] { return labelRegions(*in.read); });
}

std::shared_ptr<const LabelResult> eightRegions(const SlipInput &in)
{
    return sharedBySlips<LabelResult>(in, &kEightRegions, [&] { return labelRegions8(*in.read); });
}

// Labels numbered from 1: the background counted apart.
LabelResult numberedFromOne(const LabelResult &regions)
{
    LabelResult result;
    result.width = regions.width;
    result.height = regions.height;
    result.LabelCount = regions.LabelCount + 1;
    result.MergedCount = regions.MergedCount;
    result.labels.resize(regions.labels.size()); // cells left unset, each written below
    std::transform(regions.labels.begin(), regions.labels.end(), result.labels.begin(),
                   [](std::int32_t label) { return label + 1; });
    return result;
}

// The slips' pictures, their definitions: each finds its regions itself,
// those of 8-neighbours pixel by pixel.
PixelRows painted8(const SlipInput &in)
{
    return paintLabelTable(labelRegions8Plain(*in.read), kLabelPalette);
}

PixelRows paintedFromOne(const SlipInput &in)
{
    return paintLabelTable(numberedFromOne(labelRegions(*in.read)), kLabelPalette);
}

// The same paintings prepared for rows: the regions and the pixel word
// (blue in the low byte, fourth 0xFF) each label is painted in.
struct PaintedRegions {
    std::shared_ptr<const LabelResult> regions;
    std::int32_t shift = 0;           // added to a region's label to find its word
    std::vector<std::uint32_t> words; // by label
};

std::shared_ptr<const void> paintedIn(std::shared_ptr<const LabelResult> regions, std::int32_t shift,
                                      const std::vector<std::uint32_t> &colours)
{
    auto painted = std::make_shared<PaintedRegions>();
    painted->regions = std::move(regions);
    painted->shift = shift;
    painted->words.reserve(colours.size());
    for (const std::uint32_t c : colours) // red in the low byte
        painted->words.push_back((c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16 | 0xFF000000u);
    return painted;
}

std::shared_ptr<const void> painted8Colours(const SlipInput &in)
{
    std::shared_ptr<const LabelResult> regions = eightRegions(in);
    const std::vector<std::uint32_t> colours = labelColours(*regions, kLabelPalette);
    return paintedIn(std::move(regions), 0, colours);
}

std::shared_ptr<const void> fromOneColours(const SlipInput &in)
{
    std::shared_ptr<const LabelResult> regions = fourRegions(in);
    const std::vector<std::uint32_t> colours = labelColours(numberedFromOne(*regions), kLabelPalette);
    return paintedIn(std::move(regions), 1, colours);
}

void paintedRow(const SlipInput &in, int y, std::uint8_t *out)
{
    const auto &painted = *static_cast<const PaintedRegions *>(in.prepared);
    const int width = painted.regions->width;
    const std::int32_t *labels = &painted.regions->labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    const std::uint32_t *words = painted.words.data() + painted.shift;
    for (int x = 0; x < width; ++x)
        std::memcpy(out + 4 * x, &words[labels[x]], 4);
}

// The same read for rows: the pixel word of the colour the file gives each
// region's first pixel, or 0 for a region lost because it shows the colour
// of one it touches. No words for a file of another size.
struct FileColours {
    std::shared_ptr<const LabelResult> regions;
    std::vector<std::uint32_t> words; // by label: blue, green, red and 0xFF
};

std::uint32_t colourWord(const std::uint8_t *p)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word | 0xFF000000u; // blue, green, red in memory order
}

FileColours fileColours(std::shared_ptr<const LabelResult> regions, const PixelRows &org, const PixelRows &file,
                        bool corners)
{
    FileColours read{std::move(regions), {}};
    const LabelResult &r = *read.regions;
    const int width = r.width, height = r.height;
    if (file.width() != width || file.height() != height || r.labels.empty())
        return read;
    constexpr std::uint32_t kUnseen = 0;
    std::vector<std::uint32_t> &words = read.words;
    words.assign(static_cast<std::size_t>(r.LabelCount), kUnseen);
    const auto labelsOf = [&](int y) {
        return &r.labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    };
    // Only where labels change along a row or down a column can a region
    // begin or touch another: those places are marked a row at a time. Row
    // y + 1's regions are given their colours before row y's meet them.
    const int rowWords = detail::rowMarkWords(width);
    std::vector<std::uint64_t> marks(4 * static_cast<std::size_t>(rowWords));
    std::uint64_t *starts = marks.data(), *startsBelow = starts + rowWords, *differDown = startsBelow + rowWords,
                  *corner = differDown + rowWords;
    const auto eachBit = [&](const std::uint64_t *bits, auto &&at) {
        for (int w = 0; w < rowWords; ++w)
            for (std::uint64_t left = bits[w]; left != 0; left &= left - 1)
                at(w * 64 + std::countr_zero(left));
    };
    const auto firstColours = [&](int y, const std::uint64_t *runStarts) {
        const std::int32_t *row = labelsOf(y);
        eachBit(runStarts, [&](int x) {
            std::uint32_t &w = words[static_cast<std::size_t>(row[x])];
            if (w == kUnseen)
                w = colourWord(file[y] + 4 * x);
        });
    };
    std::vector<char> lost(words.size(), 0);
    const auto meet = [&](std::int32_t a, std::int32_t b) {
        if (a != b && words[static_cast<std::size_t>(a)] == words[static_cast<std::size_t>(b)])
            lost[static_cast<std::size_t>(a)] = lost[static_cast<std::size_t>(b)] = 1;
    };
    const std::uint64_t lastWord = width % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (width % 64)) - 1;
    detail::markLabelRuns(labelsOf(0), width, starts);
    firstColours(0, starts);
    for (int y = 0; y < height; ++y) {
        const std::int32_t *row = labelsOf(y);
        const std::int32_t *below = y + 1 < height ? labelsOf(y + 1) : nullptr;
        if (below) {
            detail::markLabelRuns(below, row, width, startsBelow, differDown);
            firstColours(y + 1, startsBelow);
        }
        starts[0] &= ~std::uint64_t{1}; // pixel 0 has no left neighbour
        eachBit(starts, [&](int x) { meet(row[x - 1], row[x]); });
        if (!below)
            break;
        std::swap(starts, startsBelow);
        for (int w = 0; w < rowWords; ++w)
            differDown[w] = ~differDown[w] & (w + 1 == rowWords ? lastWord : ~std::uint64_t{0});
        eachBit(differDown, [&](int x) { meet(row[x], below[x]); });
        if (!corners || width < 2)
            continue;
        // Diagonal neighbours of one colour, which 8-neighbours would have
        // joined; a row one pixel shorter may leave the last word unmarked.
        corner[rowWords - 1] = 0;
        detail::markRow(org[y + 1] + 4, org[y], width - 1, startsBelow, corner); // (x, y) and (x + 1, y + 1)
        eachBit(corner, [&](int x) { meet(row[x], below[x + 1]); });
        corner[rowWords - 1] = 0;
        detail::markRow(org[y + 1], org[y] + 4, width - 1, startsBelow, corner); // (x + 1, y) and (x, y + 1)
        eachBit(corner, [&](int x) { meet(row[x + 1], below[x]); });
    }
    for (std::size_t label = 0; label < words.size(); ++label)
        words[label] = lost[label] ? 0 : words[label];
    return read;
}

// Row y of the file read so: a lost region's pixels never the file's value.
void fileColoursRow(const FileColours &read, const PixelRows &file, int y, std::uint8_t *out)
{
    const int width = read.regions->width;
    if (read.words.empty()) { // a file of another size, never compared pixel by pixel
        std::memset(out, 0, 4 * static_cast<std::size_t>(width));
        return;
    }
    const std::int32_t *labels = &read.regions->labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    const std::uint8_t *f = file[y];
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = read.words[static_cast<std::size_t>(labels[x])];
        const std::uint32_t word = w != 0 ? w : colourWord(f + 4 * x) ^ 1;
        std::memcpy(out + 4 * x, &word, 4);
    }
}

std::uint32_t rgbWord(const std::uint8_t *p)
{
    return std::uint32_t{p[kRed]} << 16 | std::uint32_t{p[kGreen]} << 8 | p[kBlue];
}

// The file read as the regions of `regions` (see labelSlips()), pixel by
// pixel: the definition of the slips in colours of one's own.
PixelRows recolouredPlain(const LabelResult &regions, const PixelRows &org, const PixelRows &file, bool corners)
{
    const int width = regions.width, height = regions.height;
    PixelRows out(width, height);
    if (file.width() != width || file.height() != height)
        return out;
    constexpr std::uint32_t kUnseen = 0xFFFFFFFF;
    std::vector<std::uint32_t> colour(static_cast<std::size_t>(regions.LabelCount), kUnseen);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t &c = colour[static_cast<std::size_t>(regions.at(x, y))];
            if (c == kUnseen)
                c = rgbWord(file[y] + 4 * x);
        }
    std::vector<char> lost(colour.size(), 0);
    const auto meet = [&](int x, int y, int qx, int qy) {
        const std::int32_t a = regions.at(x, y), b = regions.at(qx, qy);
        if (a != b && colour[static_cast<std::size_t>(a)] == colour[static_cast<std::size_t>(b)])
            lost[static_cast<std::size_t>(a)] = lost[static_cast<std::size_t>(b)] = 1;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (x + 1 < width)
                meet(x, y, x + 1, y);
            if (y + 1 < height)
                meet(x, y, x, y + 1);
            for (int dx : {-1, 1})
                if (corners && y + 1 < height && x + dx >= 0 && x + dx < width && sameColour(org, x, y, x + dx, y + 1))
                    meet(x, y, x + dx, y + 1);
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::int32_t label = regions.at(x, y);
            std::uint32_t c = colour[static_cast<std::size_t>(label)];
            if (lost[static_cast<std::size_t>(label)])
                c = rgbWord(file[y] + 4 * x) ^ 1; // never the file's value
            std::uint8_t *p = out[y] + 4 * x;
            p[kRed] = static_cast<std::uint8_t>(c >> 16);
            p[kGreen] = static_cast<std::uint8_t>(c >> 8);
            p[kBlue] = static_cast<std::uint8_t>(c);
            p[kFourth] = 0xFF;
        }
    return out;
}

PixelRows ownColours(const SlipInput &in)
{
    return recolouredPlain(labelRegions(*in.read), *in.read, *in.file, true);
}

PixelRows ownColours8(const SlipInput &in)
{
    return recolouredPlain(labelRegions8Plain(*in.read), *in.read, *in.file, false);
}

std::shared_ptr<const void> ownColoursRead(const SlipInput &in)
{
    return std::make_shared<FileColours>(fileColours(fourRegions(in), *in.read, *in.file, true));
}

std::shared_ptr<const void> ownColours8Read(const SlipInput &in)
{
    return std::make_shared<FileColours>(fileColours(eightRegions(in), *in.read, *in.file, false));
}

void ownColoursRow(const SlipInput &in, int y, std::uint8_t *out)
{
    fileColoursRow(*static_cast<const FileColours *>(in.prepared), *in.file, y, out);
}

constexpr Slip kLabelSlips[] = {
    {"8-neighbours", "joining diagonal neighbours too (8-neighbours)",
     "the classic definition joins left, right, upper and lower neighbours only (4-neighbours)", painted8,
     nullptr, painted8Colours, paintedRow},
    {"labels from 1", "numbering the labels from 1, the background counted apart",
     "the classic definition numbers them from 0, the background a region like any other", paintedFromOne,
     nullptr, fromOneColours, paintedRow},
    {"own colours", "the same regions in colours of your own",
     "the classic definition paints label t in palette entry t (a generated colour from 17 on)", ownColours,
     nullptr, ownColoursRead, ownColoursRow},
    {"8-neighbours, own colours", "regions of 8-neighbours in colours of your own",
     "the classic definition joins left, right, upper and lower neighbours only (4-neighbours)", ownColours8,
     nullptr, ownColours8Read, ownColoursRow},
};

} // namespace

std::span<const Slip> labelSlips()
{
    return kLabelSlips;
}

} // namespace pixtarel
