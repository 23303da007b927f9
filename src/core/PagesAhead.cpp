#include "core/PagesAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace pixtarel {
namespace {

// A few huge pages at a time, so that a stop is heeded soon.
constexpr std::uintptr_t kStep = std::uintptr_t{8} << 20;

} // namespace

PagesAhead::PagesAhead(const PixelRows &table, std::size_t atLeast)
{
#ifdef MADV_POPULATE_WRITE
    if (table.empty() || table.bytes() < atLeast)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(table[0]);
    const std::uintptr_t first = (start + page - 1) / page * page; // the pages wholly inside the table
    const std::uintptr_t end = (start + table.bytes()) / page * page;
    if (end <= first)
        return;
    // A system that refuses (an older kernel, or no memory to spare)
    // leaves the pages to the decoder, as without this.
    try {
        thread_ = std::thread([this, first, end] {
            for (std::uintptr_t at = first; at < end && !stop_.load(std::memory_order_relaxed); at += kStep)
                if (::madvise(reinterpret_cast<void *>(at), std::min(kStep, end - at), MADV_POPULATE_WRITE) != 0)
                    return;
        });
    } catch (const std::system_error &) {
        // No thread to be had: the decoder touches the pages itself.
    }
#else
    (void)table;
    (void)atLeast;
#endif
}

PagesAhead::~PagesAhead()
{
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable())
        thread_.join();
}

} // namespace pixtarel
