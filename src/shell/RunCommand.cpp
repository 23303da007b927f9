// Running a command of the table: which picture it reads, where its result
// goes, and the prompt it closes.
#include "shell/Unit1.h"

#include "ops/segment/LabelColours.h"
#include "shell/Progress.h"
#include "shell/ShowPixels.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <span>
#include <variant>

using namespace pixtarel;

namespace {

template <class... Shapes>
struct Overloaded : Shapes... {
    using Shapes::operator()...;
};

} // namespace

// A refused value or exhausted memory throws before anything changes, and
// before the prompt closes, so the user can type another value. The work
// runs off this thread; cancelled, it changes nothing at all.
void TForm1::runCommand(const Command &command, Typed typed)
{
    Image_Cur->SetVisible(true);
    if (command.opensFirst && !ImageLoaded)
        OpenClick(nullptr);
    if (Busy || std::holds_alternative<std::monostate>(command.op))
        return;
    refuseWithoutMemory(command, typed);
    const PixelRows &source = command.reads == Reads::LoadedImage ? Pixels_Org : Pixels_Cur;
    const auto input = [&](Progress &progress) { return OpInput{source, typed, noiseSeed, &progress}; };
    QString story = storyOf(command, typed);
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    const bool done = std::visit(
        Overloaded{
            [](std::monostate) { return false; },
            [&](Rewrite rewrite) {
                // Written into a copy of its own, which replaces the working image only when done.
                PixelRows working = Pixels_Cur.share();
                if (!runInBackground([&](Progress &progress) { rewrite(input(progress), working); }, true))
                    return false;
                Pixels_Cur = std::move(working);
                ShowPixels(Pixels_Cur, ImageWidth, ImageHeight);
                return true;
            },
            [&](Compute compute) {
                PixelRows result;
                if (!runInBackground([&](Progress &progress) { result = compute(input(progress)); }, true))
                    return false;
                const int width = result.width();
                const int height = result.height();
                showTable(*Image_Cur, std::move(result), width, height,
                          command.goes == Goes::SizedView ? ViewSize::Follow : ViewSize::Keep);
                return true;
            },
            [&](Label label) {
                LabelResult result;
                PixelRows painted;
                // The bar keeps its classic steps, set once the regions are known.
                if (!runInBackground(
                        [&](Progress &progress) {
                            result = label(source, &progress);
                            painted = paintLabelTable(result, std::span<const TColor, 17>(LabelPalette), &progress);
                        },
                        false))
                    return false;
                showLabels(result, std::move(painted));
                story += QStringLiteral(": %1 regions").arg(result.regionCount());
                return true;
            },
        },
        command.op);
    if (!done)
        return;
    if (command.prompt)
        closePrompt();
    rightViewChanged({.story = story,
                      .read = command.reads,
                      .readIsKept = !(command.goes == Goes::WorkingImage && command.reads == Reads::WorkingImage),
                      .enlarged = command.goes == Goes::SizedView});
}

// "Median filter of the image as loaded", "Zero order ×3 of the working image".
QString TForm1::storyOf(const Command &command, Typed typed)
{
    QString title = QString::fromUtf8(command.title);
    if (title.contains(QLatin1String("%1")))
        title = title.arg(typed.integer != 0 || typed.single == 0 ? QString::number(typed.integer)
                                                                  : QString::number(typed.single));
    return title + (command.reads == Reads::LoadedImage ? QStringLiteral(" of the image as loaded")
                                                        : QStringLiteral(" of the working image"));
}

// Shows the regions, each painted in its colour, over the top-left of the right view and
// reports the number of regions less one.
void TForm1::showLabels(const LabelResult &result, PixelRows &&painted)
{
    // The bar moves by 15 per row, 70 + 70 per label while resolving and 90
    // per label while colouring; it is set once per phase, not per step.
    const int maximum = ProgressBar1->Max();
    int position = steppedPosition(ProgressBar1->Position(), maximum, result.height, 15);
    position = steppedPosition(position, maximum, 2 * std::int64_t{result.LabelCount}, 70);
    ProgressBar1->SetPosition(position);

    ShowPixels(std::move(painted), result.width, result.height);
    ProgressBar1->SetPosition(steppedPosition(position, maximum, result.LabelCount, 90));

    ProgressBar1->SetPosition(static_cast<long long>(ImageWidth) * ImageHeight);
    StatusBar1->SetFontSize(12);
    StatusBar1->SetFontName(QStringLiteral("Microsoft Sans Serif"));
    StatusBar1->Panels(0)->SetText(QStringLiteral("Label number: ") + QString::number(result.regionCount() - 1));
    Image_Cur->SetVisible(true);
    // The count stays a moment before the bar empties; the window paints on.
    QEventLoop pause;
    QTimer::singleShot(labelingPause, &pause, &QEventLoop::quit);
    pause.exec();
    ProgressBar1->SetPosition(0);
}
