/*
 * Makes and copies the blocks behind pixel tables, including the private copy a sharing table gets
 * before it is written.
 */
#include "core/PixelRows.h"

#include "core/PixelBlock.h"

#include <cstring>
#include <stdexcept>

namespace pixtarel {

PixelRows::PixelRows(int width, int height)
{
    if (!fitsImageLimit(width, height))
        throw std::length_error("picture size out of range");
    // Set before the block is taken, since bytes() is worked out from both.
    width_ = width;
    height_ = height;
    block_ = allocatePixelBlock(bytes()); // left unset: every op writes before it reads
}

PixelRows PixelRows::clone() const
{
    PixelRows copy(width_, height_);
    if (bytes() > 0)
        std::memcpy(copy.block_.get(), block_.get(), bytes());
    return copy;
}

void PixelRows::detach()
{
    *this = clone();
}

} // namespace pixtarel
