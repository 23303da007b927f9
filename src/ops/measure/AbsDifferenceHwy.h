// The difference with vectors; AbsDifference.cpp holds the definition.
#pragma once

#include "core/PixelRows.h"

namespace pixtarel::detail {

// Rows [begin, end): out = |a - b| per byte, fourth byte 0xFF.
void absDifferenceRows(const PixelRows &a, const PixelRows &b, PixelRows &out, int begin, int end);

} // namespace pixtarel::detail
