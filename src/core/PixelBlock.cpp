#include "core/PixelBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <utility>

namespace pixtarel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::align_val_t kSmallAlignment{64};

struct Mapping {
    void *at = nullptr;
    std::size_t bytes = 0;
};

// The large blocks kept for reuse, the most recently given back first: two,
// since a command may hold two tables of the picture's size at once (the
// labels and their colours). Never destroyed, so that a table freed during
// exit still finds them.
struct Kept {
    std::mutex mutex;
    std::array<Mapping, 2> blocks;
    std::size_t limit = SIZE_MAX;
};

Kept &kept()
{
    static Kept *kept = new Kept;
    return *kept;
}

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void unmap(Mapping mapping)
{
    if (mapping.at)
        ::munmap(mapping.at, mapping.bytes);
}

void unmapAll(const std::array<Mapping, 2> &blocks)
{
    for (const Mapping &block : blocks)
        unmap(block);
}

// A kept block of exactly this size; when there is none, every kept block
// is given back to the system first, so that old and new are never held
// together.
Mapping takeKept(std::size_t bytes)
{
    std::array<Mapping, 2> unfit{};
    {
        const std::lock_guard lock(kept().mutex);
        auto &blocks = kept().blocks;
        for (Mapping &block : blocks)
            if (block.bytes == bytes)
                return std::exchange(block, Mapping{});
        unfit = std::exchange(blocks, {});
    }
    unmapAll(unfit);
    return {};
}

// Takes out the kept blocks that, counted from the most recent, go beyond
// the limit; null mappings where none was taken.
std::array<Mapping, 2> beyondLimit(std::array<Mapping, 2> &blocks, std::size_t limit)
{
    std::array<Mapping, 2> beyond{};
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        bytes += blocks[i].bytes;
        if (bytes > limit)
            beyond[i] = std::exchange(blocks[i], Mapping{});
    }
    return beyond;
}

void keep(Mapping mapping)
{
    // Its pages are the system's to take while it lies here; written
    // before they were taken, they are simply there (no fault, no zeroing).
    ::madvise(mapping.at, mapping.bytes, MADV_FREE);
    std::array<Mapping, 2> dropped{};
    {
        const std::lock_guard lock(kept().mutex);
        auto &blocks = kept().blocks;
        if (mapping.bytes > kept().limit) {
            dropped[0] = mapping;
        } else {
            dropped[1] = blocks.back();
            std::move_backward(blocks.begin(), blocks.end() - 1, blocks.end());
            blocks.front() = mapping;
            const std::array<Mapping, 2> beyond = beyondLimit(blocks, kept().limit);
            if (beyond[1].at)
                dropped[0] = beyond[1];
        }
    }
    unmapAll(dropped);
}

// bytes is a whole number of huge pages.
Mapping mapAligned(std::size_t bytes)
{
    // Over-map by one huge page and trim both ends to a 2 MiB boundary.
    const std::size_t span = bytes + kHugePage;
    void *raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<std::uint8_t *>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
    if (head > 0)
        ::munmap(start, head);
    if (span - head > bytes)
        ::munmap(start + head + bytes, span - head - bytes);
    ::madvise(start + head, bytes, MADV_HUGEPAGE); // a hint: refused where the system has none
    return {start + head, bytes};
}

} // namespace

void *takePixelBlock(std::size_t bytes)
{
    if (bytes < kHugePage)
        return ::operator new(bytes == 0 ? 1 : bytes, kSmallAlignment);
    const std::size_t size = mappedSize(bytes);
    if (const Mapping mapping = takeKept(size); mapping.at)
        return mapping.at;
    return mapAligned(size).at;
}

void givePixelBlock(void *block, std::size_t bytes) noexcept
{
    if (bytes < kHugePage) {
        ::operator delete(block, kSmallAlignment);
        return;
    }
    keep({block, mappedSize(bytes)});
}

std::shared_ptr<std::uint8_t> allocatePixelBlock(std::size_t bytes)
{
    void *block = takePixelBlock(bytes);
    try {
        return {static_cast<std::uint8_t *>(block), [bytes](std::uint8_t *p) { givePixelBlock(p, bytes); }};
    } catch (...) {
        givePixelBlock(block, bytes);
        throw;
    }
}

std::size_t releaseKeptPixelBlocks()
{
    std::array<Mapping, 2> blocks{};
    {
        const std::lock_guard lock(kept().mutex);
        blocks = std::exchange(kept().blocks, {});
    }
    unmapAll(blocks);
    return blocks[0].bytes + blocks[1].bytes;
}

void setKeptPixelBlockLimit(std::size_t bytes)
{
    std::array<Mapping, 2> beyond{};
    {
        const std::lock_guard lock(kept().mutex);
        kept().limit = bytes;
        beyond = beyondLimit(kept().blocks, bytes);
    }
    unmapAll(beyond);
}

std::size_t keptPixelBlockBytes()
{
    const std::lock_guard lock(kept().mutex);
    return kept().blocks[0].bytes + kept().blocks[1].bytes;
}

} // namespace pixtarel
