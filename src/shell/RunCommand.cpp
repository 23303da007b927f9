// Running a command of the table: the document computes, the window shows
// what changed and closes the prompt.
#include "shell/Unit1.h"

#include "shell/ProgressBarSteps.h"
#include "shell/ShowPixels.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

using namespace pixtarel;

void TForm1::perform(const Command &command)
{
    if (command.prompt)
        armPrompt(command);
    else
        runCommand(command, {});
}

// A refused value or exhausted memory throws before anything changes, and
// before the prompt closes, so the user can type another value. The work
// runs off this thread; cancelled, it changes nothing at all.
void TForm1::runCommand(const Command &command, Typed typed)
{
    Image_Cur->SetVisible(true);
    if (command.opensFirst && !document().imageLoaded())
        OpenClick(nullptr);
    if (busy_)
        return;
    // With no picture, only the enlargements (a black square) and labeling
    // (its count) show anything; the others would do nothing, silently.
    const bool showsSomething = command.goes == Goes::SizedView || std::holds_alternative<Label>(command.op);
    if (!document().loaded().present() && !showsSomething) {
        if (command.prompt)
            closePrompt();
        showNote(QStringLiteral("There is no picture for %1 to work on: open one first.")
                     .arg(QString::fromUtf8(command.name)));
        return;
    }
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    const auto runner = [this](const std::function<void(Progress &)> &work, bool showsRows) {
        return runInBackground(work, showsRows);
    };
    if (!session_.run(command, typed, runner))
        return;
    const Step &step = document().steps().back();
    if (step.labels)
        showLabels(*step.labels);
    if (command.prompt)
        closePrompt();
    // Once, as it lands: the command did not work on the result on screen.
    if (!step.notShownNote.isEmpty())
        showNote(step.notShownNote);
    rankPendingComparison(); // the file compared before, against the new result
}

// The bar's classic steps after labeling, whose regions and count the
// session has shown; the count stays a moment before the bar empties.
void TForm1::showLabels(const LabelCounts &labels)
{
    // The bar moves by 15 per row, 70 + 70 per label while resolving and 90
    // per label while colouring; it is set once per phase, not per step.
    const int maximum = ProgressBar1->Max();
    int position = steppedPosition(ProgressBar1->Position(), maximum, document().height(), 15);
    position = steppedPosition(position, maximum, 2 * std::int64_t{labels.labelCount}, 70);
    ProgressBar1->SetPosition(position);
    ProgressBar1->SetPosition(steppedPosition(position, maximum, labels.labelCount, 90));

    ProgressBar1->SetPosition(static_cast<long long>(document().width()) * document().height());
    StatusBar1->SetFontSize(12);
    StatusBar1->SetFontName(QStringLiteral("Microsoft Sans Serif"));
    Image_Cur->SetVisible(true);
    QEventLoop pause;
    QTimer::singleShot(labelingPause, &pause, &QEventLoop::quit);
    pause.exec();
    ProgressBar1->SetPosition(0);
}

void TForm1::ShowPixels(const PixelRows &table, int width, int height)
{
    showTable(*Image_Cur, table, width, height);
}
