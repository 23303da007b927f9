// Labeling walked step by step (see core/Trace.h): the first pass handing
// out provisional labels in reading order and finding the pairs that name
// one region, the resolution of each provisional label to its region's
// smallest, and the colouring pass.
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"
#include "core/Trace.h"
#include "ops/segment/LabelRegions.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pixtarel {

// What the first pass and the resolution did, kept whole so that any state
// is a few lookups: each pixel's provisional label, the pixel where each
// label was handed out, the new pairs in the order found, and each label's
// final label with the merges up to it.
struct LabelSteps {
    int width = 0;
    int height = 0;
    std::vector<std::int32_t> provisional; // row-major
    std::vector<std::int64_t> handedAt;    // by label
    std::vector<LabelPair> pairs;          // each unordered pair once, as first met
    std::vector<std::int32_t> finals;      // by label
    std::vector<std::int32_t> mergedBefore; // labels below each, and all: merged into a smaller one
};

// The scan of labelRegionsPlain, pair by pair; result must be labelRegions(org).
// Rows are counted on progress; a cancel throws Cancelled.
LabelSteps labelSteps(const PixelRows &org, const LabelResult &result, Progress *progress = nullptr);

// What labelSteps holds for a picture of width x height whose labeling
// handed out and merged the labels `labels` counts, with the labeling itself
// when it is not at hand (null): the provisional table, the tables by label,
// and a pair for each merge at least.
std::uint64_t labelStepsBytes(int width, int height, const LabelResult *labels);

// The three phases: "First pass" and "Colouring" visit every pixel in reading
// order, "Resolution" every provisional label; the colouring writes the
// painted labels of `tables.after`.
std::unique_ptr<Trace> labelTrace(TraceTables tables, std::shared_ptr<const LabelSteps> steps,
                                  std::shared_ptr<const LabelResult> result, ExplainAt explain);

} // namespace pixtarel
