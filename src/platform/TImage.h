// An image view: shows its picture's bitmap at a zoom, from a scroll offset,
// sized by the area that lays the views out.
#pragma once

#include "platform/TBitmap.h"
#include "platform/Zoom.h"
#include "platform/ZoomedPart.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

class QPainter;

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

    // The picture's size on screen at the view's zoom.
    QSize zoomedSize() const;
    Zoom zoom() const { return zoom_; }
    void setZoom(Zoom zoom);
    // The screen offset of the picture's top-left corner from the view's.
    QPoint pan() const { return pan_; }
    void setPan(QPoint pan);
    // The picture pixel under a point of the view, if the picture has one there.
    std::optional<QPoint> pixelAt(QPoint point) const;
    // Where a picture pixel appears in the view's coordinates.
    QRect cellOf(QPoint pixel) const;
    // A pixel outlined in the view (the one being inspected), or none.
    void setMarkedPixel(std::optional<QPoint> pixel);
    std::optional<QPoint> markedPixel() const { return marked_; }
    // An outline over the picture (a region's border) in picture
    // coordinates, drawn at any zoom; an empty path takes it away.
    void setOutline(const QPainterPath &outline);
    const QPainterPath &outline() const { return outline_; }

    // Called when the picture's size changes, so the views are laid out again.
    std::function<void()> onResized;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pictureChanged();
    void printValues(QPainter &painter, QRect exposed);

    TPicture picture_;
    QRect bounds_;
    Zoom zoom_;
    QPoint pan_;
    std::optional<QPoint> marked_;
    QPainterPath outline_;
    ZoomedPart zoomed_;
};
