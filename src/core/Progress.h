// How far a long operation is, and whether it should stop.
//
// An operation counts the rows it has finished with advance(), from any of
// its threads, and stops at the next row once cancel() has been called, by
// throwing Cancelled; whoever started it reads done() and may cancel() from
// any other thread. An operation that stops this way has written nothing its
// caller keeps: its result is simply not returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace pixtarel {

class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

class Progress {
public:
    // The rows an operation will report in all, set by the operation itself.
    void setTotal(std::int64_t rows) noexcept { total_.store(rows, std::memory_order_relaxed); }
    std::int64_t total() const noexcept { return total_.load(std::memory_order_relaxed); }
    std::int64_t done() const noexcept { return done_.load(std::memory_order_relaxed); }

    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

    // Counts rows done; throws Cancelled once the work is cancelled.
    void advance(std::int64_t rows = 1)
    {
        done_.fetch_add(rows, std::memory_order_relaxed);
        if (onAdvance)
            onAdvance();
        if (cancelled())
            throw Cancelled();
    }

    // Called at every advance: a seam for tests that need an operation slow.
    std::function<void()> onAdvance;

private:
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> done_{0};
    std::atomic<bool> cancelled_{false};
};

// Advances progress when there is one: operations take a Progress * that may
// be null (the plain calls, the reference definitions).
inline void advance(Progress *progress, std::int64_t rows = 1)
{
    if (progress)
        progress->advance(rows);
}

} // namespace pixtarel
