#include "platform/TImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QFontMetrics>

#include <algorithm>
#include <cstring>

TImage::TImage(QWidget *parent, const char *name, QRect bounds) : QWidget(parent), bounds_(bounds)
{
    setObjectName(QString::fromLatin1(name));
    setGeometry(bounds);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    picture_.Bitmap()->setOnChange([this] { pictureChanged(); });
}

// AutoSize: the view takes the size of its picture. The repaint is only
// scheduled, so a handler that sets a million pixels costs one repaint.
void TImage::pictureChanged()
{
    const TBitmap *bitmap = picture_.Bitmap();
    update();
    if (!bitmap->Empty() && bounds_.size() != bitmap->image().size()) {
        bounds_.setSize(bitmap->image().size());
        if (onResized)
            onResized();
        else
            resize(zoomedSize());
    }
}

QSize TImage::zoomedSize() const
{
    return {static_cast<int>(zoom_.toView(Width())), static_cast<int>(zoom_.toView(Height()))};
}

void TImage::setZoom(Zoom zoom)
{
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    update();
}

void TImage::setPan(QPoint pan)
{
    if (pan == pan_)
        return;
    pan_ = pan;
    update();
}

std::optional<QPoint> TImage::pixelAt(QPoint point) const
{
    if (picture_.Bitmap()->Empty() || !rect().contains(point))
        return std::nullopt;
    const QPoint view = point + pan_;
    const QPoint pixel(static_cast<int>(zoom_.toPicture(view.x())), static_cast<int>(zoom_.toPicture(view.y())));
    if (pixel.x() >= picture_.Bitmap()->Width() || pixel.y() >= picture_.Bitmap()->Height())
        return std::nullopt;
    return pixel;
}

QRect TImage::cellOf(QPoint pixel) const
{
    const int side = zoom_.step >= 0 ? 1 << zoom_.step : 1;
    const QPoint topLeft(static_cast<int>(zoom_.toView(pixel.x())), static_cast<int>(zoom_.toView(pixel.y())));
    const QPoint reducedTopLeft(pixel.x() >> std::max(0, -zoom_.step), pixel.y() >> std::max(0, -zoom_.step));
    return QRect(zoom_.step >= 0 ? topLeft : reducedTopLeft, QSize(side, side)).translated(-pan_);
}

void TImage::setMarkedPixel(std::optional<QPoint> pixel)
{
    if (pixel == marked_)
        return;
    if (marked_)
        update(cellOf(*marked_).adjusted(-4, -4, 4, 4));
    marked_ = pixel;
    if (marked_)
        update(cellOf(*marked_).adjusted(-4, -4, 4, 4));
}

// Only the exposed part is painted, straight from the bitmap: at 1:1 by
// Qt's blit; enlarged or reduced into a reused buffer first, nearest
// neighbour, never smoothed, with the grid and the values drawn in.
void TImage::paintEvent(QPaintEvent *event)
{
    TBitmap *bitmap = picture_.Bitmap();
    bitmap->painted();
    QPainter painter(this);
    if (bitmap->Empty()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const QRect exposed = event->rect() & QRect(-pan_, zoomedSize());
    if (exposed.isEmpty())
        return;
    if (zoom_.step == 0) {
        painter.drawImage(exposed.topLeft(), bitmap->image(), exposed.translated(pan_));
    } else {
        if (buffer_.width() < exposed.width() || buffer_.height() < exposed.height())
            buffer_ = QImage(exposed.size().expandedTo(buffer_.size()), QImage::Format_RGB32);
        if (zoom_.step < 0)
            paintReduced(exposed);
        else
            paintEnlarged(exposed);
        painter.drawImage(exposed.topLeft(), buffer_, QRect(QPoint(0, 0), exposed.size()));
    }
    if (marked_) {
        const QRect cell = cellOf(*marked_);
        const QRect ring = cell.adjusted(-2, -2, 1, 1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(ring.adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(ring);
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

void TImage::paintReduced(QRect exposed)
{
    static_assert(Zoom::kMinStep == -4, "a reduction for every step");
    const int k = -zoom_.step;
    void (*const reduce)(const std::uint32_t *, int, std::uint32_t *) =
        k == 1 ? firstOfEachBlock<1> : k == 2 ? firstOfEachBlock<2> : k == 3 ? firstOfEachBlock<3> : firstOfEachBlock<4>;
    const TBitmap *bitmap = picture_.Bitmap();
    const std::ptrdiff_t x0 = static_cast<std::ptrdiff_t>(exposed.left() + pan_.x()) << k;
    for (int row = 0; row < exposed.height(); ++row) {
        const auto *source = reinterpret_cast<const std::uint32_t *>(
            bitmap->ScanLine((exposed.top() + row + pan_.y()) << k));
        reduce(source + x0, exposed.width(), reinterpret_cast<std::uint32_t *>(buffer_.scanLine(row)));
    }
}

namespace {

// Half the pixel, half middle grey: a grid line that shows on light and dark
// pictures alike.
std::uint32_t gridded(std::uint32_t pixel)
{
    return ((pixel & 0xFEFEFEu) >> 1) + 0xFF404040u;
}

} // namespace

namespace {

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
void TImage::paintEnlarged(QRect exposed)
{
    const int s = zoom_.step;
    const int cell = 1 << s;
    const bool grid = s >= 3;
    const TBitmap *bitmap = picture_.Bitmap();
    const QRect area = exposed.translated(pan_);
    const int width = exposed.width();
    const int firstPixel = area.left() >> s;
    const int firstGridColumn = (cell - (area.left() & (cell - 1))) & (cell - 1);
    int widenedRow = -1;
    for (int row = 0; row < exposed.height(); ++row) {
        const int y = area.top() + row;
        auto *out = reinterpret_cast<std::uint32_t *>(buffer_.scanLine(row));
        const bool gridRow = grid && (y & (cell - 1)) == 0;
        if ((y >> s) != widenedRow || gridRow || row == 0) {
            const auto *source = reinterpret_cast<const std::uint32_t *>(bitmap->ScanLine(y >> s));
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
            std::memcpy(out, buffer_.scanLine(row - 1), static_cast<std::size_t>(width) * 4);
        }
    }
    if (s >= 5)
        paintValues(exposed);
}

// Red, green and blue values, one line each, in black on light pixels and
// white on dark ones: the 256 texts are rendered once per size, and their
// inked pixels are set in the buffer.
void TImage::paintValues(QRect exposed)
{
    const int cell = 1 << zoom_.step;
    const int pixelSize = cell * 9 / 32;
    if (valueMasksPixelSize_ != pixelSize) {
        QFont font = this->font();
        font.setPixelSize(pixelSize);
        font.setStyleHint(QFont::Monospace);
        // Crisp digits: every inked pixel is wholly ink, so painting one is a store.
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics metrics(font);
        for (int v = 0; v < 256; ++v) {
            // Only the inked box, so that blending touches few pixels.
            const QString text = QString::number(v);
            const QRect box = metrics.tightBoundingRect(text).adjusted(-1, -1, 1, 1);
            QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter painter(&mask);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(-box.topLeft(), text);
            painter.end();
            // Kept as the inked pixels alone: most of a box is empty.
            ValueMask &kept = valueMasks_[v];
            kept.size = box.size();
            kept.inks.clear();
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x)
                    if (qAlpha(mask.pixel(x, y)) >= 128)
                        kept.inks.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
        }
        valueMasksPixelSize_ = pixelSize;
    }
    const QRect area = exposed.translated(pan_);
    const QRect pixels(QPoint(area.left() >> zoom_.step, area.top() >> zoom_.step),
                       QPoint(area.right() >> zoom_.step, area.bottom() >> zoom_.step));
    const int line = cell / 3;
    const TBitmap *bitmap = picture_.Bitmap();
    const QRect bufferRect(QPoint(0, 0), exposed.size());
    // Taken once: QImage::scanLine checks for sharing at every call.
    std::uint8_t *const bits = buffer_.bits();
    const qsizetype stride = buffer_.bytesPerLine();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const std::uint8_t *row = bitmap->ScanLine(y);
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const std::uint8_t *p = row + 4 * static_cast<std::ptrdiff_t>(x);
            const int blue = p[0], green = p[1], red = p[2];
            const bool light = 299 * red + 587 * green + 114 * blue > 128 * 1000;
            const std::uint32_t ink = light ? 0xFF000000u : 0xFFFFFFFFu;
            const QPoint corner = QPoint(x * cell, y * cell) - area.topLeft();
            const int values[3] = {red, green, blue};
            for (int i = 0; i < 3; ++i) {
                const ValueMask &mask = valueMasks_[values[i]];
                const QPoint at = corner + QPoint((cell - mask.size.width()) / 2,
                                                  i * line + (line - mask.size.height()) / 2);
                const bool whole = bufferRect.contains(QRect(at, mask.size));
                for (const ValueMask::Ink &dot : mask.inks) {
                    const int x = at.x() + dot.x, y = at.y() + dot.y;
                    if (!whole && !bufferRect.contains(x, y))
                        continue;
                    std::memcpy(bits + y * stride + 4 * x, &ink, 4);
                }
            }
        }
    }
}
