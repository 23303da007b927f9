// Two slow, plain labelings that the fast one is held against.
#pragma once

#include "core/PixelRows.h"

#include <cstdint>
#include <vector>

namespace pixtarel::testing {

enum class TableOverflow { None, Pairs, Queue };

struct PairTableOutcome {
    TableOverflow overflow = TableOverflow::None;
    std::vector<std::int32_t> labels; // row-major; meaningless after an overflow
    std::int32_t labelCount = 0;
    std::int32_t mergedCount = 0;
    std::int32_t pairCount = 0;
};

// The classic two-table method, step by step: equivalence pairs found during
// the scan go into a fixed table of 5000 entries (4999 usable), found by a
// linear search; then each label in turn gathers its equivalents through a
// fixed queue that restarts the pair scan, and every gathered label is
// replaced by a full scan of the label table. Where the fixed tables would
// overflow, the outcome says so and stops.
PairTableOutcome labelWithPairTable(const PixelRows &org);

struct FloodOutcome {
    std::vector<std::int32_t> labels;
    std::int32_t labelCount = 0;
    std::int32_t regionCount = 0;
};

// Provisional labels by the per-pixel scan rules alone, regions by flood fill,
// and each pixel labelled with the smallest provisional label of its region.
// Linear, so it also checks pictures far beyond the fixed tables above.
FloodOutcome labelByFloodFill(const PixelRows &org);

} // namespace pixtarel::testing
