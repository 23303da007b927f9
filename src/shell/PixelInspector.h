// The Pixel Inspector: for the pixel under the cursor (or the one pinned by a
// click), its value in the image as loaded, in the working image and in the
// right view, and the 3 x 3 neighbourhood the last command read, so that a
// filter's result can be recomputed by hand.
#pragma once

#include "core/PixelRows.h"
#include "document/Commands.h"

#include <QDockWidget>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class TBitmap;
class TImage;

namespace pixtarel {

// What the right view shows, and what the command that put it there read.
struct RightViewState {
    QString story;                     // "Median filter of the image as loaded"
    Reads read = Reads::LoadedImage;
    bool readIsKept = true;            // false once the command rewrote the picture it read
    bool enlarged = false;             // the right view is an enlargement of the table
};

class PixelInspector : public QDockWidget {
public:
    // The tables are the form's own: read at every look, never copied.
    PixelInspector(QWidget *parent, TImage &left, TImage &right, const PixelRows &loaded, const PixelRows &working);

    void setState(RightViewState state);
    const RightViewState &state() const { return state_; }

    // Inspects a pixel of the tables (none: clears); the right view's pixel
    // follows. Hovering and the keys call this.
    void inspect(std::optional<QPoint> pixel);
    std::optional<QPoint> inspected() const { return pixel_; }
    // A pinned pixel stays inspected while the cursor moves; the arrow keys
    // move it and Escape lets it go.
    void pin(std::optional<QPoint> pixel);
    std::optional<QPoint> pinned() const { return pinned_; }
    // Told whenever the pinned pixel changes (or is let go).
    std::function<void(std::optional<QPoint>)> onPinned;
    // The values the right view stands for, when its pixels show them
    // altered (a stretched difference); null: the view's own pixels.
    void setRightTable(const PixelRows *table);

    // The right view's pixel that shows a pixel of the tables, and back.
    QPoint rightPixelOf(QPoint pixel) const;
    QPoint tablePixelOf(QPoint rightPixel) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void markPinned();
    void keepWidth(QWidget *body);

    TImage &left_;
    TImage &right_;
    const PixelRows &loaded_;
    const PixelRows &working_;
    RightViewState state_;
    std::optional<QPoint> pixel_;
    std::optional<QPoint> pinned_;
    const PixelRows *rightTable_ = nullptr;

    QLabel *story_;
    QLabel *position_;
    QLabel *loadedValue_;
    QLabel *workingValue_;
    QLabel *rightValue_;
    QLabel *neighbourhoodCaption_;
    std::array<QLabel *, 9> neighbours_{};
    QLabel *centre_;
};

} // namespace pixtarel
