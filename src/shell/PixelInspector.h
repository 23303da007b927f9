// The Pixel Inspector: for the pixel under the cursor (or the one pinned by a
// click), its value in the image as loaded, in the working image and in the
// right view, the 3 x 3 neighbourhood the last command read, and how the last
// command computed the right view's value there, step by step.
#pragma once

#include "core/PixelRows.h"
#include "document/Commands.h"
#include "document/Document.h"
#include "shell/DocumentSession.h"

#include <QDockWidget>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class PictureView;

namespace pixtarel {

class KernelGrid;

class PixelInspector : public QDockWidget {
public:
    // The document's tables are read at every look, never copied; the pin is
    // the session's, so that whatever pins a pixel, the inspector follows.
    PixelInspector(QWidget *parent, PictureView &left, PictureView &right, DocumentSession &session);

    // Replays the draws of a large noise command to explain the pixel
    // inspected, with a progress dialog that can cancel it.
    std::function<std::optional<Explanation>(const std::function<Explanation(Progress &)> &explain)> replay;
    // The explanation shown, as text, and the grid of what was read, as text.
    QString explanationText() const;
    QString gridText() const;
    const KernelGrid &grid() const { return *grid_; }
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

    QPoint rightPixelOf(QPoint pixel) const { return session_.rightPixelOf(pixel); }
    std::optional<QPoint> tablePixelOf(QPoint rightPixel) const { return session_.tablePixelOf(rightPixel); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow(); // the session's right view changed
    void refresh();
    void markPinned();
    void pinRight(QPoint rightPixel);
    void explainHere();
    void showExplanation(const QString &text, const Explanation *explained);
    void fitExplanation();
    void popOut();
    void copyExplanation();
    void keepWidth(QWidget *body);

    PictureView &left_;
    PictureView &right_;
    DocumentSession &session_;
    const Document &document_;
    const PixelRows &loaded_;
    const PixelRows &working_;
    RightViewState state_;
    std::optional<QPoint> pixel_;
    std::optional<QPoint> rightPixel_;
    std::optional<QPoint> pinned_;
    std::optional<QPoint> pinnedRight_; // where a pin on the right view was made

    QLabel *story_;
    QLabel *position_;
    QLabel *loadedValue_;
    QLabel *workingValue_;
    QLabel *rightValue_;
    QLabel *differenceCaption_; // the difference rows, while the right view shows it
    QLabel *differenceValue_;
    QLabel *shownCaption_;
    QLabel *shownValue_;
    QLabel *comparedCaption_ = nullptr;
    QLabel *comparedValue_ = nullptr;
    QLabel *neighbourhoodCaption_;
    std::array<QLabel *, 9> neighbours_{};
    QLabel *centre_;
    KernelGrid *grid_;
    QLabel *explanationCaption_;
    QPlainTextEdit *explanation_;
    QPushButton *popOutButton_;
    QDialog *poppedOut_ = nullptr; // the explanation in a window of its own, following this one
    QPlainTextEdit *poppedText_ = nullptr;
    QPushButton *replayButton_;
};

} // namespace pixtarel
