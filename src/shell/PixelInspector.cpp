/*
 * Turns mouse and key events on the two picture views, and signals from the session, into one
 * inspected pixel, and fills the dock's labels, grid and explanation for it. The pixel is held
 * twice, as a table position and as a position in the right view, because one can exist without
 * the other. Events enter through eventFilter, which calls inspect or pin or their right-view
 * counterparts; these store the positions and then call refresh. refresh writes the values and
 * ends in explainHere, which hands the text to showExplanation. When the session's right view
 * changes, follow maps the stored positions again before the same refresh.
 */
#include "shell/PixelInspector.h"

#include "shell/DockBody.h"
#include "shell/KernelGrid.h"
#include "shell/view/PictureView.h"

#include <QAbstractTextDocumentLayout>
#include <QDialog>
#include <QTextDocument>
#include <QHBoxLayout>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pixtarel {

namespace {

struct Rgb {
    int red, green, blue;
};

// Gives no value outside the table instead of reading past it. Callers lean on this: refresh asks
// for (-1, -1) when there is no table pixel, and for neighbours beyond the picture's edge.
std::optional<Rgb> tableValue(const PixelRows &table, QPoint p)
{
    if (p.x() < 0 || p.y() < 0 || p.x() >= table.width() || p.y() >= table.height())
        return std::nullopt;
    // A pixel takes four bytes, with blue first, then green, then red, so the bytes are swapped
    // into Rgb's order. The cast makes the offset pointer-sized before it is added to the row.
    const std::uint8_t *pixel = table[p.y()] + 4 * static_cast<std::ptrdiff_t>(p.x());
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

// Red, green and blue, aligned so that columns of values line up.
QString rgbText(std::optional<Rgb> value, const QString &separator = QStringLiteral(" "))
{
    // No value is written as a dash, so a label shows that nothing is there and cannot be mistaken
    // for black, which reads as three zeros.
    if (!value)
        return QStringLiteral("–");
    // Each number is padded to three characters, so 7 becomes two spaces and a 7. Together with
    // the fixed-width font of valueLabel this keeps the columns under the R G B header.
    const auto field = [](int v) { return QStringLiteral("%1").arg(v, 3); };
    return field(value->red) + separator + field(value->green) + separator + field(value->blue);
}

// The picture the last command read, in words.
QString readNameOf(const RightViewState &state)
{
    return state.read == Reads::LoadedImage ? QStringLiteral("the image as loaded") : QStringLiteral("the working image");
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard); // Tab reaches it
    return label;
}

} // namespace

// The references are initialised in the order the header declares them: document_ has to stand
// before loaded_ and working_, which are taken from it. Nothing of the document is shown until the
// call to follow at the end, after every label exists and the width has been measured.
PixelInspector::PixelInspector(QWidget *parent, PictureView &left, PictureView &right, DocumentSession &session)
    : QDockWidget(QStringLiteral("Pixel Inspector"), parent), left_(left), right_(right), session_(session),
      document_(session.document()), loaded_(document_.loaded()), working_(document_.working())
{
    setObjectName(QStringLiteral("PixelInspector"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);

    story_ = new QLabel(body);
    story_->setObjectName(QStringLiteral("InspectorStory"));
    story_->setWordWrap(true);
    layout->addWidget(story_);
    position_ = valueLabel(body, "InspectorPosition");
    position_->setWordWrap(true);
    layout->addWidget(position_);

    auto *values = new QGridLayout;
    const QString rows[] = {QStringLiteral("As loaded"), QStringLiteral("Working image"), QStringLiteral("Right view")};
    loadedValue_ = valueLabel(body, "InspectorLoaded");
    workingValue_ = valueLabel(body, "InspectorWorking");
    rightValue_ = valueLabel(body, "InspectorRight");
    QLabel *const valueLabels[] = {loadedValue_, workingValue_, rightValue_};
    auto *header = valueLabel(body, "InspectorHeader");
    header->setText(QStringLiteral("  R   G   B"));
    values->addWidget(header, 0, 1);
    // Row 0 of the grid holds the header, so value i goes to row i + 1. Rows 4 and 5 are for the
    // difference and row 6 for the comparison, and refresh shows or hides those.
    for (int i = 0; i < 3; ++i) {
        values->addWidget(new QLabel(rows[i], body), i + 1, 0);
        values->addWidget(valueLabels[i], i + 1, 1);
    }
    // Over the difference: the true difference, and the grey the view shows for it.
    differenceCaption_ = new QLabel(QStringLiteral("Difference"), body);
    differenceValue_ = valueLabel(body, "InspectorDifference");
    shownCaption_ = new QLabel(QStringLiteral("Shown"), body);
    shownValue_ = valueLabel(body, "InspectorShown");
    values->addWidget(differenceCaption_, 4, 0);
    values->addWidget(differenceValue_, 4, 1);
    values->addWidget(shownCaption_, 5, 0);
    values->addWidget(shownValue_, 5, 1);
    for (QLabel *label : {differenceCaption_, differenceValue_, shownCaption_, shownValue_})
        label->hide();
    // Over a comparison: the file's own value beside the right view's.
    comparedCaption_ = new QLabel(QStringLiteral("Compared file"), body);
    comparedValue_ = valueLabel(body, "InspectorCompared");
    values->addWidget(comparedCaption_, 6, 0);
    values->addWidget(comparedValue_, 6, 1);
    comparedCaption_->hide();
    comparedValue_->hide();
    layout->addLayout(values);

    neighbourhoodCaption_ = new QLabel(body);
    neighbourhoodCaption_->setObjectName(QStringLiteral("InspectorNeighbourhood"));
    neighbourhoodCaption_->setWordWrap(true);
    layout->addWidget(neighbourhoodCaption_);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    // The index runs row by row: i = 5 gives row 1, column 2, the pixel to the right of the
    // centre, and is named Neighbour12. Index 4 is the inspected pixel itself and is the one with
    // a box. refresh uses the same numbering.
    for (int i = 0; i < 9; ++i) {
        neighbours_[i] = valueLabel(body, "Neighbour");
        neighbours_[i]->setObjectName(QStringLiteral("Neighbour%1%2").arg(i / 3).arg(i % 3));
        neighbours_[i]->setAlignment(Qt::AlignRight);
        neighbours_[i]->setFrameShape(i == 4 ? QFrame::Box : QFrame::NoFrame);
        grid->addWidget(neighbours_[i], i / 3, i % 3);
    }
    layout->addLayout(grid);
    centre_ = valueLabel(body, "InspectorCentre");
    centre_->setWordWrap(true);
    layout->addWidget(centre_);
    grid_ = new KernelGrid(body);
    layout->addWidget(grid_);

    // The explanation grows with its text: the dock's one scroll area
    // scrolls it with the rest, or it opens in a window of its own.
    auto *caption = new QHBoxLayout;
    explanationCaption_ = new QLabel(QStringLiteral("How it was computed:"), body);
    explanationCaption_->setObjectName(QStringLiteral("InspectorHowCaption"));
    caption->addWidget(explanationCaption_, 1);
    popOutButton_ = new QPushButton(QStringLiteral("Open in a Window"), body);
    popOutButton_->setObjectName(QStringLiteral("InspectorPopOut"));
    popOutButton_->setToolTip(QStringLiteral("Shows the explanation in a window of its own, which follows the pixel"));
    connect(popOutButton_, &QPushButton::clicked, this, [this] { popOut(); });
    caption->addWidget(popOutButton_);
    layout->addLayout(caption);
    explanation_ = new QPlainTextEdit(body);
    explanation_->setObjectName(QStringLiteral("InspectorExplanation"));
    explanation_->setReadOnly(true);
    explanation_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    explanation_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // fitExplanation makes the box as tall as its wrapped text, so a scroll bar of its own would
    // have nothing to do; the fixed vertical policy keeps the layout from stretching or squeezing
    // that height.
    explanation_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    explanation_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    explanation_->setToolTip(QStringLiteral("Select to copy a part; Ctrl+C with nothing selected copies it all"));
    explanation_->installEventFilter(this);
    // A new text changes the number of lines, and so does a new width through wrapping; the resize
    // is caught in eventFilter, so both lead to fitExplanation.
    connect(explanation_, &QPlainTextEdit::textChanged, this, [this] { fitExplanation(); });
    layout->addWidget(explanation_);
    replayButton_ = new QPushButton(QStringLiteral("Replay the draws"), body);
    replayButton_->setObjectName(QStringLiteral("InspectorReplay"));
    replayButton_->hide();
    QObject::connect(replayButton_, &QPushButton::clicked, this, [this] {
        // The button explains the pixel inspected at the moment of the click, and there may be
        // none by then. The position is copied into q, so the work does not depend on rightPixel_
        // while it runs.
        if (!rightPixel_)
            return;
        const QPoint q = *rightPixel_;
        const auto work = [this, q](Progress &progress) { return session_.explain(q.x(), q.y(), &progress); };
        std::optional<Explanation> replayed;
        // With a replay function set, the work runs under its control and may come back empty when
        // cancelled. Without one it runs here to its end, with a Progress that nobody watches.
        if (replay) {
            replayed = replay(work);
        } else {
            Progress progress;
            replayed = work(progress);
        }
        if (replayed)
            showExplanation(QString::fromStdString(pixtarel::explanationText(*replayed)), &*replayed);
        else
            showExplanation(QStringLiteral("The replay was cancelled: no value is explained."), nullptr);
        // After a cancelled replay the button stays, so the user can start it again; after a
        // finished one it goes.
        replayButton_->setVisible(!replayed);
    });
    layout->addWidget(replayButton_);
    layout->addStretch(1);
    body->setFocusProxy(explanation_);
    // Its contents scroll rather than make the window taller: long texts
    // wrap to more lines, most of all at a large scale.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("InspectorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the scroll area, which is what makes its labels wrap instead of
    // running off to the right.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded); // a wide grid
    scroll->setWidget(body);
    holdFirstLines(scroll, rightValue_);
    setWidget(scroll);
    keepWidth(body);
    // Room for the vertical scroll bar is added to the body's width, so the values are not cut
    // when the bar appears.
    scroll->setMinimumWidth(body->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());

    // Tab reaches each view; there the arrow keys move the pin.
    for (PictureView *view : {&left_, &right_}) {
        view->installEventFilter(this);
        view->setFocusPolicy(Qt::StrongFocus);
    }
    left_.setAccessibleName(QStringLiteral("Picture as loaded"));
    right_.setAccessibleName(QStringLiteral("Right view"));
    connect(&session_, &DocumentSession::rightChanged, this, [this] { follow(); });
    connect(&session_, &DocumentSession::pinChanged, this, [this](std::optional<QPoint> pixel) {
        // pin and pinRight store their position before they tell the session, so a signal that
        // comes back from their own setPin finds equal values and stops here. It also protects a
        // pin in the right view's margin: there pinned_ is empty and so is the session's pin, and
        // calling pin with nothing would wipe pinnedRight_.
        if (pixel != pinned_)
            pin(pixel);
    });
    // Step Through's cursor is pinned as it moves, on the right view's pixel
    // the step wrote; a step of tables moves it nowhere.
    const auto followStep = [this] {
        // Both signals lead here, so a cursor that is already pinned is skipped instead of being
        // inspected and explained a second time.
        if (const std::optional<QPoint> cursor = session_.stepCursor(); cursor && cursor != pinnedRight_)
            pinRight(*cursor);
    };
    connect(&session_, &DocumentSession::steppingChanged, this, followStep);
    connect(&session_, &DocumentSession::stepMoved, this, followStep);
    follow();
}

// The dock keeps one width whatever it shows, so that the views beside it
// stay where they are: wide enough from the start for the widest values,
// while the texts of varying length wrap.
void PixelInspector::keepWidth(QWidget *body)
{
    // The labels are filled with the widest values, 255 in every channel, only to be measured.
    // refresh overwrites them, so this has to run before the constructor's call to follow.
    const QString widest = rgbText(Rgb{255, 255, 255});
    for (QLabel *label : {loadedValue_, workingValue_, rightValue_, differenceValue_, shownValue_})
        label->setText(widest);
    for (QLabel *label : neighbours_)
        label->setText(rgbText(Rgb{255, 255, 255}, QStringLiteral("\n")));
    body->setMinimumWidth(std::max(body->minimumSizeHint().width(),
                                   grid_->widestWidth() + body->layout()->contentsMargins().left()
                                       + body->layout()->contentsMargins().right()));
    // An ignored horizontal policy keeps the length of these texts from asking for more width, so
    // a long story wraps to more lines and the dock stays as wide as it was.
    for (QLabel *label : {story_, position_, neighbourhoodCaption_, centre_})
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
}

// The table position is taken as the lasting one and the right position is worked out again from
// it. A pin or a look in the margin has no table position, so its right position stays as it was.
void PixelInspector::follow()
{
    state_ = session_.rightState();
    // The same table pixel may now be shown elsewhere in the right view.
    if (pinned_)
        pinnedRight_ = rightPixelOf(*pinned_);
    if (pixel_)
        rightPixel_ = rightPixelOf(*pixel_);
    markPinned();
    refresh();
}

void PixelInspector::inspect(std::optional<QPoint> pixel)
{
    pixel_ = pixel;
    rightPixel_ = pixel ? std::optional<QPoint>(rightPixelOf(*pixel)) : std::nullopt;
    refresh();
}

// Keeps the right pixel exactly as given instead of mapping it back from the table pixel, so the
// values and the explanation belong to the spot pointed at even where no table pixel answers to
// it.
void PixelInspector::inspectRight(QPoint rightPixel)
{
    pixel_ = tablePixelOf(rightPixel);
    rightPixel_ = rightPixel;
    refresh();
}

// The order matters: the pin is stored before inspect, because refresh adds the word pinned and
// the views' spoken description from it, and the session is told last, when this object already
// agrees with what it will announce. No pixel releases the pin and clears the inspected pixel too.
void PixelInspector::pin(std::optional<QPoint> pixel)
{
    pinned_ = pixel;
    pinnedRight_ = pixel ? std::optional<QPoint>(rightPixelOf(*pixel)) : std::nullopt;
    markPinned();
    inspect(pixel);
    session_.setPin(pixel);
}

void PixelInspector::pinRight(QPoint rightPixel)
{
    // This is empty over the margin while pinnedRight_ is set, so code that asks whether anything
    // is pinned has to test both.
    pinned_ = tablePixelOf(rightPixel);
    pinnedRight_ = rightPixel;
    markPinned();
    inspectRight(rightPixel);
    session_.setPin(pinned_);
}

void PixelInspector::markPinned()
{
    const bool shown = pinned_ && isVisible();
    // A pin in the right view's margin marks no pixel of the tables.
    left_.setMarkedPixel(shown ? pinned_ : std::nullopt);
    // While Step Through walks, the pin is its cursor, marked whether or not the inspector is shown.
    right_.setMarkedPixel(isVisible() || session_.stepping() ? pinnedRight_ : std::nullopt);
}

void PixelInspector::showEvent(QShowEvent *event)
{
    // The marks depend on isVisible, so they are set again whenever the dock appears or
    // disappears.
    QDockWidget::showEvent(event);
    markPinned();
}

void PixelInspector::hideEvent(QHideEvent *event)
{
    QDockWidget::hideEvent(event);
    // The frame in the left view belongs to the explanation, which can no longer be seen.
    left_.setReadArea(std::nullopt);
    markPinned();
}

// Hovering inspects, a click pins, the arrow keys move the pinned pixel.
// Only the few labels change: nothing here grows with the picture.
bool PixelInspector::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+C here copies the explanation, not the window's picture.
    if (watched == explanation_) {
        // Handled without consuming the event, so the text box still does its own resizing.
        if (event->type() == QEvent::Resize)
            fitExplanation();
        const bool copyKey = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
                             && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy);
        if (!copyKey)
            return false;
        // Accepting the ShortcutOverride tells Qt that the box wants the key itself, so it arrives
        // as a KeyPress instead of setting off a shortcut of the window. The copy is made on the
        // KeyPress alone, which keeps one Ctrl+C from copying twice.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            copyExplanation();
        return true;
    }
    // Compared, never cast: events also arrive while a view is being destroyed.
    const bool overRight = watched == &right_;
    // A pin in the margin counts as well, so hovering leaves it in place like any other.
    const bool holding = pinned_ || pinnedRight_;
    const auto look = [&](QPointF position, bool pinning) {
        const std::optional<QPoint> pixel = (overRight ? right_ : left_).pixelAt(position.toPoint());
        // Where pixelAt finds no pixel, both views take the other branch with an empty value: a
        // hover then clears the labels and a click releases the pin.
        if (overRight && pixel)
            pinning ? pinRight(*pixel) : inspectRight(*pixel);
        else
            pinning ? pin(pixel) : inspect(pixel);
    };
    switch (event->type()) {
    case QEvent::MouseMove:
        if (!holding && isVisible())
            look(static_cast<QMouseEvent *>(event)->position(), false);
        break;
    case QEvent::Leave:
        if (!holding && isVisible())
            inspect(std::nullopt);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && isVisible())
            look(static_cast<QMouseEvent *>(event)->position(), true);
        break;
    case QEvent::KeyPress: {
        if (!isVisible() || !loaded_.present())
            break;
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        // Escape is consumed only when there is a pin to release; otherwise it falls through as a
        // key that moves nothing and is left to the view.
        if (key == Qt::Key_Escape && holding) {
            pin(std::nullopt);
            return true;
        }
        const bool moves = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down
                           || key == Qt::Key_Home || key == Qt::Key_End;
        if (!moves)
            return false;
        if (!pinned_ && holding)
            return true; // a pin in the margin has no table pixel to move from
        const int width = loaded_.width(), height = loaded_.height();
        // The first key pins the pixel inspected (or the first one); later
        // keys move the pin, by 10 with Shift.
        if (!pinned_) {
            pin(pixel_.value_or(QPoint(0, 0)));
            return true;
        }
        // With Shift, Left from x = 4 gives -6, which the clamp below turns into 0, so a large
        // step stops at the edge and does not wrap. Control matters for Home and End alone:
        // without it they stay in the row, with it they go to the first or last pixel of the
        // picture.
        const int step = keyEvent->modifiers() & Qt::ShiftModifier ? 10 : 1;
        const bool whole = keyEvent->modifiers() & Qt::ControlModifier;
        QPoint moved = *pinned_;
        switch (key) {
        case Qt::Key_Left: moved.rx() -= step; break;
        case Qt::Key_Right: moved.rx() += step; break;
        case Qt::Key_Up: moved.ry() -= step; break;
        case Qt::Key_Down: moved.ry() += step; break;
        case Qt::Key_Home: moved = QPoint(0, whole ? 0 : moved.y()); break;
        default: moved = QPoint(width - 1, whole ? height - 1 : moved.y()); break; // End
        }
        pin(QPoint(std::clamp(moved.x(), 0, width - 1), std::clamp(moved.y(), 0, height - 1)));
        return true;
    }
    default:
        break;
    }
    return false;
}

// Rewrites every label from the stored positions and the tables as they are now. explainHere comes
// last on both ways out, because showExplanation reads the position and value labels and may
// replace the neighbourhood caption set here.
void PixelInspector::refresh()
{
    const bool difference = session_.differenceShown();
    for (QLabel *label : {differenceCaption_, differenceValue_, shownCaption_, shownValue_})
        label->setVisible(difference);
    const FileComparison *comparison = session_.comparison();
    comparedCaption_->setVisible(comparison);
    comparedValue_->setVisible(comparison);
    // Cleared before the early return below, so no value of an earlier pixel is left standing.
    comparedValue_->clear();
    story_->setText(state_.story.isEmpty() ? QStringLiteral("Open a picture to inspect its pixels.")
                                           : QStringLiteral("Right view: ") + state_.story);
    const QString readName = readNameOf(state_);
    if (!state_.commandRan)
        neighbourhoodCaption_->setText(QStringLiteral("3 × 3 of %1:").arg(readName)); // nothing has read it yet
    else
        neighbourhoodCaption_->setText(state_.readIsKept
                                           ? QStringLiteral("3 × 3 of %1, which the last command read:").arg(readName)
                                           : QStringLiteral("3 × 3 of the working image as the last command read it, "
                                                            "before it rewrote it:"));
    if (!pixel_ && !rightPixel_) {
        position_->setText(pinned_ || pinnedRight_ ? QString() : QStringLiteral("Point at a pixel; click to pin it."));
        for (QLabel *label : {loadedValue_, workingValue_, rightValue_, differenceValue_, shownValue_, centre_})
            label->clear();
        for (QLabel *label : neighbours_)
            label->clear();
        explainHere();
        return;
    }
    // Over the right view's margin or beyond the tables only the right view
    // has a value; the tables' rows show none.
    const QPoint p = pixel_.value_or(QPoint(-1, -1));
    const QPoint q = rightPixel_.value_or(rightPixelOf(p));
    QString where = pixel_ ? QStringLiteral("x %1, y %2").arg(p.x()).arg(p.y()) : QString();
    if (!pixel_)
        where = QStringLiteral("right view x %1, y %2").arg(q.x()).arg(q.y());
    else if (q != p)
        where += QStringLiteral("  (right view x %1, y %2)").arg(q.x()).arg(q.y());
    if (pinned_ || pinnedRight_)
        where += QStringLiteral("  pinned");
    position_->setText(where);
    loadedValue_->setText(rgbText(tableValue(loaded_, p)));
    workingValue_->setText(rgbText(tableValue(working_, p)));
    rightValue_->setText(rgbText(tableValue(document_.rightView(), q)));
    const std::optional<Rgb> shown = tableValue(session_.shownRight(), q);
    differenceValue_->setText(rgbText(tableValue(session_.difference(), q)));
    shownValue_->setText(rgbText(shown));
    if (comparison)
        comparedValue_->setText(rgbText(tableValue(comparison->file(), q)));

    // Until a command has read a picture, the neighbours come from the image as loaded.
    const PixelRows &read = document_.lastRead().present() ? document_.lastRead() : loaded_;
    for (int i = 0; i < 9; ++i)
        neighbours_[i]->setText(
            pixel_ ? rgbText(tableValue(read, p + QPoint(i % 3 - 1, i / 3 - 1)), QStringLiteral("\n")) : QString());
    centre_->setText(QStringLiteral("The right view shows %1 at the centre.").arg(rgbText(shown)));
    explainHere();
}

namespace {

// Noise draws replayed at once while hovering; more wait for the button.
constexpr std::int32_t kDrawsAtOnce = 1 << 20;

} // namespace

void PixelInspector::explainHere()
{
    // Hidden first, so that the noise branch below is the only one here that leaves the button
    // showing.
    replayButton_->hide();
    if (!rightPixel_) {
        showExplanation(document_.rightView().present()
                            ? QString()
                            : QString::fromStdString(pixtarel::explanationText(session_.explain(0, 0))),
                        nullptr);
        return;
    }
    const QPoint q = *rightPixel_;
    const std::span<const Step> steps = document_.steps();
    // The wait applies when the last step is noise with more than 1048576 draws, the pixel lies
    // within that step's width and height, and the command was not cancelled. Exactly 1048576
    // draws are still replayed at once, as is every other case.
    if (!steps.empty() && steps.back().command->id == CommandId::AddNoise && steps.back().typed.whole > kDrawsAtOnce
        && q.x() < steps.back().width && q.y() < steps.back().height && !document_.lastCancelled()) {
        showExplanation(QStringLiteral("Explaining this pixel replays the %1 draws of the noise from its seed: "
                                       "press Replay the draws.")
                            .arg(steps.back().typed.whole),
                        nullptr);
        replayButton_->show();
        return;
    }
    const Explanation explained = session_.explain(q.x(), q.y());
    showExplanation(QString::fromStdString(pixtarel::explanationText(explained)), &explained);
}

// The text, the grid of what was read, and the frame around it on the
// picture read where a view shows that picture (the left view, while the
// command read the picture as loaded).
void PixelInspector::showExplanation(const QString &text, const Explanation *explained)
{
    // Setting the text also fires textChanged, which fits the height of the box. The separate
    // window gets the same text, once it has been built.
    explanation_->setPlainText(text);
    if (poppedText_)
        poppedText_->setPlainText(text);
    // The grids are copied, so explained need only live for the length of this call; callers pass
    // the address of a local.
    grid_->setGrids(explained ? explained->grids : std::vector<ExplainGrid>{});
    // The grid and the 3 × 3 neighbours take turns: whenever the command gave a grid, the
    // neighbours and the centre line are hidden.
    const bool gridShown = !grid_->empty();
    const bool neighbourhood = !gridShown && pixel_.has_value(); // nothing to frame before a pixel is inspected
    for (QLabel *label : neighbours_)
        label->setVisible(neighbourhood);
    centre_->setVisible(neighbourhood);
    // What a screen reader says of the views: the pinned pixel's values and
    // the explanation's first lines.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Built from labels that refresh has already filled. simplified folds the padding, so spoken
    // values carry no runs of spaces. Without a pin the description is empty.
    const QString told = pinned_ || pinnedRight_
        ? QStringLiteral("%1; as loaded %2; right view %3. %4")
              .arg(position_->text(), loadedValue_->text().simplified(), rightValue_->text().simplified(),
                   lines.mid(0, 3).join(QLatin1Char(' ')))
        : QString();
    left_.setAccessibleDescription(told);
    right_.setAccessibleDescription(told);
    std::optional<QRect> area;
    if (explained && explained->area)
        area = QRect(explained->area->x, explained->area->y, explained->area->width, explained->area->height);
    // The left view can carry the frame only if the rows last read are the very ones it shows. In
    // any other case an empty area is passed, which also takes away the frame of the pixel before.
    const bool readShown = document_.lastRead().present() && document_.lastRead().sharesWith(loaded_);
    left_.setReadArea(area && readShown && isVisible() ? area : std::nullopt);
    // Replaces the caption refresh has just written, since a grid now stands where the 3 × 3
    // values would be.
    if (gridShown && area) {
        const QString readName = readNameOf(state_);
        neighbourhoodCaption_->setText(
            QStringLiteral("What the last command read: %1 × %2 of %3 from (%4, %5)%6:")
                .arg(area->width())
                .arg(area->height())
                .arg(readName)
                .arg(area->x())
                .arg(area->y())
                .arg(readShown ? QStringLiteral(", framed in the left view")
                               : QStringLiteral(" (no view shows it now)")));
    }
}

void PixelInspector::fitExplanation()
{
    // Wrapped lines at the box's width, and the box that tall.
    const int lines = std::max(3, static_cast<int>(explanation_->document()->documentLayout()->documentSize().height()));
    const QMargins margins = explanation_->contentsMargins();
    const int height = lines * explanation_->fontMetrics().lineSpacing() + margins.top() + margins.bottom()
        + 2 * static_cast<int>(explanation_->document()->documentMargin()) + 2;
    // Setting the height causes a resize, and the resize calls this method again; the second call
    // finds the height unchanged and the chain ends.
    if (explanation_->height() != height)
        explanation_->setFixedHeight(height);
}

// The window is built on the first click and kept, as a child of the dock. Closing it only hides
// it, so later clicks show the same one, and showExplanation keeps its text current meanwhile.
void PixelInspector::popOut()
{
    if (!poppedOut_) {
        poppedOut_ = new QDialog(this);
        poppedOut_->setObjectName(QStringLiteral("ExplanationWindow"));
        poppedOut_->setWindowTitle(QStringLiteral("How it was computed"));
        auto *layout = new QVBoxLayout(poppedOut_);
        poppedText_ = new QPlainTextEdit(poppedOut_);
        poppedText_->setReadOnly(true);
        poppedText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(poppedText_);
        poppedOut_->resize(640, 480);
    }
    // A window just built has missed every earlier text, so it is given the present one here.
    poppedText_->setPlainText(explanation_->toPlainText());
    poppedOut_->show();
    poppedOut_->raise();
}

QString PixelInspector::gridText() const
{
    return grid_->text();
}

QString PixelInspector::explanationText() const
{
    return explanation_->toPlainText();
}

void PixelInspector::copyExplanation()
{
    // Qt separates the lines of selected text with the Unicode paragraph separator, which other
    // programs may not take as a line end, so it is turned into a newline.
    const QString selected =
        explanation_->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(selected.isEmpty() ? explanation_->toPlainText() : selected);
}

} // namespace pixtarel
