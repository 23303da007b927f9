// Complement with vectors, for every instruction set Highway targets, the
// best one chosen at run time. Complement.cpp holds the definition.
#pragma once

#include "core/PixelRows.h"

namespace pixtarel::detail {

// Rows [begin, end) of cur.
void complementRows(PixelRows &cur, int begin, int end);

} // namespace pixtarel::detail
