/*
 * Builds a walkable trace of the command behind the document's current state, and writes one state
 * of such a trace as JSON. traceLastStep() makes sure that there is a step and a state before it,
 * rebuilds the frame the step started from and passes both to traceCommand(), which picks the kind
 * of trace by the command's id. The trace's explain function holds a shared object whose
 * histograms and label tables are filled in when a command first asks for them. traceStateJson()
 * stands apart and only reads the trace and the state it is given.
 */
#include "document/StepThrough.h"

#include "core/ExplanationGridsJson.h"
#include "core/OpaqueCopy.h"
#include "ops/enlarge/EnlargedSize.h"
#include "ops/histogram/ChannelHistogram.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/PointTraces.h"
#include "ops/point/Quantize.h"
#include "ops/segment/LabelRegions.h"
#include "ops/segment/LabelSteps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace pixtarel {

namespace {

// What the explanations of a traced step read, kept with the trace.
struct ExplainKept {
    // The first three members are set once by traceCommand(); the other three are caches that may
    // be empty and are filled on demand.
    PixelRows read;
    Typed typed;
    std::uint32_t seed = 0;
    // Null until labeling's result is supplied or first needed; traced is built from it.
    std::shared_ptr<const LabelResult> labels;
    std::optional<ChannelHistograms> counts;
    std::optional<LabelsKept> traced;
};

// The function returned holds kept by shared pointer, so the tables made for one pixel serve the
// next, and copies of the function use the same ones. The command is held by reference and must
// outlive it.
ExplainAt explainerOf(const Command &command, std::shared_ptr<ExplainKept> kept)
{
    return [&command, kept](int x, int y) {
        const ExplainInput in{kept->read, kept->typed, kept->seed,
                              [&]() -> const ChannelHistograms & {
                                  // Counting reads the whole picture, so it waits until a command
                                  // asks for the counts and is then done once.
                                  if (!kept->counts)
                                      kept->counts = channelHistograms(kept->read);
                                  return *kept->counts;
                              },
                              [&]() -> const LabelsKept & {
                                  if (!kept->traced) {
                                      // Labels passed in by the caller are reused; the picture is
                                      // labeled here only when there are none.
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
        // The smaller width bounds the copy on both sides, as the new view may also be narrower
        // than the earlier one.
        const int columns = std::min(step.width, was.right.width());
        for (int y = 0; y < step.height; ++y) {
            std::uint8_t *row = before[y];
            if (y < was.right.height() && columns > 0)
                copyOpaque(was.right[y], row, static_cast<std::size_t>(columns));
            // Black starts where the copy ended, or at 0 in a row below the earlier view. With an
            // earlier view of 100 x 80 and a result of 200 x 160, row 50 is black from x = 100 and
            // row 90 from x = 0.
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
        // At equal sizes the working image covers the whole view, so there is nothing of the old
        // view to keep around it.
        if (working.width() == was.right.width() && working.height() == was.right.height())
            return working.share();
        PixelRows before = was.right.share();
        // Only the overlap is written. Where the view is larger than the working image, the rest
        // of it stays as it was.
        const int rows = std::min(working.height(), was.right.height());
        const int columns = std::min(working.width(), was.right.width());
        for (int y = 0; y < rows && columns > 0; ++y)
            copyOpaque(working[y], before[y], static_cast<std::size_t>(columns));
        return before;
    }
    return was.right.share();
}

// The caller gives the count because a table may be only partly worked out; values must hold at
// least that many entries. Qt's JSON numbers are doubles, hence the cast.
QJsonArray numbers(const auto &values, std::size_t count)
{
    QJsonArray array;
    for (std::size_t i = 0; i < count; ++i)
        array.append(static_cast<double>(values[i]));
    return array;
}

// A missing point becomes null, so the key is still written and a reader need not test for it.
QJsonValue pointJson(const std::optional<TracePoint> &p)
{
    return p ? QJsonValue(QJsonArray{p->x, p->y}) : QJsonValue(QJsonValue::Null);
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// The grids as the explanation's JSON form writes them, numbers and all:
// one source for both.
QJsonArray gridsArray(const std::vector<ExplainGrid> &grids)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(gridsJson(grids))).array();
}

// Per channel, red, green and blue, under their names.
QJsonObject channels(const std::function<QJsonValue(std::size_t)> &of)
{
    return QJsonObject{{"red", of(0)}, {"green", of(1)}, {"blue", of(2)}};
}

// Describes labeling within the region: the provisional labels of its pixels, the pairs found
// there, and the resolution of just those labels seen there. The counts, such as "pairs found",
// are for the whole picture. The region may reach past the right and bottom edges, where it is cut
// off, but x and y must not be negative, as they go into the table's index.
QJsonObject labelJson(const LabelTraceState &l, const Trace &trace, const ReadArea &region)
{
    const int width = trace.resultWidth();
    QJsonArray rows;
    std::vector<std::int32_t> seen;
    for (int y = region.y; y < region.y + region.height && y < trace.resultHeight(); ++y) {
        QJsonArray row;
        for (int x = region.x; x < region.x + region.width && x < width; ++x) {
            // The pixel's place in reading order, in 64 bits so that a large picture cannot
            // overflow it. In a picture 10 wide, (3, 2) is 2 * 10 + 3 = 23.
            const std::int64_t at = std::int64_t{y} * width + x;
            // scanned is a count, so with scanned = 23 the last pixel done is 22, and pixel 23 is
            // still written as null.
            if (at < l.scanned) {
                const std::int32_t label = l.provisionalTable[static_cast<std::size_t>(at)];
                row.append(label);
                seen.push_back(label);
            } else {
                row.append(QJsonValue::Null);
            }
        }
        rows.append(row);
    }
    // Turns a place in reading order back into a column and a row: 23 in a picture 10 wide is x =
    // 3, y = 2.
    const auto inRegion = [&](std::int64_t at) {
        const auto x = static_cast<int>(at % width), y = static_cast<int>(at / width);
        return x >= region.x && x < region.x + region.width && y >= region.y && y < region.y + region.height;
    };
    QJsonArray pairs;
    for (const LabelPair &pair : l.pairs)
        if (inRegion(pair.at))
            pairs.append(QJsonObject{{"left", pair.left}, {"upper", pair.upper},
                                     {"pixel", QJsonArray{static_cast<int>(pair.at % width),
                                                          static_cast<int>(pair.at / width)}}});
    // std::unique drops only neighbouring duplicates, so the sort has to come first: 3, 1, 3
    // becomes 1, 3, 3 and then 1, 3.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    QJsonObject resolution;
    for (const std::int32_t label : seen)
        if (label < l.resolved)
            resolution.insert(QString::number(label), l.resolution[static_cast<std::size_t>(label)]);
    QJsonObject json{{"scanned", static_cast<double>(l.scanned)},
                     {"labels handed out", l.handedOut},
                     {"provisional labels", rows},
                     {"pairs found", static_cast<double>(l.pairs.size())},
                     {"pairs", pairs},
                     {"new pair", l.newPair},
                     {"resolved", l.resolved},
                     {"resolution", resolution},
                     {"merged", l.merged},
                     {"regions", l.regions}};
    // A negative number means that this step has no such label, and the key is then left out.
    if (l.provisional >= 0)
        json.insert("provisional", l.provisional);
    if (l.finalLabel >= 0)
        json.insert("final label", l.finalLabel);
    return json;
}

// Refused before the tables are made rather than failing halfway: what the
// trace holds against what the system can still give, as a command is.
void refuseWithoutMemory(const Document &document, const Command &command, std::uint64_t needed)
{
    // A document without a freeMemory function sets no bound: the largest 64-bit number lets any
    // need pass.
    const std::uint64_t free = document.freeMemory ? document.freeMemory() : UINT64_MAX;
    if (needed <= free)
        return;
    // The need is rounded up and the free memory down, so the message cannot show two equal
    // numbers. A need of 1,500,001 bytes against 1,500,000 free reads as 2 MB and 1 MB.
    throw NotEnoughMemory(QStringLiteral("Not enough memory to step through %1: it needs %2 MB, and %3 MB are free.")
                              .arg(QString::fromUtf8(command.name))
                              .arg((needed + 999'999) / 1'000'000)
                              .arg(free / 1'000'000)
                              .toStdString());
}

} // namespace

// Phase, pixel and value are written as null when the state has none, while part, area, grids and
// the commands' own objects are left out altogether.
QByteArray traceStateJson(const Trace &trace, const TraceState &s, const ReadArea &region)
{
    QJsonObject json{{"step", static_cast<double>(s.done)},
                     {"steps", static_cast<double>(trace.steps())},
                     {"phase", s.phase >= 0 ? QJsonValue(text(trace.phases()[static_cast<std::size_t>(s.phase)].name))
                                            : QJsonValue(QJsonValue::Null)},
                     {"in phase", static_cast<double>(s.inPhase)},
                     {"pixel", pointJson(s.pixel)},
                     {"region", QJsonArray{region.x, region.y, region.width, region.height}}};
    json.insert("value", s.value ? QJsonValue(numbers(*s.value, 3)) : QJsonValue(QJsonValue::Null));
    if (!s.part.empty())
        json.insert("part", text(s.part));
    if (s.area)
        json.insert("area", QJsonArray{s.area->x, s.area->y, s.area->width, s.area->height});
    if (!s.grids.empty())
        json.insert("grids", gridsArray(s.grids));
    if (const auto &igs = s.igs)
        json.insert("igs", channels([&](std::size_t i) {
                        return QJsonObject{{"carry", igs->carryIn[i]}, {"value", igs->value[i]}, {"sum", igs->sum[i]},
                                           {"output", igs->output[i]}, {"reset", igs->reset[i]}};
                    }));
    if (const auto &e = s.equalize) {
        QJsonObject eq{{"counted", static_cast<double>(e->counted)},
                       {"counts", channels([&](std::size_t i) { return numbers(e->counts[i], 256); })},
                       {"cumulative", channels([&](std::size_t i) {
                            // Only the entries done so far are written, so the array's length
                            // shows how far the table has come; it is empty before the first one.
                            return numbers(e->cumulative[i], static_cast<std::size_t>(e->cumulativeDone));
                        })},
                       {"map", channels([&](std::size_t i) {
                            return numbers(e->map[i], static_cast<std::size_t>(e->mapDone));
                        })}};
        // A negative first channel means that no pixel is being read at this step; one channel is
        // tested for all three.
        if (e->value[0] >= 0)
            eq.insert("pixel value", numbers(e->value, 3));
        if (e->entry >= 0)
            eq.insert("entry", e->entry);
        json.insert("equalize", eq);
    }
    if (s.label)
        json.insert("label", labelJson(*s.label, trace, region));
    if (const auto &d = s.draw)
        json.insert("draw", QJsonObject{{"index", static_cast<double>(d->index)},
                                        {"pixel", QJsonArray{d->place.x, d->place.y}},
                                        {"colour", d->white ? "white" : "black"}});
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Every trace made here gets the same kind of explain function; the command's id decides only how
// the steps are walked. The labels may be null, and the command must outlive the trace, whose
// explanations refer to it.
std::unique_ptr<Trace> traceCommand(const Command &command, Typed typed, std::uint32_t seed, const PixelRows &read,
                                    TraceTables tables, std::shared_ptr<const LabelResult> labels,
                                    Progress *progress)
{
    auto kept = std::make_shared<ExplainKept>();
    kept->read = read.share();
    kept->typed = typed;
    kept->seed = seed;
    kept->labels = labels;
    ExplainAt explain = explainerOf(command, kept);
    // Taken before tables is moved from: the arguments of one call may be evaluated in any order,
    // so reading the size beside std::move(tables) would not be reliable.
    const int width = tables.resultWidth, height = tables.resultHeight;
    switch (command.id) {
    case CommandId::Igs: return igsTrace(std::move(tables), read, std::move(explain));
    case CommandId::Equalize: return equalizationTrace(std::move(tables), read, std::move(explain), progress);
    case CommandId::AddNoise: return noiseTrace(std::move(tables), typed.whole, seed, std::move(explain), progress);
    case CommandId::Label: {
        // The new result goes to kept as well. The explain function made above sees it through the
        // shared pointer, and the picture is not labeled a second time for an explanation.
        if (!labels)
            kept->labels = labels = std::make_shared<const LabelResult>(labelRegions(read));
        // Made before labels is moved into the trace on the next line.
        auto steps = std::make_shared<const LabelSteps>(labelSteps(read, *labels, progress));
        return labelTrace(std::move(tables), std::move(steps), std::move(labels), std::move(explain));
    }
    case CommandId::ZeroOrder:
    case CommandId::FirstOrder:
        // The margin is written in reading order with the blocks, row by
        // row: it is named at each of its pixels rather than as a phase.
        return scanTrace(std::move(tables), pixelsOnly(width, height), std::move(explain),
                         [factor = typed.integer](TraceState &s) {
                             // A state may have no pixel, so that is tested before its coordinates
                             // are read.
                             if (s.pixel && inMargin(factor, s.pixel->x, s.pixel->y))
                                 s.part = "margin";
                         });
    default:
        return scanTrace(std::move(tables), pixelsOnly(width, height), std::move(explain));
    }
}

std::unique_ptr<Trace> traceLastStep(const Document &document, Progress *progress)
{
    const auto history = document.history();
    const std::size_t at = document.current();
    const Document::Entry &entry = history[at];
    // A state that no command of the Operation kind produced has no steps to walk. The message
    // then depends on whether a picture is open at all.
    if (!entry.step || entry.step->command->kind != Kind::Operation)
        throw NothingToStep(document.imageLoaded()
                                ? "No command has run on the picture shown: there is nothing to step through."
                                : "No picture is open: there is nothing to step through.");
    // The step is known, but the state it started from is gone. Stopping here also keeps at - 1
    // below from wrapping round to a huge index.
    if (at == 0)
        throw NothingToStep("The pictures from before " + QString::fromUtf8(entry.step->command->name).toStdString()
                            + " were dropped from the history to make room, so its steps cannot be shown; run it "
                              "again to step through it.");
    // The frame before comes from the previous entry; the finished view and the picture the
    // command read come from the entry of the step itself.
    const Document::Snapshot &was = history[at - 1].state;
    const Document::Snapshot &now = entry.state;
    const Step &step = *entry.step;
    TraceTables tables{beforeOf(*step.command, was, step), now.right.share(), step.width, step.height};
    std::shared_ptr<const LabelResult> labels;
    // This shared pointer points at the labels inside regions but shares ownership of the whole
    // object, so the labels stay valid without being copied.
    if (step.regions)
        labels = std::shared_ptr<const LabelResult>(step.regions, &step.regions->labels);
    // Labeling is the one command whose need is tested here: its step tables plus the frame
    // before, counted in 64 bits. The test comes before traceCommand() makes those tables.
    if (step.command->id == CommandId::Label)
        refuseWithoutMemory(document, *step.command,
                            labelStepsBytes(now.read.width(), now.read.height(), labels.get())
                                + static_cast<std::uint64_t>(tables.before.width())
                                      * static_cast<std::uint64_t>(tables.before.height()) * kBytesPerPixel);
    // A step without a seed passes 0.
    return traceCommand(*step.command, step.typed, step.seed.value_or(0), now.read, std::move(tables),
                        std::move(labels), progress);
}

} // namespace pixtarel
