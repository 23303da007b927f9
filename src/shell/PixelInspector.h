// The Pixel Inspector: for the pixel under the cursor (or the one pinned by a
// click), its value in the image as loaded, in the working image and in the
// right view, the 3 x 3 neighbourhood the last command read, and how the last
// command computed the right view's value there, step by step.
#pragma once

#include "core/PixelRows.h"
#include "document/Commands.h"
#include "document/Document.h"

#include <QDockWidget>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TBitmap;
class TImage;

namespace pixtarel {

// What the right view shows, and what the command that put it there read.
struct RightViewState {
    QString story;                     // "Median filter of the image as loaded"
    Reads read = Reads::LoadedImage;
    bool readIsKept = true;            // false once the command rewrote the picture it read
    bool enlarged = false;             // the right view is an enlargement of the table
    int factor = 1;                    // the enlargement's: source pixels lie factor apart
};

class PixelInspector : public QDockWidget {
public:
    // The document's tables are read at every look, never copied.
    PixelInspector(QWidget *parent, TImage &left, TImage &right, const Document &document);

    void setState(RightViewState state);
    // Replays the draws of a large noise command to explain the pixel
    // inspected, with a progress dialog that can cancel it.
    std::function<std::optional<Explanation>(const std::function<Explanation(Progress &)> &explain)> replay;
    // The explanation shown, as text.
    QString explanationText() const;
    const RightViewState &state() const { return state_; }

    // Inspects a pixel of the tables (none: clears); the right view's pixel
    // follows. Hovering the left view and the keys call this.
    void inspect(std::optional<QPoint> pixel);
    // Inspects a pixel of the right view: the table pixel is the one it was
    // made from, none over an enlargement's margin or beyond the tables.
    void inspectRight(QPoint rightPixel);
    std::optional<QPoint> inspected() const { return pixel_; }
    std::optional<QPoint> inspectedRight() const { return rightPixel_; }
    // A pinned pixel stays inspected while the cursor moves; the arrow keys
    // move it and Escape lets it go.
    void pin(std::optional<QPoint> pixel);
    std::optional<QPoint> pinned() const { return pinned_; }
    // Told whenever the pinned pixel changes (or is let go).
    std::function<void(std::optional<QPoint>)> onPinned;
    // The values the right view stands for, when its pixels show them
    // altered (a stretched difference); null: the view's own pixels.
    void setRightTable(const PixelRows *table);

    // The right view's pixel that shows a pixel of the tables: over an
    // enlargement, its block's top-left pixel, which is the source pixel's
    // own place, past the margin of factor - 1 rows and columns.
    QPoint rightPixelOf(QPoint pixel) const;
    // Back: the source pixel an enlargement copied into a right view pixel
    // (zero order), or the up-left one of those it blended (first order);
    // none in the margin, or outside the tables.
    std::optional<QPoint> tablePixelOf(QPoint rightPixel) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void markPinned();
    void pinRight(QPoint rightPixel);
    void explainHere();
    void copyExplanation();
    void keepWidth(QWidget *body);

    TImage &left_;
    TImage &right_;
    const Document &document_;
    const PixelRows &loaded_;
    const PixelRows &working_;
    RightViewState state_;
    std::optional<QPoint> pixel_;
    std::optional<QPoint> rightPixel_;
    std::optional<QPoint> pinned_;
    std::optional<QPoint> pinnedRight_; // where a pin on the right view was made
    const PixelRows *rightTable_ = nullptr;

    QLabel *story_;
    QLabel *position_;
    QLabel *loadedValue_;
    QLabel *workingValue_;
    QLabel *rightValue_;
    QLabel *neighbourhoodCaption_;
    std::array<QLabel *, 9> neighbours_{};
    QLabel *centre_;
    QLabel *explanationCaption_;
    QPlainTextEdit *explanation_;
    QPushButton *replayButton_;
};

} // namespace pixtarel
