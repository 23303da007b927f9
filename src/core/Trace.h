// A command's run as a sequence of steps that can be walked forward and back:
// the pixels it computes in the order it computes them, the phases it goes
// through before it writes any (counting, resolving), and its own state after
// each step as plain data. The window's Step Through and the batch tool's
// step-through frames both walk one.
//
// How to use one (traceLastStep in document/StepThrough.h makes it for the
// document's last step):
//
//     std::unique_ptr<Trace> trace = ...;
//     PixelRows frame = trace->start();          // the output before any step
//     trace->move(frame, 0, 1);                  // the first step done
//     TraceState s = trace->state(1);            // what it did: pixel, value, window, carry...
//     trace->move(frame, 1, trace->steps());     // to the end: frame is the command's result
//     trace->move(frame, trace->steps(), 0);     // and back to the start
//
// Positions count steps done, 0 to steps(). move() costs what the steps
// between its two positions write, never a pass over the picture: one step
// is one pixel (or a draw, a table entry), a jump copies whole rows of the
// finished result (noise walks its draws, or copies the whole picture when
// that costs less). state() costs no more than a window, a row's carry or a
// few checkpointed rows; what every state reads (equalization's counts,
// labeling's first pass, noise's draws) is made once with the trace.
#pragma once

#include "core/Explanation.h"
#include "core/PixelRows.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixtarel {

// One phase of a run, in order: "Counting", "Cumulative counts", "Mapping
// table", "Pixels", "First pass", "Resolution", "Colouring", "Draws".
struct TracePhase {
    std::string name;
    std::int64_t steps = 0;
    bool visitsPixels = false; // each step visits a pixel of the picture read or written
    bool writes = false;       // each step writes its pixel of the output
};

struct TracePoint {
    int x = 0;
    int y = 0;
    bool operator==(const TracePoint &) const = default;
};

// IGS quantization at a pixel, per channel in explained order (red, green,
// blue): the carry it received (the low nibble of the sum to its left, 0 at
// the row's start), its value, the sum formed and the output written; reset
// where the value was 240 or more (the sum is the value, the carry dropped).
struct IgsTraceState {
    std::array<int, 3> carryIn{}, value{}, sum{}, output{};
    std::array<bool, 3> reset{};
};

// Histogram equalization, per channel in explained order: the counts made so
// far, the cumulative counts (single precision) and the map's entries for
// values below `cumulativeDone` and `mapDone`; the values of the cursor's
// pixel (-1 where the step visits none).
struct EqualizeTraceState {
    std::array<std::array<std::uint32_t, 256>, 3> counts{};
    std::int64_t counted = 0; // pixels counted
    std::array<std::array<float, 256>, 3> cumulative{};
    int cumulativeDone = 0;
    std::array<std::array<std::uint8_t, 256>, 3> map{};
    int mapDone = 0;
    std::array<int, 3> value{-1, -1, -1}; // of the pixel counted or mapped; -1 in the table phases
    int entry = -1; // the table entry the step made, in the table phases
};

// Two provisional labels found to name one region: the left neighbour's and
// the upper one's, at the pixel where they met.
struct LabelPair {
    std::int32_t left = 0;
    std::int32_t upper = 0;
    std::int64_t at = 0; // the pixel, as y * width + x
    bool operator==(const LabelPair &) const = default;
};

// Labeling: the first pass's provisional labels (those of the pixels before
// `scanned` in reading order are set), the labels handed out and the new
// pairs found so far; then the resolution table (label → final label, for
// labels below `resolved`) and the merges so far; and the count.
struct LabelTraceState {
    std::int64_t scanned = 0;
    std::int32_t handedOut = 0;
    std::int32_t provisional = -1; // the cursor's pixel's, in the first pass
    std::span<const std::int32_t> provisionalTable; // row-major, valid while the trace lives
    std::span<const LabelPair> pairs;               // in the order found
    bool newPair = false;                           // the step found pairs.back()
    std::int32_t resolved = 0;
    std::span<const std::int32_t> resolution;       // final label of each provisional one, first `resolved`
    std::int32_t merged = 0;
    std::int32_t finalLabel = -1; // the cursor's label or pixel, once resolved
    std::int32_t regions = 0;     // the count once the first pass is done
};

// Impulse noise: the draw a step made.
struct NoiseDraw {
    std::int64_t index = 0; // 0 for the first draw
    TracePoint place;
    bool white = false;
};

// What a command's run holds after a number of steps.
struct TraceState {
    std::int64_t done = 0;   // steps done
    int phase = -1;          // the phase of the last step done; -1 before any
    std::int64_t inPhase = 0; // its place within that phase
    std::optional<TracePoint> pixel;          // the pixel it visited
    std::optional<std::array<int, 3>> value;  // red, green, blue it wrote there
    std::optional<ReadArea> area;             // the window or block it read
    std::string part; // the part of the result the pixel lies in, where the command's has one: "margin"
    std::vector<ExplainGrid> grids;           // the values read and what became of them
    std::optional<IgsTraceState> igs;
    std::optional<EqualizeTraceState> equalize;
    std::optional<LabelTraceState> label;
    std::optional<NoiseDraw> draw;
};

// The tables a trace moves frames between: what the output showed before the
// command and what it shows once the command is done, of one size. A step
// writes only within the result's width x height at their top-left corner.
struct TraceTables {
    PixelRows before;
    PixelRows after;
    int resultWidth = 0;
    int resultHeight = 0;
};

// Why the result's pixel (x, y) holds its value; what a trace adds to a state.
using ExplainAt = std::function<Explanation(int x, int y)>;
using MoreAt = std::function<void(TraceState &state)>;

class Trace {
public:
    virtual ~Trace() = default;

    const std::vector<TracePhase> &phases() const { return phases_; }
    std::int64_t steps() const { return steps_; }
    // The result's size, and the frame's.
    int resultWidth() const { return tables_.resultWidth; }
    int resultHeight() const { return tables_.resultHeight; }
    int frameWidth() const { return tables_.before.width(); }
    int frameHeight() const { return tables_.before.height(); }
    // The phase of step k (0 <= k < steps()) and its place within it.
    int phaseOf(std::int64_t k) const;
    std::int64_t firstOf(int phase) const; // the first step of a phase

    // The pixel step k visits; none for a step that visits none.
    virtual std::optional<TracePoint> pixelAt(std::int64_t k) const = 0;
    // The step that writes the result's pixel (x, y) (the last draw for
    // noise); none outside the result, or when no step writes it.
    virtual std::optional<std::int64_t> stepOf(int x, int y) const = 0;
    // Marks in `written` (resultWidth() entries) the pixels of the result's
    // row y that the first `done` steps wrote; costs the row and the steps
    // that wrote in it, never the picture.
    virtual void writtenInRow(int y, std::int64_t done, std::span<bool> written) const;
    // The frame before any step: a table of its own holding `before`.
    PixelRows start() const { return tables_.before.clone(); }
    // Turns frame, which shows the output after `from` steps, into the
    // output after `to` steps.
    virtual void move(PixelRows &frame, std::int64_t from, std::int64_t to) const;
    // The state after `done` steps.
    virtual TraceState state(std::int64_t done) const;
    // Why the result's pixel (x, y) holds its value, as the command's
    // explainer says; empty where the trace has none.
    Explanation explain(int x, int y) const { return explain_ ? explain_(x, y) : Explanation{}; }

protected:
    Trace(TraceTables tables, std::vector<TracePhase> phases, ExplainAt explain);
    // The part of state() common to every trace: the step, its phase and pixel.
    TraceState baseState(std::int64_t done) const;
    // The writing phase, if any: pixels in reading order over the result.
    int writingPhase() const;

    TraceTables tables_;

    ExplainAt explain_;

private:
    std::vector<TracePhase> phases_;
    std::int64_t steps_ = 0;
};

// A run that writes the result's pixels once each, in reading order, in its
// last phase (the earlier phases visit no pixel, or the pixels read in
// reading order). state() adds what `explain` says of the pixel (its window
// and grids, its value) and what `more` adds (a carry, a table); where the
// explanation costs more than a step should (labeling's, made from a pass
// over the picture), explainsState false leaves it to explain(), and the
// value is the finished result's.
std::unique_ptr<Trace> scanTrace(TraceTables tables, std::vector<TracePhase> phases, ExplainAt explain,
                                 MoreAt more = {}, bool explainsState = true);

// The phases of a command that only writes its pixels.
std::vector<TracePhase> pixelsOnly(int width, int height);

} // namespace pixtarel
