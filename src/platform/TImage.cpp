#include "platform/TImage.h"

#include <QPaintEvent>
#include <QPainter>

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
            resize(shownSize());
    }
}

// A plain view shows its picture at 1:1, from its top-left corner.
void TImage::paintEvent(QPaintEvent *event)
{
    TBitmap *bitmap = picture_.Bitmap();
    bitmap->painted();
    QPainter painter(this);
    if (bitmap->Empty()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    painter.drawImage(event->rect().topLeft(), bitmap->image(), event->rect());
}
