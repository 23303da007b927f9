// Running a command of the table: the document computes, the window shows
// what changed and closes the prompt.
#include "shell/Unit1.h"

#include "shell/HistogramDock.h"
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
    if (command.opensFirst && !document_.imageLoaded())
        OpenClick(nullptr);
    if (busy_)
        return;
    // With no picture, only the enlargements (a black square) and labeling
    // (its count) show anything; the others would do nothing, silently.
    const bool showsSomething = command.goes == Goes::SizedView || std::holds_alternative<Label>(command.op);
    if (!document_.loaded().present() && !showsSomething) {
        if (command.prompt)
            closePrompt();
        showNote(QStringLiteral("There is no picture for %1 to work on: open one first.")
                     .arg(QString::fromUtf8(command.caption)));
        return;
    }
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    const auto runner = [this](const std::function<void(Progress &)> &work, bool showsRows) {
        return runInBackground(work, showsRows);
    };
    if (!document_.run(command, typed, runner))
        return;
    const Step &step = document_.steps().back();
    if (step.labels)
        showLabels(*step.labels);
    else
        showRightView();
    if (command.prompt)
        closePrompt();
    documentChanged();
}

// Shows the regions, each painted in its colour, over the top-left of the
// right view and reports the number of regions less one.
void TForm1::showLabels(const LabelCounts &labels)
{
    // The bar moves by 15 per row, 70 + 70 per label while resolving and 90
    // per label while colouring; it is set once per phase, not per step.
    const int maximum = ProgressBar1->Max();
    int position = steppedPosition(ProgressBar1->Position(), maximum, document_.height(), 15);
    position = steppedPosition(position, maximum, 2 * std::int64_t{labels.labelCount}, 70);
    ProgressBar1->SetPosition(position);

    showRightView();
    ProgressBar1->SetPosition(steppedPosition(position, maximum, labels.labelCount, 90));

    ProgressBar1->SetPosition(static_cast<long long>(document_.width()) * document_.height());
    StatusBar1->SetFontSize(12);
    StatusBar1->SetFontName(QStringLiteral("Microsoft Sans Serif"));
    StatusBar1->Panels(0)->SetText(labelNumberText(labels));
    Image_Cur->SetVisible(true);
    // The count stays a moment before the bar empties; the window paints on.
    QEventLoop pause;
    QTimer::singleShot(labelingPause, &pause, &QEventLoop::quit);
    pause.exec();
    ProgressBar1->SetPosition(0);
}

// The right view shows the document's from its memory where it can; a view
// never given a picture stays as it is.
void TForm1::showRightView()
{
    const PixelRows &right = document_.rightView();
    if (!right.empty())
        showTable(*Image_Cur, right, right.width(), right.height(), ViewSize::Follow);
    rightViewChanged();
}

void TForm1::rightViewChanged()
{
    showDifference();
    const Step *last = document_.steps().empty() ? nullptr : &document_.steps().back();
    const Command *command = last ? last->command : nullptr;
    const QString story = difference_.present()
        ? QStringLiteral("|%1 − the image as loaded|, per channel").arg(document_.rightStory())
        : document_.rightStory();
    Inspector->setState({.story = story,
                         .read = command ? command->reads : Reads::LoadedImage,
                         .readIsKept = !command || !(command->goes == Goes::WorkingImage
                                                     && command->reads == Reads::WorkingImage),
                         .enlarged = command && command->goes == Goes::SizedView,
                         .factor = command && command->goes == Goes::SizedView ? last->typed.integer : 1});
    if (Histograms->isVisible())
        Histograms->showRight(*Image_Cur->Picture()->Bitmap());
    regionsChanged();
    profileChanged();
}

void TForm1::ShowPixels(const PixelRows &table, int width, int height)
{
    showTable(*Image_Cur, table, width, height);
}
