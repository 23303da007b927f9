// The difference of two pictures of one size: each channel of each pixel
// becomes |a - b|, the fourth byte 0xFF. Refused (std::invalid_argument) for
// pictures of different sizes.
#pragma once

#include "core/PixelRows.h"

namespace pixtarel {

// The definition, a byte at a time.
PixelRows absDifferencePlain(const PixelRows &a, const PixelRows &b);
// The same bytes, many at a time, rows spread over the cores.
PixelRows absDifference(const PixelRows &a, const PixelRows &b);

// The difference made easier to see: every channel scaled by 255 / the
// largest channel value of the picture, rounded to nearest; unchanged when
// that is 0 or already 255.
void stretchContrast(PixelRows &difference);

} // namespace pixtarel
