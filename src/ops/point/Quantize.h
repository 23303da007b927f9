// Uniform and IGS quantization: each colour channel of org reduced to its
// high 4 bits (16 levels) and written into cur. Each pixel of a row is
// handled by itself, apart from IGS's carry from the pixel to its left; rows
// are independent (the carry starts afresh in each), so the fast entries
// spread them over the cores. These count rows on progress; once it is
// cancelled they throw Cancelled and leave cur partly written: callers that
// may cancel hand them a copy.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <span>

namespace pixtarel {

// Bytes 0..2 of every pixel of cur become org's bytes AND 0xF0; the fourth
// byte of cur is left as it is. org and cur must have the same size
// (std::invalid_argument otherwise). Works on several pixels at a time.
void uniformQuantize(const PixelRows &org, PixelRows &cur, Progress *progress = nullptr);

// The same, straight from the definition: a pixel and a channel at a time.
void uniformQuantizePlain(const PixelRows &org, PixelRows &cur);

// Improved grey-scale quantization. Per row and channel a running sum s
// starts at 0; for each value v from left to right, s becomes v when
// v >= 240, else v + (s AND 0x0F), and the output is s AND 0xF0. So the
// first pixel of a row matches uniform quantization, and smooth gradients
// dither instead of banding. Writes bytes 0..2 of cur only; same sizes
// required as above. Works on several pixels at a time.
void igsQuantize(const PixelRows &org, PixelRows &cur, Progress *progress = nullptr);

// The same, straight from the definition: a pixel and a channel at a time.
void igsQuantizePlain(const PixelRows &org, PixelRows &cur);

// Why pixel (x, y) of cur holds what uniform quantization wrote: each
// channel of org in binary, ANDed with 0xF0.
Explanation explainUniform(const PixelRows &org, int x, int y);
// The same for IGS: each channel's carry chain along the row, from the row's
// start or from the nearest pixel at or left of x whose value is 240 or more
// (its sum is its own value, whatever came before); long chains shortened.
Explanation explainIgs(const PixelRows &org, int x, int y);

// The slips students are known to make in IGS quantization, each a variant
// of the definition: the carry kept at values of 240 or more, the carry
// taken over from the end of the row above.
std::span<const Slip> igsSlips();

} // namespace pixtarel
