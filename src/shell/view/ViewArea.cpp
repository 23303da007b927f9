/*
 * Lays two picture views side by side in one scroll area and keeps them at one zoom and at the
 * same relative place. On each axis the larger picture is the reference: the scroll bar's value is
 * its pan, and the other view's pan is derived from it. Changes of zoom, size or picture go
 * through layoutViews(), which sets the bars' ranges, and then applyScroll(), which pans and
 * places the views. The area also remembers whether it still chooses the zoom itself and which
 * pixel was last revealed, so that a resize can restore either.
 */
#include "shell/view/ViewArea.h"

#include "shell/view/PictureView.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Widgets and scroll bars count in int: a zoomed picture stays well inside.
constexpr std::int64_t kLargestExtent = std::int64_t{1} << 30;

// The pan of a view whose window shows the same place as the reference
// view's: the points at the centres of both windows lie at the same
// fraction of their pictures.
int followingPan(int referencePan, int referenceExtent, int referenceWindow, int extent, int window)
{
    // A picture that fits its window has nothing to pan, and the clamp below needs an upper bound
    // of at least 0.
    if (extent <= window || referenceExtent <= 0)
        return 0;
    // With a reference at pan 300, window 200 and extent 1000, the centre lies at 0.4; a picture
    // of extent 500 in a window of 200 then gets pan 0.4 × 500 - 100 = 100.
    const double centre = (referencePan + referenceWindow / 2.0) / referenceExtent;
    return std::clamp(static_cast<int>(std::lround(centre * extent - window / 2.0)), 0, extent - window);
}

} // namespace

ViewArea::ViewArea(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ViewArea"));
    viewport()->setObjectName(QStringLiteral("ClientArea"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Both views must exist: they are moved into the viewport, so their geometry is in its coordinates
// from here on.
void ViewArea::setViews(PictureView *left, PictureView *right)
{
    left_ = left;
    right_ = right;
    for (PictureView *view : {left_, right_}) {
        view->setParent(viewport());
        view->onResized = [this] {
            choosing_ = false; // a command sized a view: the zoom is the student's now
            layoutViews();
        };
    }
    layoutViews();
}

// Gives each axis the zoomed extent, the window that shows it and the window's offset. Side by
// side, both views have their full width; otherwise each gets about half the viewport, so with a
// gap of 10 in a width of 1010 the right view starts at 510. At least 1 pixel is kept in a very
// narrow viewport.
ViewArea::Placement ViewArea::placement(const PictureView &view, bool left) const
{
    const QSize size = view.zoomedSize();
    const int width = viewport()->width();
    Placement place;
    place.y = {size.height(), std::min(size.height(), viewport()->height()), 0};
    if (sideBySide_) {
        place.x = {size.width(), size.width(), left ? 0 : left_->zoomedSize().width() + kGap};
    } else {
        const int half = std::max(1, (width - kGap) / 2);
        const int offset = left ? 0 : half + kGap;
        const int room = left ? half : std::max(1, width - offset);
        place.x = {size.width(), std::min(size.width(), room), offset};
    }
    return place;
}

// The scroll bars run over the larger picture of each axis; the other view
// follows it (see followingPan).
void ViewArea::layoutViews()
{
    if (!left_ || !right_)
        return;
    // Decided before the placements, which read it.
    sideBySide_ = left_->zoomedSize().width() + kGap + right_->zoomedSize().width() <= viewport()->width();
    const Placement l = placement(*left_, true);
    const Placement r = placement(*right_, false);
    // On equal extents the left view is the reference. applyScroll() and scrollFor() make the same
    // choice and must go on doing so, or the bars would be read for the wrong view.
    const Span &wide = l.x.extent >= r.x.extent ? l.x : r.x;
    const Span &tall = l.y.extent >= r.y.extent ? l.y : r.y;
    horizontalScrollBar()->setRange(0, std::max(0, wide.extent - wide.window));
    horizontalScrollBar()->setPageStep(wide.window);
    horizontalScrollBar()->setSingleStep(std::max(1, wide.window / 20));
    verticalScrollBar()->setRange(0, std::max(0, tall.extent - tall.window));
    verticalScrollBar()->setPageStep(tall.window);
    verticalScrollBar()->setSingleStep(std::max(1, tall.window / 20));
    // Needed even when no bar has moved, since the windows themselves may have changed.
    applyScroll();
}

void ViewArea::applyScroll()
{
    const Placement l = placement(*left_, true);
    const Placement r = placement(*right_, false);
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    const bool leftWide = l.x.extent >= r.x.extent;
    const bool leftTall = l.y.extent >= r.y.extent;
    const auto pans = [&](const Span &ref, const Span &own, int value, bool isReference) {
        // The value is limited again here because a change to one bar's range can call this before
        // the other bar has its new range.
        return isReference ? std::min(value, std::max(0, own.extent - own.window))
                           : followingPan(value, ref.extent, ref.window, own.extent, own.window);
    };
    // The reference is chosen for each axis by itself: a wide left picture can lead horizontally
    // while a tall right one leads vertically.
    const Span &refX = leftWide ? l.x : r.x;
    const Span &refY = leftTall ? l.y : r.y;
    left_->setPan({pans(refX, l.x, h, leftWide), pans(refY, l.y, v, leftTall)});
    right_->setPan({pans(refX, r.x, h, !leftWide), pans(refY, r.y, v, !leftTall)});
    left_->setGeometry(l.x.offset, l.y.offset, l.x.window, l.y.window);
    right_->setGeometry(r.x.offset, r.y.offset, r.x.window, r.y.window);
}

// The scroll value that gives a view a pan on one axis.
void ViewArea::reveal(const PictureView &view, QPoint pixel)
{
    if (&view != left_ && &view != right_)
        return;
    // Remembered even if the pixel is already in sight, so that resizeEvent() can bring it back
    // when the area shrinks.
    revealed_ = Revealed{&view, pixel};
    const QRect cell = view.cellOf(pixel);
    const QRect seen = view.rect();
    // Three cells of context, but no more than a quarter of the window: in a window 400 wide,
    // cells of 16 give 48 and cells of 64 give 100.
    const int margin = std::min(3 * cell.width(), seen.width() / 4);
    QPoint pan = view.pan();
    // The cell is already in the view's coordinates, so its distance past the edge is the change
    // of pan needed. A right edge at 515 in a window ending at 399, with margin 48, adds 164.
    if (cell.left() < seen.left())
        pan.rx() += cell.left() - seen.left() - margin;
    else if (cell.right() > seen.right())
        pan.rx() += cell.right() - seen.right() + margin;
    if (cell.top() < seen.top())
        pan.ry() += cell.top() - seen.top() - margin;
    else if (cell.bottom() > seen.bottom())
        pan.ry() += cell.bottom() - seen.bottom() + margin;
    if (pan == view.pan())
        return;
    const bool isLeft = &view == left_;
    // Moving the bars calls scrollContentsBy(), which would otherwise take this for scrolling by
    // hand and forget the pixel.
    revealing_ = true;
    horizontalScrollBar()->setValue(scrollFor(isLeft, true, std::max(0, pan.x())));
    verticalScrollBar()->setValue(scrollFor(isLeft, false, std::max(0, pan.y())));
    revealing_ = false;
    applyScroll();
}

// Turns a pan wanted for one view into the scroll bar's value, the reverse of applyScroll(). For
// the reference they are the same number; for the other view the roles in followingPan() are
// swapped, so pan 100 of extent 500 becomes 300 of extent 1000, both with windows of 200.
int ViewArea::scrollFor(bool left, bool horizontal, int pan) const
{
    const Placement l = placement(*left_, true);
    const Placement r = placement(*right_, false);
    const Span &lSpan = horizontal ? l.x : l.y;
    const Span &rSpan = horizontal ? r.x : r.y;
    const bool leftIsReference = lSpan.extent >= rSpan.extent;
    if (left == leftIsReference)
        return pan;
    // The reference follows the view as the view would follow it.
    const Span &own = left ? lSpan : rSpan;
    const Span &ref = left ? rSpan : lSpan;
    return followingPan(pan, own.extent, own.window, ref.extent, ref.window);
}

Zoom ViewArea::largestZoomShown() const
{
    int step = Zoom::kMaxStep;
    const int side = std::max({left_->Width(), left_->Height(), right_->Width(), right_->Height(), 1});
    // Shifted in 64 bits, as the product may not fit an int. A side of 100000000 allows step 3
    // (800000000) but not 4. Enlargement is all this limits: it never goes below step 0.
    while (step > 0 && (std::int64_t{side} << step) > kLargestExtent)
        --step;
    return {step};
}

void ViewArea::setZoom(Zoom zoom, std::optional<QPoint> anchor)
{
    // A zoom asked for ends the automatic choice, even if it equals the current one, so later
    // resizes leave it alone.
    choosing_ = false;
    changeZoom(zoom, anchor);
}

void ViewArea::showNewPictures()
{
    choosing_ = true;
    revealed_.reset();
    changeZoom(newPictureZoom(), std::nullopt);
    // Done after the zoom, which keeps the old centre in place; new pictures start at their
    // top-left corner.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void ViewArea::changeZoom(Zoom zoom, std::optional<QPoint> anchor)
{
    if (!left_ || !right_)
        return;
    // An unchanged zoom returns early, so onZoomChanged is called only for a real change.
    zoom = Zoom::clamped(std::min(zoom.step, largestZoomShown().step));
    if (zoom == zoom_)
        return;
    revealed_.reset();
    PictureView *view = left_;
    // The anchor is in viewport coordinates. Without one, the centre of the left view stays in
    // place.
    QPoint at = anchor.value_or(left_->geometry().center());
    if (anchor && right_->geometry().contains(*anchor))
        view = right_;
    // The picture point under the anchor, in picture pixels.
    const QPointF local = at - view->pos();
    // The point under the anchor must be worked out before the zoom, pans and layout change below.
    const double oldScale = zoom_.scale();
    const QPointF point((local.x() + view->pan().x()) / oldScale, (local.y() + view->pan().y()) / oldScale);

    zoom_ = zoom;
    left_->setZoom(zoom);
    right_->setZoom(zoom);
    // Comes before the bars are moved, since a bar cuts its value to the range it has at that
    // moment.
    layoutViews();

    const bool isLeft = view == left_;
    const Placement place = placement(*view, isLeft);
    // The new layout may have moved or resized the view, so the anchor is brought back inside its
    // window.
    const QPoint target = QPoint(std::clamp(at.x() - place.x.offset, 0, place.x.window),
                                 std::clamp(at.y() - place.y.offset, 0, place.y.window));
    const double scale = zoom_.scale();
    // At pan 100 with the anchor 50 into the view, going from scale 1 to 2 puts point 150 at 300,
    // so the pan becomes 250.
    const int panX = static_cast<int>(std::lround(point.x() * scale - target.x()));
    const int panY = static_cast<int>(std::lround(point.y() * scale - target.y()));
    horizontalScrollBar()->setValue(scrollFor(isLeft, true, panX));
    verticalScrollBar()->setValue(scrollFor(isLeft, false, panY));
    applyScroll();
    if (onZoomChanged)
        onZoomChanged();
}

Zoom ViewArea::fittingZoom() const
{
    const QSize room = viewport()->size();
    // Tries the steps from the largest down and takes the first at which both pictures fit beside
    // each other; the smallest step is returned even if they do not fit.
    for (int step = Zoom::kMaxStep; step > Zoom::kMinStep; --step) {
        const Zoom zoom{step};
        const std::int64_t width = zoom.toView(left_->Width()) + kGap + zoom.toView(right_->Width());
        const std::int64_t height = std::max(zoom.toView(left_->Height()), zoom.toView(right_->Height()));
        if (width <= room.width() && height <= room.height())
            return zoom;
    }
    return {Zoom::kMinStep};
}

void ViewArea::resizeEvent(QResizeEvent *event)
{
    // Copied first, because the new layout can move a bar, and scrollContentsBy() then clears
    // revealed_.
    const std::optional<Revealed> revealed = revealed_;
    QAbstractScrollArea::resizeEvent(event);
    layoutViews();
    if (choosing_)
        changeZoom(newPictureZoom(), std::nullopt);
    else if (revealed)
        reveal(*revealed->view, revealed->pixel);
}

// The distances are not used: the pans are worked out afresh from the bars' values.
void ViewArea::scrollContentsBy(int, int)
{
    if (!revealing_)
        revealed_.reset(); // scrolled by hand, or zoomed: the pixel is no longer followed
    applyScroll();
}

// Ctrl and the wheel zoom about the cursor, a step per notch; without Ctrl
// the wheel scrolls both views.
void ViewArea::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    wheelSteps_ += event->angleDelta().y();
    // Fine wheels send parts of a notch, which add up: three turns of 50 make one step and leave
    // 30.
    const int steps = wheelSteps_ / 120;
    wheelSteps_ -= steps * 120;
    if (steps != 0)
        setZoom(Zoom::clamped(zoom_.step + steps), event->position().toPoint());
    event->accept();
}
