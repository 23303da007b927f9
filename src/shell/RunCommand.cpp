// Running a command of the table: which picture it reads, where its result
// goes, and the prompt it closes.
#include "shell/Unit1.h"

#include "ops/segment/LabelColours.h"
#include "shell/Progress.h"
#include "shell/ShowPixels.h"

#include <span>
#include <thread>
#include <variant>

using namespace pixtarel;

namespace {

template <class... Shapes>
struct Overloaded : Shapes... {
    using Shapes::operator()...;
};

} // namespace

// A refused value or exhausted memory throws before anything changes, and
// before the prompt closes, so the user can type another value.
void TForm1::runCommand(const Command &command, Typed typed)
{
    Image_Cur->SetVisible(true);
    if (command.opensFirst && !ImageLoaded)
        OpenClick(nullptr);
    const PixelRows &source = command.reads == Reads::LoadedImage ? Pixels_Org : Pixels_Cur;
    const OpInput in{source, typed, noiseSeed};
    QString story = storyOf(command, typed);
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&](Rewrite rewrite) {
                       rewrite(in, Pixels_Cur);
                       ShowPixels(Pixels_Cur, ImageWidth, ImageHeight);
                   },
                   [&](Compute compute) {
                       PixelRows result = compute(in);
                       const int width = result.width();
                       const int height = result.height();
                       showTable(*Image_Cur, std::move(result), width, height,
                                 command.goes == Goes::SizedView ? ViewSize::Follow : ViewSize::Keep);
                   },
                   [&](Label label) {
                       const LabelResult result = label(source);
                       showLabels(result);
                       story += QStringLiteral(": %1 regions").arg(result.regionCount());
                   },
               },
               command.op);
    if (command.prompt)
        closePrompt();
    if (!std::holds_alternative<std::monostate>(command.op))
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

// Paints each region in its colour over the top-left of the right view and
// reports the number of regions less one.
void TForm1::showLabels(const LabelResult &result)
{
    // The bar moves by 15 per row, 70 + 70 per label while resolving and 90
    // per label while colouring; it is set once per phase, not per step.
    const int maximum = ProgressBar1->Max();
    int position = steppedPosition(ProgressBar1->Position(), maximum, result.height, 15);
    position = steppedPosition(position, maximum, 2 * std::int64_t{result.LabelCount}, 70);
    ProgressBar1->SetPosition(position);

    PixelRows painted(result.width, result.height);
    const std::span<const TColor, 17> palette(LabelPalette);
    for (int y = 0; y < result.height; ++y)
        paintLabels(&result.labels[static_cast<std::size_t>(y) * result.width], result.width, palette, painted[y]);
    ShowPixels(std::move(painted), result.width, result.height);
    ProgressBar1->SetPosition(steppedPosition(position, maximum, result.LabelCount, 90));

    ProgressBar1->SetPosition(static_cast<long long>(ImageWidth) * ImageHeight);
    StatusBar1->SetFontSize(12);
    StatusBar1->SetFontName(QStringLiteral("Microsoft Sans Serif"));
    StatusBar1->Panels(0)->SetText(QStringLiteral("Label number: ") + QString::number(result.regionCount() - 1));
    Image_Cur->SetVisible(true);
    std::this_thread::sleep_for(labelingPause);
    ProgressBar1->SetPosition(0);
}
