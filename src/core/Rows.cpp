#include "core/Rows.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace pixtarel {
namespace {

std::mutex limitMutex;
std::unique_ptr<tbb::global_control> limitControl;
// Runs the ranges with exactly the limit's threads, more than the cores
// included, so that a limit of 7 splits rows seven ways on any machine.
std::unique_ptr<tbb::task_arena> limitArena;
std::atomic<std::int64_t> stepCap{0};

} // namespace

void setThreadLimit(int n)
{
    const std::lock_guard lock(limitMutex);
    limitArena.reset();
    limitControl.reset();
    if (n > 0) {
        limitControl = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                             static_cast<std::size_t>(n));
        limitArena = std::make_unique<tbb::task_arena>(n);
    }
}

int threadLimit()
{
    return static_cast<int>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

void setStepPixelsCap(std::int64_t pixels)
{
    stepCap.store(pixels, std::memory_order_relaxed);
}

std::int64_t stepPixelsCap()
{
    return stepCap.load(std::memory_order_relaxed);
}

void forEachRowRange(int rows, int step, const std::function<void(int begin, int end)> &range)
{
    if (rows <= 0)
        return;
    step = std::max(step, 1);
    // One step needs no threads; most small pictures end here.
    if (rows <= step || threadLimit() <= 1) {
        range(0, rows);
        return;
    }
    const int steps = (rows + step - 1) / step;
    const auto spread = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, steps), [&](const tbb::blocked_range<int> &part) {
            range(part.begin() * step, std::min(part.end() * step, rows));
        });
    };
    if (limitArena)
        limitArena->execute(spread);
    else
        spread();
}

} // namespace pixtarel
