#include "platform/TImage.h"

#include <QPainter>
#include <QPaintEvent>

TImage::TImage(QWidget *parent, const char *name, QRect bounds) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setGeometry(bounds);
    picture_.Bitmap()->setOnChange([this] { pictureChanged(); });
}

// AutoSize: the view takes the size of its picture. The repaint is only
// scheduled, so a handler that sets a million pixels costs one repaint.
void TImage::pictureChanged()
{
    const TBitmap *bitmap = picture_.Bitmap();
    if (!bitmap->Empty() && size() != bitmap->image().size())
        resize(bitmap->image().size());
    update();
    fitParent();
}

void TImage::SetLeft(int left)
{
    move(left, y());
    fitParent();
}

// The area the views sit in always reaches to their far edges, so that its
// scroll range covers every view after each move or resize.
void TImage::fitParent()
{
    if (parentWidget())
        parentWidget()->adjustSize();
}

void TImage::paintEvent(QPaintEvent *event)
{
    TBitmap *bitmap = picture_.Bitmap();
    bitmap->painted();
    if (bitmap->Empty())
        return;
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), bitmap->image(), event->rect());
}
