#include "core/PixelBlock.h"

#include <sys/mman.h>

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

// The one large block kept for reuse. Never destroyed, so that a table freed
// during exit still finds it.
struct Kept {
    std::mutex mutex;
    Mapping block;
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

Mapping exchangeKept(Mapping with)
{
    const std::lock_guard lock(kept().mutex);
    return std::exchange(kept().block, with);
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
    Mapping mapping = exchangeKept({});
    if (mapping.bytes == size)
        return mapping.at;
    unmap(mapping); // of another size: given back before more is mapped
    return mapAligned(size).at;
}

void givePixelBlock(void *block, std::size_t bytes) noexcept
{
    if (bytes < kHugePage) {
        ::operator delete(block, kSmallAlignment);
        return;
    }
    unmap(exchangeKept({block, mappedSize(bytes)}));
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

void releaseKeptPixelBlock()
{
    unmap(exchangeKept({}));
}

} // namespace pixtarel
