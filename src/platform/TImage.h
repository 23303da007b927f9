// An image view: shows its picture's bitmap and takes its size (AutoSize).
#pragma once

#include "platform/TBitmap.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class TPicture {
public:
    TBitmap *Bitmap() { return &bitmap_; }
    const TBitmap *Bitmap() const { return &bitmap_; }

private:
    TBitmap bitmap_;
};

class TImage : public QWidget {
public:
    TImage(QWidget *parent, const char *name, QRect bounds);

    TPicture *Picture() { return &picture_; }
    const TPicture *Picture() const { return &picture_; }

    // The geometry the form works with: where it placed the view, and the
    // size of its picture (AutoSize). Where it appears on screen, zoomed and
    // scrolled, is the view area's business.
    int Left() const { return bounds_.x(); }
    void SetLeft(int left) { bounds_.moveLeft(left); }
    int Top() const { return bounds_.y(); }
    int Width() const { return bounds_.width(); }
    int Height() const { return bounds_.height(); }
    bool Visible() const { return isVisibleTo(parentWidget()); }
    void SetVisible(bool visible) { setVisible(visible); }

    // Called when the picture's size changes, so the views are laid out again.
    std::function<void()> onResized;

protected:
    // The size the view takes on screen for its picture.
    virtual QSize shownSize() const { return bounds_.size(); }
    void paintEvent(QPaintEvent *event) override;

private:
    void pictureChanged();

    TPicture picture_;
    QRect bounds_;
};
