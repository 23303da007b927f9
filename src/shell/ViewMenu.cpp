// The View menu: zoom for both views, and the docks.
#include "shell/Unit1.h"

#include "document/StrToInt.h"
#include "shell/HistogramDock.h"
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

    Inspector = new PixelInspector(this, *Image_Org, *Image_Cur, document_);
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
    addDockWidget(Qt::RightDockWidgetArea, Inspector);
    Inspector->hide();
    QAction *inspector = Inspector->toggleViewAction();
    inspector->setObjectName(QStringLiteral("PixelInspector1"));
    View1->addAction(inspector);

    buildRegionsDock();
    buildProfileDock();

    QAction *steps = Steps->toggleViewAction();
    steps->setObjectName(QStringLiteral("Steps1"));
    View1->addAction(steps);

    Histograms = new HistogramDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, Histograms);
    Histograms->hide();
    QAction *histogram = Histograms->toggleViewAction();
    histogram->setObjectName(QStringLiteral("Histogram1"));
    View1->addAction(histogram);
    View1->addSeparator();
    buildDifferenceItems();
    // Counting is the one cost that grows with the picture: only when shown.
    QObject::connect(Histograms, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            Histograms->showViews(*Image_Org->Picture()->Bitmap(), *Image_Cur->Picture()->Bitmap());
    });
    QObject::connect(Edit1, &QLineEdit::textChanged, this, [this] { thresholdMarkerChanged(); });

    Views()->onZoomChanged = [this] { zoomChanged(); };
    zoomChanged();
}

// The zoom shows in the title; the items that cannot go further are greyed.
void TForm1::zoomChanged()
{
    const Zoom zoom = Views()->zoom();
    ZoomIn1->setEnabled(zoom.step < Zoom::kMaxStep);
    ZoomOut1->setEnabled(zoom.step > Zoom::kMinStep);
    documentChanged();
}

void TForm1::loadedViewChanged()
{
    if (Histograms->isVisible())
        Histograms->showLeft(*Image_Org->Picture()->Bitmap());
}

// While the threshold prompt is open, the value typed so far is marked in
// the histograms.
void TForm1::thresholdMarkerChanged()
{
    std::optional<int> marker;
    if (promptedCommand(PromptMode).prompt->isThreshold && Edit1->isVisibleTo(StatusBar1)) {
        try {
            marker = StrToInt(Edit1->Text());
        } catch (const std::exception &) {
        }
    }
    Histograms->setThresholdMarker(marker);
}
