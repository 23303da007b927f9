// Uniform quantization with vectors, for every instruction set Highway
// targets, the best one chosen at run time. Quantize.cpp holds the definition.
#pragma once

#include "core/PixelRows.h"

namespace pixtarel::detail {

// Bytes 0..2 of every pixel of rows [begin, end) of cur from org; both of
// the same size.
void uniformRows(const PixelRows &org, PixelRows &cur, int begin, int end);

} // namespace pixtarel::detail
