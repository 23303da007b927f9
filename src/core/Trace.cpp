/*
 * Maps a count of finished steps to what a step-by-step view of an operation shows, and brings a
 * frame from one such count to another. The phases' steps are numbered from 0 in one run, phase
 * after phase, so each lookup first finds the phase and then the place within it. Results are
 * drawn from the finished tables, with the writing phase taken to make one result pixel per step
 * in reading order. The scan trace at the end supplies the step-to-pixel mapping that the shared
 * state code calls back into.
 */
#include "core/Trace.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace pixtarel {

Trace::Trace(TraceTables tables, std::vector<TracePhase> phases, ExplainAt explain)
    : tables_(std::move(tables)), explain_(std::move(explain)), phases_(std::move(phases))
{
    // move() copies from either table at the same row and column, so both need one size; the
    // result may be smaller and then fills their top left corner.
    if (tables_.before.width() != tables_.after.width() || tables_.before.height() != tables_.after.height()
        || tables_.resultWidth > tables_.before.width() || tables_.resultHeight > tables_.before.height())
        throw std::invalid_argument("a trace's tables must have one size, at least the result's");
    for (const TracePhase &phase : phases_)
        steps_ += phase.steps;
}

// Takes each passed phase's steps off k: with phases of 4 and 6 steps, k = 5 becomes 1 and gives
// phase 1, while k = 10 lies past the end and gives -1.
int Trace::phaseOf(std::int64_t k) const
{
    for (std::size_t p = 0; p < phases_.size(); ++p) {
        if (k < phases_[p].steps)
            return static_cast<int>(p);
        k -= phases_[p].steps;
    }
    return -1;
}

std::int64_t Trace::firstOf(int phase) const
{
    std::int64_t first = 0;
    for (int p = 0; p < phase; ++p)
        first += phases_[static_cast<std::size_t>(p)].steps;
    return first;
}

// The first phase that writes counts; -1 means none does, which callers check before indexing.
int Trace::writingPhase() const
{
    for (std::size_t p = 0; p < phases_.size(); ++p)
        if (phases_[p].writes)
            return static_cast<int>(p);
    return -1;
}

TraceState Trace::baseState(std::int64_t done) const
{
    TraceState s;
    s.done = std::clamp<std::int64_t>(done, 0, steps_);
    // Nothing is finished yet, so there is no last step to describe.
    if (s.done == 0)
        return s;
    // The state describes the last finished step, done - 1: with phases of 4 and 6 steps, done = 5
    // is step 4, the first of phase 1.
    s.phase = phaseOf(s.done - 1);
    s.inPhase = s.done - 1 - firstOf(s.phase);
    s.pixel = pixelAt(s.done - 1);
    return s;
}

TraceState Trace::state(std::int64_t done) const
{
    return baseState(done);
}

void Trace::writtenInRow(int y, std::int64_t done, std::span<bool> written) const
{
    // The writing phase's pixels in reading order.
    const int phase = writingPhase();
    // For a writing phase of 6 steps starting at step 4, done = 9 gives 5 pixels; in a result 3
    // wide, row 1 then has its first two written.
    const std::int64_t count =
        phase < 0 ? 0
                  : std::clamp<std::int64_t>(done - firstOf(phase), 0, phases()[static_cast<std::size_t>(phase)].steps);
    const std::int64_t start = std::int64_t{y} * resultWidth();
    for (std::size_t x = 0; x < written.size(); ++x)
        written[x] = start + static_cast<std::int64_t>(x) < count;
}

void Trace::move(PixelRows &frame, std::int64_t from, std::int64_t to) const
{
    // The writing phase's pixels in reading order: those between the two
    // positions come from the finished result going forward and from the
    // table before going back, a row's stretch at a time.
    const int phase = writingPhase();
    if (phase < 0)
        return;
    const std::int64_t first = firstOf(phase);
    const std::int64_t total = phases()[static_cast<std::size_t>(phase)].steps;
    // Clamped to the writing phase, so a move wholly inside other phases changes nothing. An empty
    // phase also ends here, before the division by width.
    const std::int64_t a = std::clamp<std::int64_t>(from - first, 0, total);
    const std::int64_t b = std::clamp<std::int64_t>(to - first, 0, total);
    if (a == b)
        return;
    const PixelRows &source = b > a ? tables_.after : tables_.before;
    const int width = tables_.resultWidth;
    // With width 3, going from 2 to 5 copies one pixel at the end of row 0, then two at the start
    // of row 1.
    for (std::int64_t at = std::min(a, b), end = std::max(a, b); at < end;) {
        const int y = static_cast<int>(at / width);
        const int x = static_cast<int>(at % width);
        const std::int64_t run = std::min<std::int64_t>(width - x, end - at);
        std::memcpy(frame[y] + 4 * static_cast<std::size_t>(x), source[y] + 4 * static_cast<std::size_t>(x),
                    4 * static_cast<std::size_t>(run));
        at += run;
    }
}

std::vector<TracePhase> pixelsOnly(int width, int height)
{
    return {{"Pixels", std::int64_t{width} * height, true, true}};
}

namespace {

class ScanTrace final : public Trace {
public:
    ScanTrace(TraceTables tables, std::vector<TracePhase> phases, ExplainAt explain, MoreAt more, bool explainsState)
        : Trace(std::move(tables), std::move(phases), std::move(explain)), more_(std::move(more)),
          explainsState_(explainsState)
    {
    }

    std::optional<TracePoint> pixelAt(std::int64_t k) const override
    {
        const int phase = phaseOf(k);
        if (phase < 0 || !phases()[static_cast<std::size_t>(phase)].visitsPixels || resultWidth() == 0)
            return std::nullopt;
        const std::int64_t i = k - firstOf(phase);
        return TracePoint{static_cast<int>(i % resultWidth()), static_cast<int>(i / resultWidth())};
    }

    // The inverse of pixelAt() for the writing phase; a pixel outside the result has no step.
    std::optional<std::int64_t> stepOf(int x, int y) const override
    {
        const int phase = writingPhase();
        if (phase < 0 || x < 0 || y < 0 || x >= resultWidth() || y >= resultHeight())
            return std::nullopt;
        return firstOf(phase) + std::int64_t{y} * resultWidth() + x;
    }

    TraceState state(std::int64_t done) const override
    {
        TraceState s = baseState(done);
        // The pixel is tested first: at done = 0 there is none, and no phase to look up.
        if (s.pixel && phases()[static_cast<std::size_t>(s.phase)].writes) {
            if (explain_ && explainsState_) {
                Explanation e = explain_(s.pixel->x, s.pixel->y);
                s.value = e.value;
                s.area = e.area;
                s.grids = std::move(e.grids);
            } else {
                s.value = rgbAt(tables_.after, s.pixel->x, s.pixel->y);
            }
        }
        // Runs last, so it gets the state with its value already filled in, and also runs for
        // steps without a pixel.
        if (more_)
            more_(s);
        return s;
    }

private:
    MoreAt more_;
    bool explainsState_;
};

} // namespace

std::unique_ptr<Trace> scanTrace(TraceTables tables, std::vector<TracePhase> phases, ExplainAt explain, MoreAt more,
                                 bool explainsState)
{
    return std::make_unique<ScanTrace>(std::move(tables), std::move(phases), std::move(explain), std::move(more),
                                       explainsState);
}

} // namespace pixtarel
