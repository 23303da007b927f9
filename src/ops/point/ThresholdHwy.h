// Thresholding with vectors, for every instruction set Highway targets, the
// best one chosen at run time. Threshold.cpp holds the definition.
#pragma once

#include "core/PixelRows.h"

#include <cstdint>

namespace pixtarel::detail {

// Rows [begin, end) of cur: white where a pixel's channel sum (0..765) is
// greater than limit.
void thresholdRows(PixelRows &cur, std::int32_t limit, int begin, int end);

} // namespace pixtarel::detail
