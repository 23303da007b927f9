// The View menu: zoom for both views, and the docks.
#include "shell/Unit1.h"

#include "platform/StrToInt.h"
#include "shell/HistogramDock.h"
#include "shell/ProfileDock.h"
#include "shell/RegionsDock.h"
#include "shell/StepsDock.h"

#include <QKeySequence>
#include <QScopeGuard>

using namespace pixtarel;

void TForm1::buildViewMenu()
{
    View1 = MainMenu1->AddMenu("View1", QStringLiteral("View"));
    const auto item = [this](const char *name, const QString &caption, QList<QKeySequence> keys, auto act) {
        TMenuItem *added = MainMenu1->AddItem(View1, name, caption);
        added->setShortcuts(keys);
        added->OnClick = [act](TObject *) { act(); };
        return added;
    };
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
    View1->addSeparator();
    buildDifferenceItems();
    QObject::connect(Edit1, &QLineEdit::textChanged, this, [this] { thresholdMarkerChanged(); });

    Views()->onZoomChanged = [this] { zoomChanged(); };
    zoomChanged();
}

// Each dock is made, follows the session by itself and is listed in the
// View menu; nothing else in the window tells it of changes.
void TForm1::buildDocks()
{
    Steps = new StepsDock(this);
    Steps->follow(session_);
    Steps->onUndo = [this] { Undo1->trigger(); };
    Steps->onRedo = [this] { Redo1->trigger(); };
    QAction *steps = addDock(Steps, Qt::RightDockWidgetArea, "Steps1");

    Inspector = new PixelInspector(this, *Image_Org, *Image_Cur, session_);
    // A replay runs as a command does: nothing else starts until it ends.
    Inspector->replay = [this](const std::function<Explanation(Progress &)> &explain) -> std::optional<Explanation> {
        if (busy_)
            return std::nullopt;
        setBusy(true);
        const auto idle = qScopeGuard([this] { setBusy(false); });
        Explanation explained;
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

    View1->addActions({inspector, regions, profile, steps, histogram});
}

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
// the histograms.
void TForm1::thresholdMarkerChanged()
{
    std::optional<int> marker;
    if (armed_ && armed_->prompt->isThreshold && Edit1->isVisibleTo(StatusBar1)) {
        try {
            marker = StrToInt(Edit1->Text());
        } catch (const std::exception &) {
        }
    }
    Histograms->setThresholdMarker(marker);
}
