// Step Through: the document's last step as a walk over its own steps (see
// core/Trace.h), with frames of the right view as it stood after each.
//
//     std::unique_ptr<Trace> trace = traceLastStep(document);
//     PixelRows frame = trace->start();       // the right view before the step
//     trace->move(frame, 0, k);               // after k steps
//     TraceState state = trace->state(k);     // cursor, phase, carry, counts, labels, draw
//     Explanation why = trace->explain(x, y); // the inspector's text for a pixel written
//
// A frame is the whole right view: pixels no step has written yet show what
// it showed before the command (for a command that rewrites the working
// image, that image as it was; for an enlargement, the earlier right view
// over black where the new one is larger), and once every step is done the
// frame is the right view byte for byte.
#pragma once

#include "core/Explanation.h"
#include "core/Progress.h"
#include "core/Trace.h"
#include "document/Document.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace pixtarel {

// Why there is nothing to step through, in words for the user.
class NothingToStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The last step of the state shown, walkable. Throws NothingToStep when no
// command has run since the last Open or Use Result, or when the state
// before it was dropped from the history to make room. Labeling,
// equalization and noise make their tables here (a pass over the picture, or
// over the draws), counted on progress and cancelled there.
std::unique_ptr<Trace> traceLastStep(const Document &document, Progress *progress = nullptr);

// The trace of one command run on `read`, for tables made elsewhere (tests,
// the benchmarks): the command's own rows decide the phases and the state.
// labels: labeling's result on read, made when null.
// The state after a number of steps as one JSON object, for the frames the
// batch tool writes: the step, its phase and pixel, the value written, the
// window read with its grids, and the command's own state: IGS's carry,
// equalization's counts and tables, labeling's provisional labels within
// `region` with the pairs found there (and how many in all) and the
// resolution of the labels seen there, noise's draw.
QByteArray traceStateJson(const Trace &trace, const TraceState &state, const ReadArea &region);

std::unique_ptr<Trace> traceCommand(const Command &command, Typed typed, std::uint32_t seed, const PixelRows &read,
                                    TraceTables tables, std::shared_ptr<const LabelResult> labels = nullptr,
                                    Progress *progress = nullptr);

} // namespace pixtarel
