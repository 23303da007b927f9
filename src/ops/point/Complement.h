// Complement: each colour byte of every pixel becomes 255 minus itself, in
// place; the fourth byte is kept. Each pixel is handled by itself.
#pragma once

#include "core/PixelRows.h"

namespace pixtarel {

void complement(PixelRows &cur);

} // namespace pixtarel
