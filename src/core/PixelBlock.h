// Memory for a pixel table: one block for all its rows.
//
// Large blocks are mapped on 2 MiB boundaries and offered to transparent huge
// pages, so that first touching a fresh picture costs a fault per 2 MiB
// instead of one per 4 KiB. The last two large blocks given back are kept for
// the next tables of their size (a command may hold two at once): a command
// repeated on one picture then writes into memory that is already there
// instead of mapping it afresh. Kept blocks are the system's to take back
// when it runs short (their pages are offered as free, and are simply there
// again when written before it took them), and they never hold more than
// the limit set for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pixtarel {

// At least bytes of unset memory, 64-byte aligned. Throws std::bad_alloc.
// Safe to call from any thread, as are the others.
void *takePixelBlock(std::size_t bytes);
// Gives back a block taken with the same bytes.
void givePixelBlock(void *block, std::size_t bytes) noexcept;
// A block that is given back when its last owner is gone.
std::shared_ptr<std::uint8_t> allocatePixelBlock(std::size_t bytes);

// Gives the kept blocks back to the system (when memory runs short);
// returns their bytes.
std::size_t releaseKeptPixelBlocks();
// The most bytes kept for reuse (no limit by default); a block larger than
// that goes straight back to the system, and the oldest kept go first to
// make room. Lowering it gives back what lies beyond it.
void setKeptPixelBlockLimit(std::size_t bytes);
// The bytes of the blocks kept now.
std::size_t keptPixelBlockBytes();

} // namespace pixtarel
