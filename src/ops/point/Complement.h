// Complement: each colour byte of every pixel becomes 255 minus itself, in
// place; the fourth byte is kept. Each pixel is handled by itself.
#pragma once

#include "core/Explanation.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

namespace pixtarel {

// The definition, a byte at a time.
void complementPlain(PixelRows &cur);

// The same bytes, several pixels at a time, rows spread over the cores.
// Counts rows on progress; once it is cancelled, throws Cancelled and leaves
// cur partly complemented: callers that may cancel hand it a copy.
void complement(PixelRows &cur, Progress *progress = nullptr);

// Why pixel (x, y) of the complement holds its value: 255 minus each
// channel of `read`, the picture the complement started from.
Explanation explainComplement(const PixelRows &read, int x, int y);

} // namespace pixtarel
