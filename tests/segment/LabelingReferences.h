// The classic two-table labeling, step by step, that the fast one is held
// against beside the plain definition.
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

} // namespace pixtarel::testing
