// Complement: each colour byte of every pixel becomes 255 minus itself, in
// place; the fourth byte is kept. Each pixel is handled by itself.
#pragma once

#include "core/PixelRows.h"

namespace pixtarel {

// The definition, a byte at a time.
void complementPlain(PixelRows &cur);

// The same bytes, several pixels at a time.
void complement(PixelRows &cur);

} // namespace pixtarel
