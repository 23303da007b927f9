// Thresholding, in place: a pixel whose red + green + blue exceeds 3 * t
// turns white, every other pixel black; the fourth byte is kept. Each pixel
// is handled by itself.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"

#include "core/PixelRows.h"
#include "core/Progress.h"

#include <cstdint>
#include <optional>
#include <span>

namespace pixtarel {

// Any t of 255 or more blackens the whole image and any negative t whitens
// it, INT32_MIN and INT32_MAX included: 3 * t is never formed in 32 bits.
// Works on several pixels at a time, rows spread over the cores. Counts rows
// on progress; once it is cancelled, throws Cancelled and leaves cur partly
// thresholded: callers that may cancel hand it a copy.
void threshold(PixelRows &cur, std::int32_t t, Progress *progress = nullptr);

// The same, straight from the definition: a pixel at a time.
void thresholdPlain(PixelRows &cur, std::int32_t t);

// What threshold() would make of source at t, written into `into` (made
// source's size unless it is, so that a live preview reuses one table from
// value to value), and how many pixels it turns white; source is unchanged.
std::int64_t thresholdPreview(const PixelRows &source, std::int32_t t, PixelRows &into);

// Why pixel (x, y) became white or black: its channel sum in `read` (the
// picture thresholding started from) against 3 * t. typed, when given, is
// the number as typed, which the prompt held in single precision before t
// was taken from it: where that rounded it, the explanation says so.
Explanation explainThreshold(const PixelRows &read, std::int32_t t, int x, int y,
                             std::optional<std::int32_t> typed = std::nullopt);

// The slips students are known to make here, each a variant of the
// definition: the integer mean against t, >= instead of >.
std::span<const Slip> thresholdSlips();

} // namespace pixtarel
