#include "core/PixelRows.h"

#include <cstring>
#include <stdexcept>

namespace pixtarel {

PixelRows::PixelRows(int width, int height)
{
    if (!fitsImageLimit(width, height))
        throw std::length_error("picture size out of range");
    const auto count = static_cast<std::size_t>(height);
    const std::size_t bytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    auto rows = std::make_unique<std::unique_ptr<std::uint8_t[]>[]>(count);
    for (std::size_t y = 0; y < count; ++y)
        rows[y].reset(new std::uint8_t[bytes]); // left unset: every op writes before it reads
    rows_ = std::move(rows);
    width_ = width;
    height_ = height;
}

PixelRows PixelRows::clone() const
{
    PixelRows copy(width_, height_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(copy[y], (*this)[y], rowBytes());
    return copy;
}

} // namespace pixtarel
