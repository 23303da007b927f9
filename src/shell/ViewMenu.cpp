// The View menu: zoom for both views, and the docks.
#include "shell/Unit1.h"

#include "document/StrToInt.h"
#include "shell/HistogramDock.h"
#include "shell/ProfileDock.h"
#include "shell/RegionsDock.h"
#include "shell/StepsDock.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QWheelEvent>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace pixtarel;

// The order matters here: the zoom items must exist before zoomChanged() enables or greys them,
// and buildDocks() must have made Histograms before a text change in Edit1 can reach
// thresholdMarkerChanged(), which uses it unchecked.
void TForm1::buildViewMenu()
{
    View1 = MainMenu1->AddMenu("View1", QStringLiteral("View"));
    const auto item = [this](const char *name, const QString &caption, QList<QKeySequence> keys, auto act) {
        TMenuItem *added = MainMenu1->AddItem(View1, name, caption);
        added->setShortcuts(keys);
        added->OnClick = [act](TObject *) { act(); };
        return added;
    };
    // Ctrl+= stands beside the platform's own key because plus shares its key with equals on many
    // keyboards and would otherwise need Shift. Zoom::clamped() holds the step within its limits.
    ZoomIn1 = item("ZoomIn1", QStringLiteral("Zoom In"),
                   {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                   [this] { Views()->setZoom(Zoom::clamped(Views()->zoom().step + 1)); });
    ZoomOut1 = item("ZoomOut1", QStringLiteral("Zoom Out"), {QKeySequence::ZoomOut},
                    [this] { Views()->setZoom(Zoom::clamped(Views()->zoom().step - 1)); });
    ActualSize1 = item("ActualSize1", QStringLiteral("Actual Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
                       [this] { Views()->setZoom({0}); });
    ZoomToFit1 = item("ZoomToFit1", QStringLiteral("Zoom to Fit"), {},
                      [this] { Views()->setZoom(Views()->fittingZoom()); });
    View1->addSeparator();

    buildDocks();
    buildStepThrough();
    View1->addSeparator();
    buildDifferenceItems();
    buildComparisonItems();
    QObject::connect(Edit1, &QLineEdit::textChanged, this, [this] { thresholdMarkerChanged(); });
    watchThresholdKeys();

    Views()->onZoomChanged = [this] { zoomChanged(); };
    // Called once by hand, since the view area reports only real changes of zoom and the items and
    // title must match the zoom it starts with.
    zoomChanged();
}

// Each dock is made, follows the session by itself and is listed in the
// View menu; nothing else in the window tells it of changes.
void TForm1::buildDocks()
{
    Steps = new StepsDock(this);
    Steps->follow(session_);
    // Undo and redo asked for in the dock trigger the menu's items, so both ways run the same
    // code.
    Steps->onUndo = [this] { Undo1->trigger(); };
    Steps->onRedo = [this] { Redo1->trigger(); };
    QAction *steps = addDock(Steps, Qt::RightDockWidgetArea, "Steps1");

    Inspector = new PixelInspector(this, *Image_Org, *Image_Cur, session_);
    // A replay runs as a command does: nothing else starts until it ends.
    Inspector->replay = [this](const std::function<Explanation(Progress &)> &explain) -> std::optional<Explanation> {
        if (busy_)
            return std::nullopt;
        setBusy(true);
        // The guard clears the busy state on each way out, an exception included; without it one
        // failed replay would block every later one at the busy_ test.
        const auto idle = qScopeGuard([this] { setBusy(false); });
        Explanation explained;
        // The lambda writes to explained by reference, so the result is read only once
        // runInBackground() has returned true; on false it is dropped and the caller gets nothing.
        if (!runInBackground([&](Progress &progress) { explained = explain(progress); }, true))
            return std::nullopt;
        return explained;
    };
    QAction *inspector = addDock(Inspector, Qt::RightDockWidgetArea, "PixelInspector1");

    Regions = new RegionsDock(this);
    Regions->watchViews(*Image_Org, *Image_Cur);
    Regions->follow(session_);
    QAction *regions = addDock(Regions, Qt::BottomDockWidgetArea, "Regions1");

    Profile = new ProfileDock(this);
    Profile->watchViews(*Image_Org, *Image_Cur, [this](QPoint p) { return session_.tablePixelOf(p); });
    Profile->follow(session_);
    QAction *profile = addDock(Profile, Qt::BottomDockWidgetArea, "Profile1");

    Histograms = new HistogramDock(this);
    Histograms->follow(session_);
    QAction *histogram = addDock(Histograms, Qt::BottomDockWidgetArea, "Histogram1");

    // Each dock by a key of its own, in the order the menu lists them.
    int number = 0;
    // Qt's digit keys have consecutive codes, so the list gives Ctrl+1 to the inspector, Ctrl+2 to
    // the regions and so on to Ctrl+5 for the histogram. A dock put in the middle shifts the keys
    // of those after it. Ctrl+0 is taken by Actual Size.
    for (QAction *toggle : {inspector, regions, profile, steps, histogram}) {
        toggle->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + number++)));
        View1->addAction(toggle);
    }
    GoToPixel1 = MainMenu1->AddItem(View1, "GoToPixel1", QStringLiteral("Go to Pixel…"));
    GoToPixel1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    GoToPixel1->OnClick = [this](TObject *) { goToPixel(); };
    // A pin moved from the keyboard stays in sight.
    connect(&session_, &DocumentSession::pinChanged, this, [this](std::optional<QPoint> pixel) {
        if (!pixel)
            return;
        // The pin is kept in the left picture's pixels, so the right view needs it translated
        // first. The right view is also the one scrolled when neither has the focus.
        if (Image_Org->hasFocus())
            Views()->reveal(*Image_Org, *pixel);
        else
            Views()->reveal(*Image_Cur, session_.rightPixelOf(*pixel));
    });
}

// "X, Y" (or "X Y"): a pixel of the picture, pinned in the inspector.
void TForm1::goToPixel()
{
    if (!document().loaded().present()) {
        showNote(QStringLiteral("There is no picture to go to a pixel of: open one first."));
        return;
    }
    const int width = document().width(), height = document().height();
    // askPixel, when set, answers in place of the dialog; its text goes through the same checks.
    const QString asked = askPixel ? askPixel()
                                   : QInputDialog::getText(this, QStringLiteral("Go to Pixel"),
                                                           QStringLiteral("Pixel (X, Y), X from 0 to %1, Y from 0 to %2:")
                                                               .arg(width - 1)
                                                               .arg(height - 1));
    // A cancelled dialog returns an empty string, so cancelling and entering nothing both end here
    // without a message.
    if (asked.trimmed().isEmpty())
        return;
    // Nine digits at most keep toInt() from overflowing, as 999999999 is below 2147483647. The
    // minus sign is accepted so that "-1, 5" gets the message about the picture's bounds and not
    // the one about typing.
    static const QRegularExpression pixel(QStringLiteral("^\\s*(-?\\d{1,9})\\s*[, ]\\s*(-?\\d{1,9})\\s*$"));
    const QRegularExpressionMatch match = pixel.match(asked);
    if (!match.hasMatch()) {
        TApplication::MessageBox(QStringLiteral("\"%1\" is not a pixel: type X, Y, two whole numbers such as 12, 40.")
                                     .arg(asked.left(40)),
                                 QStringLiteral("Go to Pixel"));
        return;
    }
    const QPoint at(match.captured(1).toInt(), match.captured(2).toInt());
    // Pixels count from 0: in a picture 640 wide, X 639 passes and 640 is refused.
    if (at.x() < 0 || at.y() < 0 || at.x() >= width || at.y() >= height) {
        TApplication::MessageBox(QStringLiteral("(%1, %2) lies outside the picture, which is %3 × %4: X runs from 0 "
                                                "to %5, Y from 0 to %6.")
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(width)
                                     .arg(height)
                                     .arg(width - 1)
                                     .arg(height - 1),
                                 QStringLiteral("Go to Pixel"));
        return;
    }
    Inspector->show();
    // The focus moves before the pin is set, because the pinChanged handler chooses the view to
    // scroll by focus: the right view is the one that brings the pixel into sight.
    Image_Cur->setFocus(Qt::ShortcutFocusReason);
    session_.setPin(at);
}

// Docks the widget hidden and returns Qt's own toggle action, whose check mark follows the dock's
// visibility. Adding it to the menu is left to buildDocks(), so the menu's order need not be the
// order of creation.
QAction *TForm1::addDock(QDockWidget *dock, Qt::DockWidgetArea area, const char *actionName)
{
    addDockWidget(area, dock);
    dock->hide();
    QAction *toggle = dock->toggleViewAction();
    toggle->setObjectName(QString::fromLatin1(actionName));
    return toggle;
}

// The zoom shows in the title; the items that cannot go further are greyed.
void TForm1::zoomChanged()
{
    const Zoom zoom = Views()->zoom();
    ZoomIn1->setEnabled(zoom.step < Zoom::kMaxStep);
    ZoomOut1->setEnabled(zoom.step > Zoom::kMinStep);
    updateTitleAndActions();
}

// While the threshold prompt is open, the value typed so far is marked in
// the histograms and previewed in the right view, with the count of white
// pixels beside Start.
void TForm1::thresholdMarkerChanged()
{
    std::optional<int> marker;
    // isVisibleTo() asks whether the edit is shown within the status bar, whatever the state of
    // the window around it.
    if (armed_ && armed_->prompt->isThreshold && Edit1->isVisibleTo(StatusBar1)) {
        try {
            // Text that is not a number, such as a lone minus sign, makes StrToInt() throw; the
            // marker then stays empty, which takes the mark away.
            marker = StrToInt(Edit1->Text());
        } catch (const std::exception &) {
        }
    }
    Histograms->setThresholdMarker(marker);
    // While a command runs the session's preview is left as it is, so the lines below read the
    // state back from the session and not from the marker.
    if (!busy_)
        session_.previewThreshold(marker);
    const std::optional<std::int32_t> previewed = session_.previewed();
    // Widened before multiplying: 50000 × 50000 is 2500000000, too large for 32 bits.
    const std::int64_t pixels = std::int64_t{document().working().width()} * document().working().height();
    PreviewCount1->setText(previewed ? QStringLiteral("Preview: %L1 of %L2 pixels white").arg(session_.previewWhite()).arg(pixels)
                                     : QString());
    PreviewCount1->setVisible(previewed.has_value());
}

namespace {

// Up and Down, and the wheel, step the threshold typed by one.
class ValueStepper : public QObject {
public:
    ValueStepper(QObject *parent, std::function<bool(int)> step) : QObject(parent), step_(std::move(step)) {}

protected:
    // Returning true keeps the event from the edit; step_ decides that by telling whether it used
    // the step.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                return step_(key == Qt::Key_Up ? 1 : -1);
        } else if (event->type() == QEvent::Wheel) {
            notches_ += static_cast<QWheelEvent *>(event)->angleDelta().y();
            // Qt reports 120 units for a common wheel notch, and finer wheels send less. The
            // remainder is carried over: -180 gives one step down and leaves -60 for the next
            // event. A turn short of a notch is consumed without a step.
            const int steps = notches_ / 120;
            notches_ -= steps * 120;
            return steps == 0 || step_(steps);
        }
        return false;
    }

private:
    std::function<bool(int)> step_;
    int notches_ = 0;
};

} // namespace

void TForm1::watchThresholdKeys()
{
    Edit1->installEventFilter(new ValueStepper(this, [this](int steps) {
        // Outside a threshold prompt the event is handed back, so the keys keep their usual effect
        // in the edit.
        if (!armed_ || !armed_->prompt->isThreshold)
            return false;
        std::int64_t value = 0;
        try {
            value = StrToInt(Edit1->Text());
        } catch (const std::exception &) {
        }
        // Unreadable text counts as 0, so Up then gives 1. The sum is made in 64 bits and clamped,
        // so Up at 2147483647 stays there. Setting the text fires textChanged, which moves the
        // marker and the preview.
        Edit1->setText(QString::number(std::clamp<std::int64_t>(value + steps, INT32_MIN, INT32_MAX)));
        return true;
    }));
}
