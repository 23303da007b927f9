/*
 * Storage and helpers for 3x3 window filters: uninitialised channel planes, a check of the result
 * table, and copies of source pixels.
 */
#include "ops/filters/WindowSweep.h"

#include <stdexcept>
#include <string>

namespace pixtarel::window {

// Three rows times three channels per pixel column; a row must be filled before a kernel reads it.
ChannelPlanes::ChannelPlanes(int width)
    : width_(width), planes_(std::make_unique_for_overwrite<float[]>(9 * static_cast<std::size_t>(width)))
{
}

void requireOutput(const PixelRows &source, const PixelRows &out, const char *operation)
{
    // Written in place, row y would overwrite values that the window of row y + 1 still reads.
    if (&source == &out)
        throw std::invalid_argument(std::string(operation) + ": the result needs a table of its own");
    if (out.width() != source.width() || out.height() != source.height())
        throw std::invalid_argument(std::string(operation)
                                    + ": the result table must have the size of the image");
}

void copyAll(const PixelRows &source, PixelRows &out)
{
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(out[y], source[y], source.rowBytes());
}

void copyEnds(const PixelRows &source, PixelRows &out, int y)
{
    // Five pixels of four bytes give 20 - 4 = 16; the row needs at least one pixel.
    const std::size_t last = source.rowBytes() - kBytesPerPixel;
    std::memcpy(out[y], source[y], kBytesPerPixel);
    std::memcpy(out[y] + last, source[y] + last, kBytesPerPixel);
}

} // namespace pixtarel::window
