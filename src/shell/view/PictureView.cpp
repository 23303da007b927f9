#include "shell/view/PictureView.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

PictureView::PictureView(QWidget *parent, const char *name, QRect bounds) : TImage(parent, name, bounds) {}

QSize PictureView::zoomedSize() const
{
    return {static_cast<int>(zoom_.toView(Width())), static_cast<int>(zoom_.toView(Height()))};
}

void PictureView::setZoom(Zoom zoom)
{
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    update();
}

void PictureView::setPan(QPoint pan)
{
    if (pan == pan_)
        return;
    pan_ = pan;
    update();
}

std::optional<QPoint> PictureView::pixelAt(QPoint point) const
{
    if (Picture()->Bitmap()->Empty() || !rect().contains(point))
        return std::nullopt;
    const QPoint view = point + pan_;
    const QPoint pixel(static_cast<int>(zoom_.toPicture(view.x())), static_cast<int>(zoom_.toPicture(view.y())));
    if (pixel.x() >= Picture()->Bitmap()->Width() || pixel.y() >= Picture()->Bitmap()->Height())
        return std::nullopt;
    return pixel;
}

QRect PictureView::cellOf(QPoint pixel) const
{
    const int side = zoom_.step >= 0 ? 1 << zoom_.step : 1;
    const QPoint topLeft(static_cast<int>(zoom_.toView(pixel.x())), static_cast<int>(zoom_.toView(pixel.y())));
    const QPoint reducedTopLeft(pixel.x() >> std::max(0, -zoom_.step), pixel.y() >> std::max(0, -zoom_.step));
    return QRect(zoom_.step >= 0 ? topLeft : reducedTopLeft, QSize(side, side)).translated(-pan_);
}

void PictureView::setMarkedPixel(std::optional<QPoint> pixel)
{
    if (pixel == marked_)
        return;
    if (marked_)
        update(cellOf(*marked_).adjusted(-4, -4, 4, 4));
    marked_ = pixel;
    if (marked_)
        update(cellOf(*marked_).adjusted(-4, -4, 4, 4));
}

void PictureView::forEachCell(
    QRect exposed, const std::function<void(QPoint pixel, const std::uint8_t *bytes, QRect cell)> &print) const
{
    const QImage &image = Picture()->Bitmap()->image();
    const int cell = 1 << zoom_.step;
    const QRect area = exposed.translated(pan_);
    const int lastX = std::min(area.right() >> zoom_.step, image.width() - 1);
    const int lastY = std::min(area.bottom() >> zoom_.step, image.height() - 1);
    for (int y = area.top() >> zoom_.step; y <= lastY; ++y) {
        const std::uint8_t *row = image.constScanLine(y);
        for (int x = area.left() >> zoom_.step; x <= lastX; ++x)
            print(QPoint(x, y), row + 4 * static_cast<std::ptrdiff_t>(x),
                  QRect(x * cell - pan_.x(), y * cell - pan_.y(), cell, cell));
    }
}

// Red, green and blue, one line each, centred in each cell in sight, as the
// enlarged part prints them, in the screen's own pixels.
void PictureView::printValues(QPainter &painter, QRect exposed)
{
    const int line = (1 << zoom_.step) / 3;
    QFont small = font();
    small.setPixelSize((1 << zoom_.step) * 9 / 32);
    small.setStyleHint(QFont::Monospace);
    painter.setFont(small);
    forEachCell(exposed, [&](QPoint, const std::uint8_t *p, QRect cell) {
        const int values[3] = {p[2], p[1], p[0]};
        painter.setPen(ZoomedPart::inkIsBlack(p[2], p[1], p[0]) ? Qt::black : Qt::white);
        for (int i = 0; i < 3; ++i)
            painter.drawText(QRect(cell.left(), cell.top() + i * line, cell.width(), line), Qt::AlignCenter,
                             QString::number(values[i]));
    });
}

void PictureView::setCellText(std::function<QString(QPoint pixel)> text)
{
    cellText_ = std::move(text);
    update();
}

// Each cell's text in its centre, shrunk to fit the cell's width.
void PictureView::printCellTexts(QPainter &painter, QRect exposed)
{
    QFont small = font();
    small.setStyleHint(QFont::Monospace);
    forEachCell(exposed, [&](QPoint pixel, const std::uint8_t *p, QRect cell) {
        const QString text = cellText_(pixel);
        if (text.isEmpty())
            return;
        small.setPixelSize(
            std::max(4, std::min(cell.width() * 2 / 5, cell.width() * 3 / (2 * std::max<int>(1, text.size())))));
        painter.setFont(small);
        painter.setPen(ZoomedPart::inkIsBlack(p[2], p[1], p[0]) ? Qt::black : Qt::white);
        painter.drawText(cell, Qt::AlignCenter, text);
    });
}

void PictureView::setReadArea(std::optional<QRect> area)
{
    if (area == readArea_)
        return;
    readArea_ = area;
    update();
}

void PictureView::focusInEvent(QFocusEvent *event)
{
    TImage::focusInEvent(event);
    update();
}

void PictureView::focusOutEvent(QFocusEvent *event)
{
    TImage::focusOutEvent(event);
    update();
}

void PictureView::setOutline(const QPainterPath &outline)
{
    outline_ = outline;
    update();
}

// Only the exposed part is painted, straight from the bitmap: at 1:1 by
// Qt's blit; enlarged or reduced from the part in sight, made once and kept
// until the picture, the zoom or the font changes.
void PictureView::paintEvent(QPaintEvent *event)
{
    TBitmap *bitmap = Picture()->Bitmap();
    bitmap->painted();
    QPainter painter(this);
    if (bitmap->Empty()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const QRect shown = rect() & QRect(-pan_, zoomedSize());
    const QRect exposed = event->rect() & shown;
    if (exposed.isEmpty())
        return;
    if (zoom_.step == 0) {
        painter.drawImage(exposed.topLeft(), bitmap->image(), exposed.translated(pan_));
    } else {
        // On a screen of more pixels than logical ones, values baked into
        // the enlarged part would be enlarged with it: they are printed here.
        const bool sharpValues = devicePixelRatioF() != 1.0;
        zoomed_.cover(bitmap->image(), zoom_, shown.translated(pan_), font(), !sharpValues && !cellText_);
        painter.drawImage(exposed.topLeft(), zoomed_.image(), exposed.translated(pan_ - zoomed_.area().topLeft()));
        if (cellText_ && zoom_.step >= 4)
            printCellTexts(painter, exposed);
        else if (sharpValues && zoom_.step >= 5 && !cellText_)
            printValues(painter, exposed);
    }
    if (!outline_.isEmpty()) {
        // Black under white, as the marked pixel, so that it shows on any colour.
        painter.save();
        painter.translate(-pan_);
        painter.scale(zoom_.scale(), zoom_.scale());
        for (const auto &[colour, width] : {std::pair{Qt::black, 3}, std::pair{Qt::white, 1}}) {
            QPen pen(QColor(colour), width);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.drawPath(outline_);
        }
        painter.restore();
    }
    if (readArea_) {
        // Around the cells read, dashed black over yellow: unlike the marked
        // pixel's ring, and seen on any colour.
        const QRect first = cellOf(readArea_->topLeft());
        const QRect last = cellOf(readArea_->bottomRight());
        const QRect frame = first.united(last).adjusted(-1, -1, 0, 0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 220, 0), 1));
        painter.drawRect(frame);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(frame);
    }
    if (hasFocus()) { // reached with Tab: the arrow keys move the pin here
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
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
