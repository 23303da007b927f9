#include "platform/TImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>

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

// Only the exposed part is painted, straight from the bitmap: enlarged by
// Qt's nearest-neighbour blit, which is exact for whole-number factors, or
// reduced by taking one pixel of each block, never smoothed.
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
    if (zoom_.step < 0) {
        paintReduced(painter, exposed);
    } else {
        const int s = zoom_.step;
        const QRect area = exposed.translated(pan_);
        const QRect pixels(QPoint(area.left() >> s, area.top() >> s), QPoint(area.right() >> s, area.bottom() >> s));
        const QRect target(QPoint(pixels.left() << s, pixels.top() << s) - pan_, pixels.size() * (1 << s));
        painter.drawImage(target, bitmap->image(), pixels);
        if (s >= 3)
            paintGrid(painter, pixels);
        if (s >= 5)
            paintValues(painter, pixels);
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

void TImage::paintReduced(QPainter &painter, QRect exposed)
{
    const int k = -zoom_.step;
    if (reduced_.width() < exposed.width() || reduced_.height() < exposed.height())
        reduced_ = QImage(exposed.size().expandedTo(reduced_.size()), QImage::Format_RGB32);
    const TBitmap *bitmap = picture_.Bitmap();
    const int x0 = exposed.left() + pan_.x();
    for (int row = 0; row < exposed.height(); ++row) {
        const auto *source = reinterpret_cast<const std::uint32_t *>(
            bitmap->ScanLine((exposed.top() + row + pan_.y()) << k));
        auto *out = reinterpret_cast<std::uint32_t *>(reduced_.scanLine(row));
        for (int column = 0; column < exposed.width(); ++column)
            out[column] = source[static_cast<std::ptrdiff_t>(x0 + column) << k];
    }
    painter.drawImage(exposed.topLeft(), reduced_, QRect(QPoint(0, 0), exposed.size()));
}

// A thin line between pixels, grey and half transparent so that it shows on
// light and dark pictures alike.
void TImage::paintGrid(QPainter &painter, QRect pixels)
{
    const int s = zoom_.step;
    painter.setPen(QPen(QColor(128, 128, 128, 140), 0));
    const int top = (pixels.top() << s) - pan_.y();
    const int bottom = ((pixels.bottom() + 1) << s) - pan_.y();
    const int left = (pixels.left() << s) - pan_.x();
    const int right = ((pixels.right() + 1) << s) - pan_.x();
    for (int x = pixels.left(); x <= pixels.right() + 1; ++x)
        painter.drawLine((x << s) - pan_.x(), top, (x << s) - pan_.x(), bottom);
    for (int y = pixels.top(); y <= pixels.bottom() + 1; ++y)
        painter.drawLine(left, (y << s) - pan_.y(), right, (y << s) - pan_.y());
}

// Red, green and blue values, one line each, in black on light pixels and
// white on dark ones. The 256 texts are laid out once per size.
void TImage::paintValues(QPainter &painter, QRect pixels)
{
    const int cell = 1 << zoom_.step;
    const int pixelSize = cell * 9 / 32;
    auto &texts = valueTexts_;
    if (valueTextsPixelSize_ != pixelSize) {
        valueFont_ = font();
        valueFont_.setPixelSize(pixelSize);
        valueFont_.setStyleHint(QFont::Monospace);
        for (int v = 0; v < 256; ++v) {
            texts[v].setText(QString::number(v));
            texts[v].setTextFormat(Qt::PlainText);
            texts[v].prepare(QTransform(), valueFont_);
        }
        valueTextsPixelSize_ = pixelSize;
    }
    painter.setFont(valueFont_);
    const int line = cell / 3;
    const TBitmap *bitmap = picture_.Bitmap();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const std::uint8_t *row = bitmap->ScanLine(y);
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const std::uint8_t *p = row + 4 * static_cast<std::ptrdiff_t>(x);
            const int blue = p[0], green = p[1], red = p[2];
            const bool light = 299 * red + 587 * green + 114 * blue > 128 * 1000;
            painter.setPen(light ? Qt::black : Qt::white);
            const QPoint corner = QPoint(x * cell, y * cell) - pan_;
            const int values[3] = {red, green, blue};
            for (int i = 0; i < 3; ++i) {
                const QStaticText &text = texts[values[i]];
                const int dx = (cell - static_cast<int>(text.size().width())) / 2;
                const int dy = i * line + (line - static_cast<int>(text.size().height())) / 2;
                painter.drawStaticText(corner + QPoint(dx, dy), text);
            }
        }
    }
}
