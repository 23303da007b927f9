// Faults in a fresh table's memory on another thread while a decoder fills
// it from its top row. The system zeroes every page a process first
// touches; for a large PNG that is about a quarter of the decoding's time,
// and done beside it the decoder only writes. The pages are made present, never
// written: whatever the decoder has put there stays.
#pragma once

#include "core/PixelRows.h"

#include <atomic>
#include <cstddef>
#include <thread>

namespace pixtarel {

class PagesAhead {
public:
    // Tables smaller than atLeast bytes are left to the decoder: starting a
    // thread would cost more than it saves.
    explicit PagesAhead(const PixelRows &table, std::size_t atLeast = std::size_t{64} << 20);
    // Stops, and waits for the thread.
    ~PagesAhead();
    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace pixtarel
