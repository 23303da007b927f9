// The difference of two pictures of one size: each channel of each pixel
// becomes |a - b|, the fourth byte 0xFF. Refused (std::invalid_argument) for
// pictures of different sizes.
#pragma once

#include "core/Explanation.h"
#include "core/PixelRows.h"

#include <optional>

namespace pixtarel {

// The definition, a byte at a time.
PixelRows absDifferencePlain(const PixelRows &a, const PixelRows &b);
// The same bytes, many at a time, rows spread over the cores.
PixelRows absDifference(const PixelRows &a, const PixelRows &b);

// The difference made easier to see: every channel scaled by 255 / the
// largest channel value of the picture, rounded to nearest; unchanged when
// that is 0 or already 255.
void stretchContrast(PixelRows &difference);
// The same, given the picture's largest channel value.
void stretchContrast(PixelRows &difference, int largest);
// The largest channel value of a picture: what the stretch takes to 255.
int largestChannel(const PixelRows &difference);
// A channel value v as the stretch shows it, when largest is the picture's largest.
int stretchedValue(int v, int largest);

// Why the difference of right and loaded shows its value at (x, y): per
// channel |right - loaded| from both values, then, when the view stretches
// it (stretchLargest: the largest channel value), the scaling and the value shown.
Explanation explainDifference(const PixelRows &right, const PixelRows &loaded, int x, int y,
                              std::optional<int> stretchLargest);

} // namespace pixtarel
