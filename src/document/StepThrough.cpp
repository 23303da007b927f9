#include "document/StepThrough.h"

#include "core/OpaqueCopy.h"
#include "ops/histogram/ChannelHistogram.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/PointTraces.h"
#include "ops/point/Quantize.h"
#include "ops/segment/LabelRegions.h"
#include "ops/segment/LabelSteps.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace pixtarel {

namespace {

// What the explanations of a traced step read, kept with the trace.
struct ExplainKept {
    PixelRows read;
    Typed typed;
    std::uint32_t seed = 0;
    std::shared_ptr<const LabelResult> labels;
    std::optional<ChannelHistograms> counts;
    std::optional<LabelsKept> traced;
};

ExplainAt explainerOf(const Command &command, std::shared_ptr<ExplainKept> kept)
{
    return [&command, kept](int x, int y) {
        const ExplainInput in{kept->read, kept->typed, kept->seed,
                              [&]() -> const ChannelHistograms & {
                                  if (!kept->counts)
                                      kept->counts = channelHistograms(kept->read);
                                  return *kept->counts;
                              },
                              [&]() -> const LabelsKept & {
                                  if (!kept->traced) {
                                      if (!kept->labels)
                                          kept->labels = std::make_shared<const LabelResult>(labelRegions(kept->read));
                                      kept->traced.emplace(
                                          LabelsKept{kept->labels, traceLabels(kept->read, *kept->labels)});
                                  }
                                  return *kept->traced;
                              },
                              nullptr};
        return command.explain(in, x, y);
    };
}

// The right view before a step, as the step's frames start from.
PixelRows beforeOf(const Command &command, const Document::Snapshot &was, const Step &step)
{
    if (command.goes == Goes::SizedView) {
        // The view takes the result's size: the earlier view at its top-left
        // corner, black where it did not reach.
        PixelRows before(step.width, step.height);
        const int columns = std::min(step.width, was.right.width());
        for (int y = 0; y < step.height; ++y) {
            std::uint8_t *row = before[y];
            if (y < was.right.height() && columns > 0)
                copyOpaque(was.right[y], row, static_cast<std::size_t>(columns));
            for (int x = y < was.right.height() ? columns : 0; x < step.width; ++x) {
                static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0xFF};
                std::memcpy(row + 4 * x, kBlack, 4);
            }
        }
        return before;
    }
    if (command.goes == Goes::WorkingImage) {
        // Rewritten in place: the working image as it was, shown over the
        // view as the finished step shows it.
        const PixelRows &working = was.working;
        if (working.width() == was.right.width() && working.height() == was.right.height())
            return working.share();
        PixelRows before = was.right.share();
        const int rows = std::min(working.height(), was.right.height());
        const int columns = std::min(working.width(), was.right.width());
        for (int y = 0; y < rows && columns > 0; ++y)
            copyOpaque(working[y], before[y], static_cast<std::size_t>(columns));
        return before;
    }
    return was.right.share();
}

} // namespace

std::unique_ptr<Trace> traceCommand(const Command &command, Typed typed, std::uint32_t seed, const PixelRows &read,
                                    TraceTables tables, std::shared_ptr<const LabelResult> labels)
{
    auto kept = std::make_shared<ExplainKept>();
    kept->read = read.share();
    kept->typed = typed;
    kept->seed = seed;
    kept->labels = labels;
    ExplainAt explain = explainerOf(command, kept);
    const int width = tables.resultWidth, height = tables.resultHeight;
    switch (command.id) {
    case CommandId::Igs: return igsTrace(std::move(tables), read, std::move(explain));
    case CommandId::Equalize: return equalizationTrace(std::move(tables), read, std::move(explain));
    case CommandId::AddNoise: return noiseTrace(std::move(tables), typed.whole, seed, std::move(explain));
    case CommandId::Label: {
        if (!labels)
            kept->labels = labels = std::make_shared<const LabelResult>(labelRegions(read));
        auto steps = std::make_shared<const LabelSteps>(labelSteps(read, *labels));
        return labelTrace(std::move(tables), std::move(steps), std::move(labels), std::move(explain));
    }
    default:
        return scanTrace(std::move(tables), pixelsOnly(width, height), std::move(explain));
    }
}

std::unique_ptr<Trace> traceLastStep(const Document &document, Progress *progress)
{
    (void)progress;
    const auto history = document.history();
    const std::size_t at = document.current();
    const Document::Entry &entry = history[at];
    if (!entry.step || entry.step->command->kind != Kind::Operation)
        throw NothingToStep(document.imageLoaded()
                                ? "No command has run on the picture shown: there is nothing to step through."
                                : "No picture is open: there is nothing to step through.");
    if (at == 0)
        throw NothingToStep("The pictures from before " + QString::fromUtf8(entry.step->command->name).toStdString()
                            + " were dropped from the history to make room, so its steps cannot be shown; run it "
                              "again to step through it.");
    const Document::Snapshot &was = history[at - 1].state;
    const Document::Snapshot &now = entry.state;
    const Step &step = *entry.step;
    TraceTables tables{beforeOf(*step.command, was, step), now.right.share(), step.width, step.height};
    std::shared_ptr<const LabelResult> labels;
    if (step.regions)
        labels = std::shared_ptr<const LabelResult>(step.regions, &step.regions->labels);
    return traceCommand(*step.command, step.typed, step.seed.value_or(0), now.read, std::move(tables),
                        std::move(labels));
}

} // namespace pixtarel
