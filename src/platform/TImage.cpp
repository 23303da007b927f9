#include "platform/TImage.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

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
// Qt's blit; enlarged or reduced from the part in sight, made once and kept
// until the picture, the zoom or the font changes.
void TImage::paintEvent(QPaintEvent *event)
{
    TBitmap *bitmap = picture_.Bitmap();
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
        zoomed_.cover(bitmap->image(), zoom_, shown.translated(pan_), font());
        painter.drawImage(exposed.topLeft(), zoomed_.image(), exposed.translated(pan_ - zoomed_.area().topLeft()));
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
