// An image view: a picture whose bitmap the view shows at its top-left
// corner, sizing itself to the picture.
#pragma once

#include "platform/TBitmap.h"

#include <QWidget>

class TPicture {
public:
    TBitmap *Bitmap() { return &bitmap_; }

private:
    TBitmap bitmap_;
};

class TImage : public QWidget {
public:
    TImage(QWidget *parent, const char *name, QRect bounds);

    TPicture *Picture() { return &picture_; }
    TCanvas *Canvas() { return picture_.Bitmap()->Canvas(); }

    int Left() const { return x(); }
    void SetLeft(int left);
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    bool Visible() const { return isVisibleTo(parentWidget()); }
    void SetVisible(bool visible) { setVisible(visible); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pictureChanged();
    void fitParent();

    TPicture picture_;
};
