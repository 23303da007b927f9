// Rows of an operation spread over the cores.
//
// An operation whose output rows do not depend on one another hands them to
// forRowRanges, which splits them into ranges, runs the ranges on up to
// threadLimit() threads, and counts each step of rows done on the operation's
// Progress. Every row is computed by the same code whatever thread takes it,
// so the result is the same bytes for any number of threads.
#pragma once

#include "core/Progress.h"

#include <cstdint>
#include <functional>

namespace pixtarel {

// n threads for the operations from now on, the caller's included, even
// beyond the cores; 0 or less: as many as there are cores (the default). Set
// it while no operation runs.
void setThreadLimit(int n);
// The threads the operations may use now.
int threadLimit();

// Sets the total an operation will report, and stops it before it starts
// when it is already cancelled. progress may be null.
inline void beginProgress(Progress *progress, std::int64_t total)
{
    if (!progress)
        return;
    progress->setTotal(total);
    if (progress->cancelled())
        throw Cancelled();
}

// Caps the pixels of a step below (0: no cap, the default). Small steps
// split even small pictures over the threads: a seam for the tests that
// hold every split against one thread.
void setStepPixelsCap(std::int64_t pixels);
std::int64_t stepPixelsCap();

// Rows per progress step, for rows of `pixels` pixels: at least one row, and
// enough rows that a step holds about minPixels pixels, so that counting a
// step costs next to nothing beside the work of its rows.
inline int rowsPerStep(std::int64_t pixels, std::int64_t minPixels)
{
    if (const std::int64_t cap = stepPixelsCap(); cap > 0 && cap < minPixels)
        minPixels = cap;
    if (pixels <= 0)
        return 1;
    const std::int64_t rows = (minPixels + pixels - 1) / pixels;
    return rows > (1 << 20) ? 1 << 20 : static_cast<int>(rows);
}

// Calls range(begin, end) for ranges that together cover rows [0, rows),
// several at once on several threads, each range a whole number of steps
// of `step` rows but for the last; returns when all are done. With one
// thread the single range is all the rows. An exception a range throws
// (Cancelled above all) stops the ranges not yet begun, waits for those
// running, and reaches the caller.
void forEachRowRange(int rows, int step, const std::function<void(int begin, int end)> &range);

// Walks rows [begin, end) in steps of at most `step` rows: stops before a
// step once progress is cancelled, calls body(first, stop) and counts the
// step's rows, each as `weight` (the result rows one row makes).
template <class Body>
void stepRows(Progress *progress, int begin, int end, int step, Body &&body, std::int64_t weight = 1)
{
    for (int at = begin; at < end;) {
        if (progress && progress->cancelled())
            throw Cancelled();
        const int stop = end - at > step ? at + step : end;
        body(at, stop);
        advance(progress, weight * (stop - at));
        at = stop;
    }
}

// The usual pair: rows [0, rows) over the cores, body(first, stop) for each
// step. Operations whose rows share working state per range (rolling
// windows) use forEachRowRange and stepRows themselves.
template <class Body>
void forRowRanges(int rows, Progress *progress, int step, Body &&body)
{
    forEachRowRange(rows, step, [&](int begin, int end) { stepRows(progress, begin, end, step, body); });
}

} // namespace pixtarel
