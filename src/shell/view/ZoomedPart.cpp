#include "shell/view/ZoomedPart.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>

namespace {

// Rows of a block from one place to another, in the same image or another:
// moving down, the last row first, so that no row is overwritten before it
// is read; memmove takes care of overlap within a row.
void moveBlock(const std::uint8_t *fromBits, qsizetype fromStride, QPoint from, std::uint8_t *toBits,
               qsizetype toStride, QPoint to, QSize size)
{
    const auto moveRow = [&](int i) {
        std::memmove(toBits + (to.y() + i) * toStride + 4 * qsizetype{to.x()},
                     fromBits + (from.y() + i) * fromStride + 4 * qsizetype{from.x()},
                     4 * static_cast<std::size_t>(size.width()));
    };
    if (to.y() > from.y()) {
        for (int i = size.height(); i-- > 0;)
            moveRow(i);
    } else {
        for (int i = 0; i < size.height(); ++i)
            moveRow(i);
    }
}

} // namespace

void ZoomedPart::cover(const QImage &picture, Zoom zoom, QRect area, const QFont &font, bool printValues)
{
    if (zoom != zoom_ || picture.cacheKey() != pictureKey_ || printValues != printsValues_) {
        printsValues_ = printValues;
        made_ = QRect();
        zoom_ = zoom;
        pictureKey_ = picture.cacheKey();
    }
    if (zoom.step >= 5 && printsValues_) {
        const int pixelSize = (1 << zoom.step) * 9 / 32;
        if (pixelSize != valueMasksPixelSize_ || font != valueFont_) {
            makeValueMasks(font, pixelSize);
            made_ = QRect();
        }
    }
    if (area.isEmpty() || made_.contains(area))
        return;

    // What is already made moves to its place in the new area; the rest is
    // made afresh.
    const QRect kept = made_ & area;
    if (buffer_.width() < area.width() || buffer_.height() < area.height()) {
        QImage larger(area.size().expandedTo(buffer_.size()), QImage::Format_RGB32);
        if (!kept.isEmpty())
            moveBlock(buffer_.constBits(), buffer_.bytesPerLine(), kept.topLeft() - made_.topLeft(), larger.bits(),
                      larger.bytesPerLine(), kept.topLeft() - area.topLeft(), kept.size());
        buffer_ = std::move(larger);
    } else if (!kept.isEmpty()) {
        std::uint8_t *bits = buffer_.bits();
        moveBlock(bits, buffer_.bytesPerLine(), kept.topLeft() - made_.topLeft(), bits, buffer_.bytesPerLine(),
                  kept.topLeft() - area.topLeft(), kept.size());
    }
    made_ = area;
    for (const QRect &strip : QRegion(area).subtracted(QRegion(kept)))
        make(picture, strip, strip.topLeft() - area.topLeft());
}

// Every screen pixel depends on its place in the zoomed picture alone, so a
// strip made on its own matches the same pixels made with the whole area.
void ZoomedPart::make(const QImage &picture, QRect area, QPoint at)
{
    if (zoom_.step < 0) {
        reduce(picture, area, at);
    } else {
        enlarge(picture, area, at);
        if (zoom_.step >= 5 && printsValues_)
            printValues(picture, area, at);
    }
}

namespace {

// The first pixel of each block of 2^k: a constant stride the compiler can
// unroll, where a variable one would leave a load per pixel in a loop.
template <int k>
void firstOfEachBlock(const std::uint32_t *source, int count, std::uint32_t *out)
{
    for (int i = 0; i < count; ++i)
        out[i] = source[static_cast<std::ptrdiff_t>(i) << k];
}

} // namespace

void ZoomedPart::reduce(const QImage &picture, QRect area, QPoint at)
{
    static_assert(Zoom::kMinStep == -4, "a reduction for every step");
    const int k = -zoom_.step;
    void (*const reduceRow)(const std::uint32_t *, int, std::uint32_t *) =
        k == 1 ? firstOfEachBlock<1> : k == 2 ? firstOfEachBlock<2> : k == 3 ? firstOfEachBlock<3> : firstOfEachBlock<4>;
    const std::ptrdiff_t x0 = static_cast<std::ptrdiff_t>(area.left()) << k;
    for (int row = 0; row < area.height(); ++row) {
        const auto *source = reinterpret_cast<const std::uint32_t *>(picture.constScanLine((area.top() + row) << k));
        auto *out = reinterpret_cast<std::uint32_t *>(buffer_.scanLine(at.y() + row)) + at.x();
        reduceRow(source + x0, area.width(), out);
    }
}

namespace {

// Half the pixel, half middle grey: a grid line that shows on light and dark
// pictures alike.
std::uint32_t gridded(std::uint32_t pixel)
{
    return ((pixel & 0xFEFEFEu) >> 1) + 0xFF404040u;
}

// out[c] = source[(offset + c) >> s] for c < width, s being 1 or 2: the cut
// run at each end a pixel at a time, the whole runs between as plain stores.
void widenShortRuns(const std::uint32_t *source, int offset, int width, int s, std::uint32_t *out)
{
    const int cell = 1 << s;
    int c = 0;
    for (; c < width && ((offset + c) & (cell - 1)) != 0; ++c)
        out[c] = source[(offset + c) >> s] | 0xFF000000u;
    const std::uint32_t *pixel = source + ((offset + c) >> s);
    if (s == 1) {
        for (; c + 2 <= width; c += 2, ++pixel)
            out[c] = out[c + 1] = *pixel | 0xFF000000u;
    } else {
        for (; c + 4 <= width; c += 4, ++pixel)
            out[c] = out[c + 1] = out[c + 2] = out[c + 3] = *pixel | 0xFF000000u;
    }
    for (; c < width; ++c)
        out[c] = source[(offset + c) >> s] | 0xFF000000u;
}

} // namespace

// Each picture row is widened once; the screen rows it covers are copies, the
// first of them (from 8 times) a grid line.
void ZoomedPart::enlarge(const QImage &picture, QRect area, QPoint at)
{
    const int s = zoom_.step;
    const int cell = 1 << s;
    const bool grid = s >= 3;
    const int width = area.width();
    const int firstPixel = area.left() >> s;
    const int firstGridColumn = (cell - (area.left() & (cell - 1))) & (cell - 1);
    const auto outRow = [&](int row) {
        return reinterpret_cast<std::uint32_t *>(buffer_.scanLine(at.y() + row)) + at.x();
    };
    int widenedRow = -1;
    for (int row = 0; row < area.height(); ++row) {
        const int y = area.top() + row;
        std::uint32_t *out = outRow(row);
        const bool gridRow = grid && (y & (cell - 1)) == 0;
        if ((y >> s) != widenedRow || gridRow || row == 0) {
            const auto *source = reinterpret_cast<const std::uint32_t *>(picture.constScanLine(y >> s));
            if (s <= 2) { // runs too short for fill: whole runs stored directly
                widenShortRuns(source, area.left(), width, s, out);
            } else { // runs of one picture pixel, the first maybe cut by the edge
                int column = 0;
                for (int pixel = firstPixel; column < width; ++pixel) {
                    const int runEnd = std::min(width, ((pixel + 1) << s) - area.left());
                    std::fill(out + column, out + runEnd, source[pixel] | 0xFF000000u);
                    column = runEnd;
                }
            }
            if (gridRow) {
                for (int c = 0; c < width; ++c)
                    out[c] = gridded(out[c]);
            } else if (grid) {
                for (int c = firstGridColumn; c < width; c += cell)
                    out[c] = gridded(out[c]);
            }
            widenedRow = gridRow ? -1 : y >> s;
        } else {
            std::memcpy(out, outRow(row - 1), static_cast<std::size_t>(width) * 4);
        }
    }
}

// The 256 texts are rendered once per font and size, and kept as their inked
// pixels, so that printing a value is a few stores.
void ZoomedPart::makeValueMasks(const QFont &font, int pixelSize)
{
    QFont small = font;
    small.setPixelSize(pixelSize);
    small.setStyleHint(QFont::Monospace);
    // Crisp digits: every inked pixel is wholly ink, so painting one is a store.
    small.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(small);
    for (int v = 0; v < 256; ++v) {
        // Only the inked box, so that the mask holds few pixels.
        const QString text = QString::number(v);
        const QRect box = metrics.tightBoundingRect(text).adjusted(-1, -1, 1, 1);
        QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter painter(&mask);
        painter.setFont(small);
        painter.setPen(Qt::white);
        painter.drawText(-box.topLeft(), text);
        painter.end();
        ValueMask &kept = valueMasks_[v];
        kept.size = box.size();
        kept.inks.clear();
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if (qAlpha(mask.pixel(x, y)) >= 128)
                    kept.inks.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
    }
    valueFont_ = font;
    valueMasksPixelSize_ = pixelSize;
}

// Red, green and blue values, one line each, in black on light pixels and
// white on dark ones; ink outside the part being made is left out.
void ZoomedPart::printValues(const QImage &picture, QRect area, QPoint at)
{
    const int cell = 1 << zoom_.step;
    const QRect pixels(QPoint(area.left() >> zoom_.step, area.top() >> zoom_.step),
                       QPoint(area.right() >> zoom_.step, area.bottom() >> zoom_.step));
    const int line = cell / 3;
    const QRect target(at, area.size());
    // Taken once: QImage::scanLine checks for sharing at every call.
    std::uint8_t *const bits = buffer_.bits();
    const qsizetype stride = buffer_.bytesPerLine();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const std::uint8_t *row = picture.constScanLine(y);
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const std::uint8_t *p = row + 4 * static_cast<std::ptrdiff_t>(x);
            const int blue = p[0], green = p[1], red = p[2];
            const std::uint32_t ink = inkIsBlack(red, green, blue) ? 0xFF000000u : 0xFFFFFFFFu;
            const QPoint corner = QPoint(x * cell, y * cell) - area.topLeft() + at;
            const int values[3] = {red, green, blue};
            for (int i = 0; i < 3; ++i) {
                const ValueMask &mask = valueMasks_[values[i]];
                const QPoint origin = corner + QPoint((cell - mask.size.width()) / 2,
                                                      i * line + (line - mask.size.height()) / 2);
                const bool whole = target.contains(QRect(origin, mask.size));
                for (const ValueMask::Ink &dot : mask.inks) {
                    const int inkX = origin.x() + dot.x, inkY = origin.y() + dot.y;
                    if (!whole && !target.contains(inkX, inkY))
                        continue;
                    std::memcpy(bits + inkY * stride + 4 * inkX, &ink, 4);
                }
            }
        }
    }
}
