// View, Difference: the right view shows |result - picture as loaded|
// without changing what the document holds; the session makes it, and every
// view and dock follows. File, Compare With shows it against a picture file
// instead, a student's own result, and the View menu steps through the
// pixels where they differ.
#include "shell/Unit1.h"

#include "fileio/FileNames.h"
#include "fileio/ImageFile.h"
#include "platform/Exception.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <stdexcept>

using namespace pixtarel;

void TForm1::buildDifferenceItems()
{
    Difference1 = MainMenu1->AddItem(View1, "Difference1", QStringLiteral("Difference"));
    Difference1->setCheckable(true);
    Difference1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    StretchDifference1 = MainMenu1->AddItem(View1, "StretchDifference1", QStringLiteral("Stretch the Difference"));
    StretchDifference1->setCheckable(true);
    StretchDifference1->setChecked(true);
    const auto differenceChosen = [this](TObject *) {
        session_.setDifference(Difference1->isChecked(), StretchDifference1->isChecked());
    };
    Difference1->OnClick = differenceChosen;
    StretchDifference1->OnClick = differenceChosen;
}

void TForm1::buildComparisonItems()
{
    CompareWith1 = new TMenuItem(Nfile, "CompareWith1", QStringLiteral("Compare With…"));
    CompareWith1->setToolTip(QStringLiteral("Shows where a picture file of the right view's size, a student's own "
                                            "result, differs from it, and which known slip explains it"));
    CompareWith1->OnClick = [this](TObject *sender) { CompareWith1Click(sender); };
    const QList<QAction *> items = Nfile->actions();
    Nfile->insertAction(items.value(items.indexOf(Save1) - 1), CompareWith1); // before the separator above Save

    View1->addSeparator();
    NextDifference1 = MainMenu1->AddItem(View1, "NextDifference1", QStringLiteral("Next Difference"));
    NextDifference1->setShortcut(QKeySequence(Qt::Key_F3));
    NextDifference1->OnClick = [this](TObject *) { pinDifference(true); };
    PreviousDifference1 = MainMenu1->AddItem(View1, "PreviousDifference1", QStringLiteral("Previous Difference"));
    PreviousDifference1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    PreviousDifference1->OnClick = [this](TObject *) { pinDifference(false); };
    connect(&session_, &DocumentSession::comparisonChanged, this, [this] { showComparison(); });
    // After the change that made it, once the window is free (a command ranks
    // its own before it ends).
    connect(&session_, &DocumentSession::comparisonPending, this, [this] {
        if (!busy_)
            TApplication::Call([this] { rankPendingComparison(); });
    }, Qt::QueuedConnection);
    showComparison();
}

void TForm1::CompareWith1Click(TObject *)
{
    if (busy_)
        return;
    if (!document().rightView().present()) {
        TApplication::MessageBox(QStringLiteral("There is nothing to compare with yet: open a picture and run the "
                                                "command first."),
                                 QStringLiteral("Compare With"));
        return;
    }
    OpenDialog1->SetTitle(QStringLiteral("Compare With"));
    const bool chosen = OpenDialog1->Execute();
    OpenDialog1->SetTitle(QString());
    if (!chosen)
        return;
    const QString path = chosenName(OpenDialog1->FileName());
    PixelRows file = loadPicture(path); // refuses what is not a picture, as Open does
    std::unique_ptr<FileComparison> compared;
    try {
        compared = std::make_unique<FileComparison>(document(), std::move(file), QFileInfo(path).fileName());
    } catch (const std::invalid_argument &refused) {
        throw Exception(QStringLiteral("Cannot compare with \"%1\": %2")
                            .arg(QFileInfo(path).fileName(), QString::fromUtf8(refused.what())));
    }
    // The slips are ranked beside the window, with progress and Cancel: on a
    // large picture, labeling's take seconds. Explaining a pixel later only reads.
    setBusy(true);
    bool ranked = false;
    {
        const auto idle = qScopeGuard([this] { setBusy(false); });
        ranked = runInBackground([&](Progress &progress) { compared->ranking(&progress); }, true);
    }
    if (!ranked)
        return; // cancelled: nothing changed
    session_.compareWith(std::move(compared));
    Difference1->setChecked(true);
}

void TForm1::rankPendingComparison()
{
    const std::shared_ptr<FileComparison> pending = session_.pendingComparison();
    if (!pending)
        return;
    const bool wasBusy = busy_;
    setBusy(true);
    const auto idle = qScopeGuard([this, wasBusy] { setBusy(wasBusy); });
    bool ranked = false;
    try {
        ranked = runInBackground([&](Progress &progress) { pending->ranking(&progress); }, true);
    } catch (...) {
        endPendingComparison(); // the message says why
        throw;
    }
    if (ranked) {
        session_.comparisonRanked(pending);
        return;
    }
    endPendingComparison();
    showNote(QStringLiteral("The comparison with %1 ended: ranking its slips was cancelled.").arg(pending->fileName()));
}

void TForm1::endPendingComparison()
{
    session_.dropPendingComparison();
    Difference1->setChecked(false);
}

// The summary in panel 2 while a file is compared; the file's name and the
// ranking of the slips in its tooltip.
void TForm1::showComparison()
{
    FileComparison *comparison = session_.comparison();
    NextDifference1->setEnabled(comparison && comparison->comparison().differing > 0);
    PreviousDifference1->setEnabled(NextDifference1->isEnabled());
    TStatusPanel *panel = StatusBar1->Panels(2);
    if (!comparison) {
        if (panel->Note().startsWith(QStringLiteral("Compared with "))) {
            if (noteShown_)
                clearNote();
            panel->SetNote(QString());
        }
        return;
    }
    Difference1->setChecked(true);
    showNote(comparison->summary()); // "identical", or how many pixels differ and where the first is
    panel->SetNote(QStringLiteral("Compared with %1. %2").arg(comparison->fileName(), comparison->rankingText()));
}

void TForm1::pinDifference(bool forward)
{
    FileComparison *comparison = session_.comparison();
    if (!comparison)
        return;
    const std::optional<QPoint> pinned = session_.pinned();
    QPoint from = pinned ? session_.rightPixelOf(*pinned) : QPoint(forward ? -1 : comparison->exact().width(), forward ? -1 : comparison->exact().height());
    for (;;) {
        const auto found = forward ? nextDifference(comparison->exact(), comparison->file(), from.x(), from.y())
                                   : previousDifference(comparison->exact(), comparison->file(), from.x(), from.y());
        if (!found) {
            showNote(QStringLiteral("%1; no difference %2 this one.")
                         .arg(comparison->summary(), forward ? QStringLiteral("after") : QStringLiteral("before")));
            return;
        }
        from = QPoint((*found)[0], (*found)[1]);
        // Over an enlargement, the table pixel the right view's pixel stands for.
        const std::optional<QPoint> table = session_.tablePixelOf(from);
        if (table && table != pinned) {
            Inspector->show(); // where the two values and the slips are told
            Inspector->pin(*table);
            return;
        }
    }
}
