// Region labeling: every pixel gets the label of its 4-connected region of
// equal red, green and blue (the fourth byte is ignored). Border pixels simply
// have fewer neighbours; nothing outside the picture takes part.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "core/PixelBlock.h"
#include "core/PixelRows.h"
#include "core/Progress.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pixtarel {

// For an allocator whose vectors' resize() leaves new cells unset: tables
// that are always written in full before they are read, which zeroing first
// would only cost a pass.
struct LeavesNewCellsUnset {
    template <class U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// The label table's allocator: its storage comes from the pixel tables'
// blocks (a large table freed is kept for the next one of its size, so that
// labeling a large picture again neither maps nor faults in fresh pages), and
// new cells are left unset.
template <class T>
struct LabelCellAllocator : LeavesNewCellsUnset {
    using value_type = T;

    LabelCellAllocator() = default;
    template <class U>
    LabelCellAllocator(const LabelCellAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(takePixelBlock(n * sizeof(T)));
    }
    void deallocate(T *cells, std::size_t n) noexcept { givePixelBlock(cells, n * sizeof(T)); }

    friend bool operator==(const LabelCellAllocator &, const LabelCellAllocator &) { return true; }
};

using LabelCells = std::vector<std::int32_t, LabelCellAllocator<std::int32_t>>;

// Whether two pixels belong to one region: the same red, green and blue.
inline bool sameColour(const PixelRows &org, int x1, int y1, int x2, int y2)
{
    const std::uint8_t *a = org[y1] + 4 * x1;
    const std::uint8_t *b = org[y2] + 4 * x2;
    return a[kRed] == b[kRed] && a[kGreen] == b[kGreen] && a[kBlue] == b[kBlue];
}

struct LabelResult {
    int width = 0;
    int height = 0;
    // Row-major, width * height cells: the final label of each pixel.
    LabelCells labels;
    // Provisional labels handed out while scanning in reading order.
    std::int32_t LabelCount = 0;
    // Provisional labels that were replaced by a smaller one of their region.
    std::int32_t MergedCount = 0;
    // The colour of each label as paintLabelTable painted it, kept so that
    // the regions table and the explanations need not choose them again (on
    // a busy picture that costs more than the labeling); empty until then.
    std::vector<std::uint32_t> colours;

    std::int32_t at(int x, int y) const
    {
        return labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                      + static_cast<std::size_t>(x)];
    }
    std::int32_t regionCount() const { return LabelCount - MergedCount; }
};

// Working rows one labeling leaves behind for the next, so that repeated
// labelings of pictures of similar width allocate nothing.
class LabelScratch {
public:
    LabelScratch() = default;

private:
    friend void labelRegions(const PixelRows &org, LabelResult &result, LabelScratch &scratch, Progress *progress);

    // One bit per pixel of a row: run starts of this row and the row above,
    // and which pixels have the colour of the pixel above.
    std::vector<std::uint64_t> marks;
    std::vector<std::int32_t> rowRunLabels; // the label of each run of a row
};

// Labels `org` as a reading-order scan would: each pixel takes the label of
// its left neighbour when that has its colour, else the label of the pixel
// above when that has its colour, else a new label (0, 1, 2, ...). Each pixel
// finally holds the smallest provisional label found in its region; labels are
// not renumbered, so they may have gaps.
//
//     colours   provisional   final
//     A B A     0 1 2         0 1 0     LabelCount 3, MergedCount 1:
//     A B A     0 1 2         0 1 0     label 2 meets label 0 at the
//     A A A     0 0 0         0 0 0     bottom right and is merged.
//
// Linear in the number of pixels. Besides the result it holds only a few
// rows' worth of working memory: the label table itself serves the scan.
// Throws std::runtime_error when memory for the tables cannot be had.
//
// One thread: the scan's order decides the labels. Progress counts each row
// twice, once scanned and once renumbered; a cancelled run throws Cancelled.
LabelResult labelRegions(const PixelRows &org, Progress *progress = nullptr);

// The same, refilling `result` and reusing its storage and `scratch`. When
// cancelled, result holds no labels.
void labelRegions(const PixelRows &org, LabelResult &result, LabelScratch &scratch, Progress *progress = nullptr);

// The same labels and counts, straight from the definition: provisional
// labels pixel by pixel, then each region found by flood fill and given its
// smallest provisional label.
LabelResult labelRegionsPlain(const PixelRows &org);

// What an explanation of labeling needs beyond the labels, made once per
// run: each pixel's provisional label from the reading-order scan, for each
// region its area, bounding box, the pairs of different provisional labels
// that met inside it (left and upper neighbours of its colour) and the
// regions it touches, and the colour painted for each label.
struct RegionFacts {
    std::int64_t area = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    std::vector<std::int32_t> touching; // labels, increasing
};
struct LabelTrace {
    LabelCells provisional; // row-major, as LabelResult::labels
    std::unordered_map<std::int32_t, RegionFacts> regions; // by final label
    std::vector<std::uint32_t> colours; // by label, as painted
};
// Scans org once; result must be labelRegions(org).
LabelTrace traceLabels(const PixelRows &org, const LabelResult &result);
// Why pixel (x, y) of the labelled picture has its colour: its region's
// label, area and bounding box, its provisional label and the pairs that
// merged it, its colour and how it was chosen; and why the count is one
// less than the regions.
Explanation explainLabel(const LabelResult &result, const LabelTrace &trace, int x, int y);

// The labels of the definition with diagonal neighbours joined too: each
// pixel takes the smallest provisional label of its 8-connected region of
// one colour, provisional labels handed out in reading order as above.
LabelResult labelRegions8Plain(const PixelRows &org);
// The same labels and counts, a run at a time as labelRegions() finds them.
LabelResult labelRegions8(const PixelRows &org);

// The slips students are known to make here, each a variant of the
// definition: 8-neighbours, the labels numbered from 1 (the background
// counted apart), and the same regions (of 4- or 8-neighbours) in colours of
// their own. The last two are read from the file's region structure: each
// region the variant finds is taken in the colour the file gives its first
// pixel, and a region that shows the colour of a region it touches (for
// 4-neighbours, at a corner too, where 8-neighbours would have joined them)
// cannot be told from it: neither is given by the slip.
std::span<const Slip> labelSlips();

} // namespace pixtarel
