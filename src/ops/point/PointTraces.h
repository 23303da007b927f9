// The point operations with a state of their own, walked step by step (see
// core/Trace.h): IGS's carry along the row, equalization's counting, tables
// and mapping, and noise's draws.
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"
#include "core/Trace.h"

#include <cstdint>
#include <memory>

namespace pixtarel {

// IGS at result pixel (x, y) of org: each channel's carry from the row's
// start, as igsQuantizePlain forms it. Costs the row up to x.
IgsTraceState igsStateAt(const PixelRows &org, int x, int y);
std::unique_ptr<Trace> igsTrace(TraceTables tables, const PixelRows &org, ExplainAt explain);

// Equalization in its four phases: counting every pixel of cur in reading
// order, the 256 cumulative counts, the 256 map entries (each for the three
// channels at once), then every pixel mapped. Counts cur once, keeping the
// counts every few rows, so that a state costs at most those rows. The
// counting's rows are counted on progress; a cancel throws Cancelled.
inline constexpr int kEqualizeCheckpointRows = 8;
std::unique_ptr<Trace> equalizationTrace(TraceTables tables, const PixelRows &cur, ExplainAt explain,
                                         Progress *progress = nullptr);

// Noise's draws, one step each, in the order drawn from the seed: each writes
// its point. Replays the draws once (16 bytes a draw kept); a step back puts
// back what the point showed before the draw. The draws are counted on
// progress in steps of kNoiseStepPoints; a cancel throws Cancelled.
std::unique_ptr<Trace> noiseTrace(TraceTables tables, std::int32_t count, std::uint32_t seed, ExplainAt explain,
                                  Progress *progress = nullptr);

} // namespace pixtarel
