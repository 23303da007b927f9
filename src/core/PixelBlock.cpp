#include "core/PixelBlock.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

namespace pixtarel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::align_val_t kSmallAlignment{64};

struct Mapping {
    std::uint8_t *at = nullptr;
    std::size_t bytes = 0;
};

// The one large block kept for reuse; tables may die on any thread.
std::mutex keptMutex;
Mapping kept;

void unmap(Mapping mapping)
{
    if (mapping.at)
        ::munmap(mapping.at, mapping.bytes);
}

Mapping takeKept(std::size_t bytes)
{
    const std::lock_guard lock(keptMutex);
    Mapping mapping{};
    if (kept.bytes == bytes)
        std::swap(mapping, kept);
    return mapping;
}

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

void giveBack(Mapping mapping)
{
    Mapping older;
    {
        const std::lock_guard lock(keptMutex);
        older = kept;
        kept = mapping;
    }
    unmap(older);
}

} // namespace

std::shared_ptr<std::uint8_t> allocatePixelBlock(std::size_t bytes)
{
    if (bytes < kHugePage) {
        auto *block = static_cast<std::uint8_t *>(::operator new(bytes == 0 ? 1 : bytes, kSmallAlignment));
        return {block, [](std::uint8_t *p) { ::operator delete(p, kSmallAlignment); }};
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    Mapping mapping = takeKept(rounded);
    if (!mapping.at) {
        releaseKeptPixelBlock(); // of another size: make room before mapping more
        mapping = mapAligned(rounded);
    }
    try {
        return {mapping.at, [rounded](std::uint8_t *p) { giveBack({p, rounded}); }};
    } catch (...) {
        unmap(mapping);
        throw;
    }
}

void releaseKeptPixelBlock()
{
    Mapping older;
    {
        const std::lock_guard lock(keptMutex);
        std::swap(older, kept);
    }
    unmap(older);
}

} // namespace pixtarel
