// The area the two views sit in. When both fit side by side they sit as they
// always have, the right one 20 pixels after the left; otherwise each takes
// half the width and both scroll in step, so that the same place of the two
// pictures stays in sight together. Both views always share one zoom.
#pragma once

#include "shell/view/Zoom.h"

#include <QAbstractScrollArea>

#include <functional>
#include <optional>

class PictureView;

class ViewArea : public QAbstractScrollArea {
public:
    static constexpr int kGap = 20;

    explicit ViewArea(QWidget *parent);

    // The widget the views are children of.
    QWidget *client() const { return viewport(); }
    void setViews(PictureView *left, PictureView *right);

    Zoom zoom() const { return zoom_; }
    // Keeps the picture point under `anchor` (client coordinates) where it
    // is; by default the point at the centre of the left view's part.
    void setZoom(Zoom zoom, std::optional<QPoint> anchor = std::nullopt);
    // The largest zoom at which both pictures fit side by side, whole.
    Zoom fittingZoom() const;
    // For pictures just opened: 1:1 when both fit side by side, else the
    // fitting zoom. Until a zoom is chosen or a view changes its size, a
    // resize chooses again, as the window may still be taking its size when
    // a picture opens at start-up.
    void showNewPictures();
    bool sideBySide() const { return sideBySide_; }

    // Places both views for their pictures' sizes and the zoom.
    void layoutViews();
    // Scrolls both views, as little as it takes, so that a pixel of one of
    // them is in sight with a few pixels around it. It is kept in sight when
    // the area changes size (a dock shown beside it takes room once the
    // layout settles) until the views are scrolled some other way.
    void reveal(const PictureView &view, QPoint pixel);

    std::function<void()> onZoomChanged;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // One axis of one view: the picture's extent on screen, the part of it
    // in sight, and where that part sits in the client.
    struct Span {
        int extent = 0;
        int window = 0;
        int offset = 0;
    };
    struct Placement {
        Span x, y;
    };
    Placement placement(const PictureView &view, bool left) const;
    void changeZoom(Zoom zoom, std::optional<QPoint> anchor);
    Zoom newPictureZoom() const { return {std::min(fittingZoom().step, 0)}; }
    void applyScroll();
    int scrollFor(bool left, bool horizontal, int pan) const;
    Zoom largestZoomShown() const;

    PictureView *left_ = nullptr;
    PictureView *right_ = nullptr;
    Zoom zoom_;
    bool sideBySide_ = true;
    int wheelSteps_ = 0; // eighths of a degree not yet turned into a zoom step
    bool choosing_ = false; // the zoom follows the room, as for new pictures
    struct Revealed {
        const PictureView *view;
        QPoint pixel;
    };
    std::optional<Revealed> revealed_; // kept in sight through a resize
    bool revealing_ = false;
};
