// Row kernels of the 3x3 filters (WindowKernelsHwy.cpp: written once, compiled
// for every instruction set, the best one chosen at run time) and the small
// pieces the filters share.
#pragma once

#include "core/Explanation.h"
#include "core/PixelRows.h"
#include "core/Progress.h"
#include "core/Rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pixtarel::detail {

// Pixels per progress step of a filter: a few nanoseconds each, so that
// counting a step is lost in its work.
inline constexpr std::int64_t kFilterStepPixels = std::int64_t{1} << 14;

// True when the image has at least one pixel with a full 3x3 window.
inline bool hasInterior(const PixelRows &image)
{
    return image.width() >= 3 && image.height() >= 3;
}

// What a filter returns for an image without interior: the image itself, in
// a table of its own, every row counted done.
inline PixelRows unchangedCopy(const PixelRows &image, Progress *progress)
{
    PixelRows out = image.clone();
    advance(progress, image.height());
    return out;
}

// The first and last pixel of row y of out become those of source.
inline void copyEnds(const PixelRows &source, PixelRows &out, int y)
{
    const std::size_t last = source.rowBytes() - kBytesPerPixel;
    std::memcpy(out[y], source[y], kBytesPerPixel);
    std::memcpy(out[y] + last, source[y] + last, kBytesPerPixel);
}

// A new table of source's size for a filter that keeps its border: the first
// and last rows copied and counted done. The filter writes the interior rows
// and copies their end pixels (copyEnds).
inline PixelRows withBorderRows(const PixelRows &source, Progress *progress)
{
    const int last = source.height() - 1;
    PixelRows out(source.width(), source.height());
    std::memcpy(out[0], source[0], source.rowBytes());
    std::memcpy(out[last], source[last], source.rowBytes());
    advance(progress, 2);
    return out;
}

// Source rows split into one float plane per colour channel (0 blue, 1 green,
// 2 red), for kernels that work in single precision. Three rows are kept and
// reused as the window moves down: row y lives in slot y % 3.
class ChannelPlanes {
public:
    explicit ChannelPlanes(int width)
        : width_(width), planes_(std::make_unique_for_overwrite<float[]>(9 * static_cast<std::size_t>(width)))
    {
    }
    float *plane(int y, int channel)
    {
        return planes_.get() + ((y % 3) * 3 + channel) * static_cast<std::size_t>(width_);
    }

private:
    int width_;
    std::unique_ptr<float[]> planes_;
};

// Byte kernels: the interior of one output row of width pixels from the
// source rows above, row and below. Fourth bytes come from row; the first and
// last pixel are left to the caller.
void medianRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below, std::uint8_t *out,
               int width);
void midpointRow(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below, std::uint8_t *out,
                 int width);

using ByteRowKernel = void (*)(const std::uint8_t *above, const std::uint8_t *row, const std::uint8_t *below,
                               std::uint8_t *out, int width);

// A filter of source bytes as they are (median, midpoint), which differ only
// by their byte kernel: each interior row from its window rows through
// rowKernel, its end pixels and the first and last rows copied. An image
// without interior comes back unchanged. Rows are spread over the cores and
// counted on progress.
inline PixelRows byteWindowFilter(const PixelRows &source, Progress *progress, ByteRowKernel rowKernel)
{
    beginProgress(progress, source.height());
    if (!hasInterior(source))
        return unchangedCopy(source, progress);
    PixelRows out = withBorderRows(source, progress);
    // Interior row y is step row y - 1.
    forRowRanges(source.height() - 2, progress, rowsPerStep(source.width(), kFilterStepPixels),
                 [&](int begin, int end) {
                     for (int y = begin + 1; y <= end; ++y) {
                         rowKernel(source[y - 1], source[y], source[y + 1], out[y], source.width());
                         copyEnds(source, out, y);
                     }
                 });
    return out;
}

// Fills the planes of source row y with its colour bytes, each multiplied by
// 0.11 and rounded to single precision.
void productRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width);

// Fills the planes of source row y with its colour bytes as they are.
void valueRow(const std::uint8_t *row, ChannelPlanes &planes, int y, int width);

// Plane kernels: the interior of output row y from the planes of rows y - 1,
// y and y + 1. Fourth bytes come from centre, source row y; the first and
// last pixel are left to the caller.
void meanRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width);
void prewittRow(ChannelPlanes &planes, int y, const std::uint8_t *centre, std::uint8_t *out, int width);

// The interior rows 1 .. height - 2 of a filter that works on planes, over
// the cores: toPlanes(y, planes) converts source row y, outRow(planes, y)
// writes output row y from rows y - 1 .. y + 1. Within a range each source
// row is converted once and serves three output rows; a range converts the
// two rows above its first afresh. Interior row y is step row y - 1.
template <class ToPlanes, class OutRow>
void planeWindowRows(const PixelRows &source, Progress *progress, ToPlanes &&toPlanes, OutRow &&outRow)
{
    const int width = source.width();
    const int step = rowsPerStep(width, kFilterStepPixels);
    forEachRowRange(source.height() - 2, step, [&](int begin, int end) {
        ChannelPlanes planes(width);
        toPlanes(begin, planes);
        toPlanes(begin + 1, planes);
        stepRows(progress, begin, end, step, [&](int first, int stop) {
            for (int y = first + 1; y <= stop; ++y) {
                toPlanes(y + 1, planes);
                outRow(planes, y);
            }
        });
    });
}

// The interior rows of a table that a 3x3 filter writes over, in bands that
// run at once on several threads. A band reads the row above its first and
// the row below its last, which its neighbours write: those are copied
// before any band starts. Within a band the rows go down in order, so the
// rows below the one written are still as they were. Bands are whole
// numbers of progress steps; one thread takes one band, and more threads
// four bands each, so that a slow band does not hold up the rest.
class OverwrittenBands {
public:
    OverwrittenBands(const PixelRows &table, int step)
        : rowBytes_(table.rowBytes()), step_(step)
    {
        const int interior = table.height() - 2;
        const int steps = (interior + step - 1) / step;
        const int threads = threadLimit();
        count_ = threads <= 1 ? 1 : std::min(steps, 4 * threads);
        firsts_.resize(static_cast<std::size_t>(count_) + 1);
        for (int b = 0; b <= count_; ++b) // interior row y is step row y - 1
            firsts_[static_cast<std::size_t>(b)] =
                1 + static_cast<int>(std::min<std::int64_t>(std::int64_t{steps} * b / count_ * step, interior));
        edges_ = std::make_unique_for_overwrite<std::uint8_t[]>(2 * static_cast<std::size_t>(count_) * rowBytes_);
        for (int b = 0; b < count_; ++b) {
            std::memcpy(edge(b, 0), table[first(b) - 1], rowBytes_);
            std::memcpy(edge(b, 1), table[last(b) + 1], rowBytes_);
        }
    }

    int count() const { return count_; }
    int first(int band) const { return firsts_[static_cast<std::size_t>(band)]; }
    int last(int band) const { return firsts_[static_cast<std::size_t>(band) + 1] - 1; }
    // Rows first(band) - 1 and last(band) + 1 as they were.
    const std::uint8_t *above(int band) const { return edges_.get() + 2 * static_cast<std::size_t>(band) * rowBytes_; }
    const std::uint8_t *below(int band) const { return above(band) + rowBytes_; }

    // Calls row(band, y) for every interior row y, each band's rows in order,
    // the bands over the cores, counting steps on progress.
    template <class Row>
    void run(Progress *progress, Row &&row) const
    {
        forEachRowRange(count_, 1, [&](int begin, int end) {
            for (int band = begin; band < end; ++band)
                stepRows(progress, first(band) - 1, last(band), step_, [&](int at, int stop) {
                    for (int y = at + 1; y <= stop; ++y)
                        row(band, y);
                });
        });
    }

private:
    std::uint8_t *edge(int band, int which)
    {
        return edges_.get() + (2 * static_cast<std::size_t>(band) + static_cast<std::size_t>(which)) * rowBytes_;
    }

    std::size_t rowBytes_;
    int step_;
    int count_ = 1;
    std::vector<int> firsts_;
    std::unique_ptr<std::uint8_t[]> edges_;
};

// byteWindowFilter's result written over source itself, the same bytes: each
// band keeps a copy of the row above the one it writes (two rows taking
// turns), since the kernel reads it after it was written. Everything it
// needs is had before the first byte is written, so that what it throws
// after is only Cancelled (the table then half written).
inline void byteWindowFilterInPlace(PixelRows &table, Progress *progress, ByteRowKernel rowKernel)
{
    beginProgress(progress, table.height());
    if (!hasInterior(table)) {
        advance(progress, table.height());
        return;
    }
    table.makeUnique();
    const OverwrittenBands bands(table, rowsPerStep(table.width(), kFilterStepPixels));
    const std::size_t rowBytes = table.rowBytes();
    const auto copies = std::make_unique_for_overwrite<std::uint8_t[]>(2 * static_cast<std::size_t>(bands.count()) * rowBytes);
    // Row y of a band as it was, in the band's slot for odd or even rows.
    const auto copyOf = [&](int band, int y) {
        return copies.get() + (2 * static_cast<std::size_t>(band) + static_cast<std::size_t>(y & 1)) * rowBytes;
    };
    advance(progress, 2); // the first and last rows stay as they are
    const int width = table.width();
    bands.run(progress, [&](int band, int y) {
        std::uint8_t *row = table[y];
        std::uint8_t *copy = copyOf(band, y);
        std::memcpy(copy, row, rowBytes);
        const std::uint8_t *above = y == bands.first(band) ? bands.above(band) : copyOf(band, y - 1);
        const std::uint8_t *below = y == bands.last(band) ? bands.below(band) : std::as_const(table)[y + 1];
        rowKernel(above, copy, below, row, width);
    });
}

// planeWindowRows over a table that the filter writes over, the same bytes:
// toPlanes(row, y, planes) converts source row y from the bytes at row,
// outRow(planes, y) writes table row y. A row is converted before the row
// above it is written, so a band needs no copies beyond its edges.
template <class ToPlanes, class OutRow>
void planeWindowRowsInPlace(PixelRows &table, Progress *progress, ToPlanes &&toPlanes, OutRow &&outRow)
{
    table.makeUnique();
    const int width = table.width();
    const OverwrittenBands bands(table, rowsPerStep(width, kFilterStepPixels));
    std::vector<ChannelPlanes> planes;
    planes.reserve(static_cast<std::size_t>(bands.count()));
    for (int b = 0; b < bands.count(); ++b)
        planes.emplace_back(width);
    bands.run(progress, [&](int band, int y) {
        ChannelPlanes &own = planes[static_cast<std::size_t>(band)];
        if (y == bands.first(band)) {
            toPlanes(bands.above(band), y - 1, own);
            toPlanes(std::as_const(table)[y], y, own);
        }
        toPlanes(y == bands.last(band) ? bands.below(band) : std::as_const(table)[y + 1], y + 1, own);
        outRow(own, y);
    });
}

// For the explanations of the 3x3 filters: a plain line and the pixel's own
// value when (x, y) is a border pixel, which `what` says happens to ("is
// copied unchanged", "is black"); none for an interior pixel.
std::optional<Explanation> explainBorder(const PixelRows &source, int x, int y, const char *what,
                                         std::optional<std::array<int, 3>> value);
// The nine values of one channel of the window around (x, y), in window order.
std::array<int, 9> windowValues(const PixelRows &source, int x, int y, int channel);
// "132 55 129 | 107 221 10 | 115 9 122": a window, row by row.
NumberedText windowText(const std::array<int, 9> &values);
// The window around (x, y) as a grid of its values, titled; weights,
// products and marks are the filter's to add.
ExplainGrid windowGrid(const std::array<int, 9> &values, int x, int y, std::string title);
// The 3 x 3 window around (x, y).
ReadArea windowArea(int x, int y);

} // namespace pixtarel::detail
