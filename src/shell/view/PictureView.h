// A view of the program's own: its picture at a zoom, from a scroll offset,
// with the pixel being inspected marked and a region's outline drawn over
// it; the view area lays the views out and zooms them together.
#pragma once

#include "platform/TImage.h"
#include "shell/view/Zoom.h"
#include "shell/view/ZoomedPart.h"

#include <QPainterPath>

#include <functional>
#include <optional>

class QPainter;

class PictureView : public TImage {
public:
    PictureView(QWidget *parent, const char *name, QRect bounds);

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
    // The window or block a command read for the pixel inspected, framed
    // dashed in picture coordinates; none takes it away.
    void setReadArea(std::optional<QRect> area);
    std::optional<QRect> readArea() const { return readArea_; }
    // A text of each pixel's own (a label's number), printed in its cell from
    // 16 times in place of its values; empty for a pixel that has none. A
    // null function prints the values again.
    void setCellText(std::function<QString(QPoint pixel)> text);
    bool hasCellText() const { return static_cast<bool>(cellText_); }

protected:
    QSize shownSize() const override { return zoomedSize(); }
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Calls print with each pixel whose cell lies in the exposed part: its
    // place, its bytes (blue, green, red) and its cell on the widget.
    void forEachCell(QRect exposed,
                     const std::function<void(QPoint pixel, const std::uint8_t *bytes, QRect cell)> &print) const;
    void printValues(QPainter &painter, QRect exposed);
    void printCellTexts(QPainter &painter, QRect exposed);

    Zoom zoom_;
    QPoint pan_;
    std::optional<QPoint> marked_;
    QPainterPath outline_;
    std::optional<QRect> readArea_;
    std::function<QString(QPoint)> cellText_;
    ZoomedPart zoomed_;
};
