#include "document/Document.h"

#include "core/FileName.h"
#include "core/OpaqueCopy.h"
#include "core/PixelBlock.h"
#include "core/SafeFile.h"
#include "document/MemoryCeiling.h"
#include "ops/segment/LabelColours.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace pixtarel {

QString labelNumberText(const LabelCounts &labels)
{
    return QStringLiteral("Label number: ") + QString::number(labels.regionCount() - 1);
}

QString Step::story() const
{
    QString text = storyOf(*command, typed);
    if (labels)
        text += QStringLiteral(": %1 regions").arg(labels->regionCount());
    return text;
}

QString Step::line() const
{
    if (command->kind == Kind::UseResult)
        return QString::fromUtf8(command->name) + QStringLiteral(": shown → as loaded, working");
    QString name = titleOf(*command, typed);
    if (command->prompt && command->id != CommandId::AddNoise && typed.whole != typed.integer)
        name += QStringLiteral(" (typed %1)").arg(typed.whole); // rounded to single precision
    const QString read = QString::fromLatin1(readsName(command->reads));
    QString goes;
    switch (command->goes) {
    case Goes::WorkingImage: goes = QStringLiteral("working"); break;
    case Goes::View: goes = QStringLiteral("shown"); break;
    case Goes::SizedView: goes = QStringLiteral("shown, %1 × %2").arg(width).arg(height); break;
    case Goes::Nowhere: break;
    }
    QString text = QStringLiteral("%1: %2 → %3").arg(name, read, goes);
    if (labels)
        text += QStringLiteral(" (%1 regions)").arg(labels->regionCount());
    if (seed)
        text += QStringLiteral(" (seed %1)").arg(*seed);
    if (notShown)
        text += QStringLiteral(", not the %1 result shown").arg(QString::fromUtf8(notShown->name));
    return text;
}

bool runBeside(const std::function<void(Progress &)> &work, const std::function<void(Progress &)> &watch,
               std::chrono::milliseconds tick)
{
    Progress progress;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (const Cancelled &) {
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        finished = true;
        ended.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        while (!ended.wait_for(lock, tick, [&] { return finished; })) {
            lock.unlock();
            if (watch)
                watch(progress);
            lock.lock();
        }
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return !progress.cancelled();
}

namespace {

// A field of /proc/meminfo in bytes; none elsewhere.
std::optional<std::uint64_t> meminfo(const std::string &field)
{
    std::ifstream file("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (file >> key >> kilobytes >> unit)
        if (key == field)
            return kilobytes * 1024;
    return std::nullopt;
}

} // namespace

std::uint64_t availableMemory()
{
    // What Linux says it can give without swapping; unknown elsewhere.
    return meminfo("MemAvailable:").value_or(UINT64_MAX);
}

const std::vector<Region> &LabeledRegions::table() const
{
    std::call_once(made_, [this] {
        table_ = regionTable(labels);
        ready_ = true;
    });
    return table_;
}

std::size_t LabeledRegions::tableBytes() const
{
    return ready_ ? table_.size() * sizeof(Region) : 0;
}

namespace {

// A table nobody else holds, its fourth bytes made 0xFF as a view shows
// them, so that the view can show its memory without a copy.
PixelRows opaque(PixelRows &&table)
{
    makeOpaque(table);
    return std::move(table);
}

bool sameSize(const PixelRows &a, const PixelRows &b)
{
    return a.width() == b.width() && a.height() == b.height();
}

// The right view with result shown over its top-left corner: the view keeps
// its size, and what lies beyond the result stays.
PixelRows shownOver(const PixelRows &right, const PixelRows &result)
{
    if (sameSize(result, right))
        return result.share();
    PixelRows shown = right.share();
    const int rows = std::min(result.height(), right.height());
    const int columns = std::min(result.width(), right.width());
    for (int y = 0; y < rows && columns > 0; ++y)
        copyOpaque(result[y], shown[y], static_cast<std::size_t>(columns));
    return shown;
}

PixelRows shownOver(const PixelRows &right, PixelRows &&result)
{
    return sameSize(result, right) ? opaque(std::move(result)) : shownOver(right, std::as_const(result));
}

// A block of memory a state keeps, named by its owner so that a block
// several states share is counted once.
using HeldBlock = std::pair<const void *, std::uint64_t>;

std::uint64_t distinctBytes(std::vector<HeldBlock> &blocks)
{
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end(),
                             [](const auto &a, const auto &b) { return a.first == b.first; }),
                 blocks.end());
    std::uint64_t bytes = 0;
    for (const auto &block : blocks)
        bytes += block.second;
    return bytes;
}

// What labeling keeps of its run: the label of every pixel, the colour of
// every label as painted, and a row per region.
std::uint64_t regionsBytes(const LabeledRegions &regions)
{
    return regions.labels.labels.size() * sizeof(std::int32_t)
        + regions.labels.colours.size() * sizeof(std::uint32_t) + regions.tableBytes();
}

// The source of a result used as the picture: the state that showed it, kept
// to explain its pixels as that state would have (and so on down a chain of
// results used).
class UsedResult : public PictureSource {
public:
    using Explainer = std::function<Explanation(int x, int y)>;
    UsedResult(std::shared_ptr<const Document::Snapshot> state, Explainer explainer)
        : state_(std::move(state)), explainer_(std::move(explainer))
    {
    }

    Explanation explain(const PixelRows &, int x, int y) const override { return explainer_(x, y); }

    // The tables the kept state holds, for the history's accounting.
    void held(std::vector<HeldBlock> &blocks) const
    {
        for (const PixelRows *table : {&state_->right, &state_->read})
            if (table->present())
                blocks.emplace_back(table->owner().get(), table->bytes());
        for (const Step &step : state_->steps)
            if (step.regions)
                blocks.emplace_back(step.regions.get(), regionsBytes(*step.regions));
        if (const auto *used = dynamic_cast<const UsedResult *>(state_->source.get()))
            used->held(blocks);
    }

private:
    std::shared_ptr<const Document::Snapshot> state_;
    Explainer explainer_;
};

} // namespace

Document::Document()
    : noiseSeed([] { return static_cast<std::uint32_t>(std::time(nullptr)); }), freeMemory(availableMemory),
      historyLimit_(memoryCeiling() / 4)
{
    // The blocks kept for the next tables come on top of the history: an
    // eighth of what the program may use.
    setKeptPixelBlockLimit(historyLimit_ / 2);
    history_.push_back({now_.share(), std::nullopt});
}

// A new state drops what was undone, and the oldest states while the
// history holds more than its limit (the current state always stays).
void Document::remember(std::optional<Step> step)
{
    if (savedEntry_ != kNone && savedEntry_ > current_)
        savedEntry_ = kNone; // the saved state is dropped with what was undone
    history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, history_.end());
    history_.push_back({now_.share(), std::move(step)});
    current_ = history_.size() - 1;
    dropOldest();
}

void Document::dropOldest()
{
    while (current_ > 0 && historyBytes() > historyLimit_)
        dropFirst();
}

void Document::dropFirst()
{
    history_.erase(history_.begin());
    --current_;
    ++dropped_;
    savedEntry_ = savedEntry_ == 0 || savedEntry_ == kNone ? kNone : savedEntry_ - 1;
}

std::uint64_t Document::historyBytes() const
{
    std::vector<HeldBlock> blocks;
    for (const Entry &entry : history_) {
        const Snapshot &state = entry.state;
        for (const PixelRows *table : {&state.loaded, &state.working, &state.right, &state.read})
            if (table->present())
                blocks.emplace_back(table->owner().get(), table->bytes());
        for (const Step &step : state.steps)
            if (step.regions)
                blocks.emplace_back(step.regions.get(), regionsBytes(*step.regions));
        if (const auto *used = dynamic_cast<const UsedResult *>(state.source.get()))
            used->held(blocks);
    }
    return distinctBytes(blocks);
}

void Document::setHistoryLimit(std::uint64_t bytes)
{
    historyLimit_ = bytes;
    dropOldest();
}

void Document::markSaved()
{
    savedEntry_ = current_;
}

void Document::undo()
{
    cancelled_ = false;
    if (canUndo())
        now_ = history_[--current_].state.share();
}

void Document::redo()
{
    cancelled_ = false;
    if (canRedo())
        now_ = history_[++current_].state.share();
}

QString Document::rightStory() const
{
    return now_.steps.empty() || now_.steps.back().command->kind == Kind::UseResult
        ? QStringLiteral("the image as loaded")
        : now_.steps.back().story();
}

const LabeledRegions *Document::regions() const
{
    return now_.steps.empty() || !now_.steps.back().regions ? nullptr : now_.steps.back().regions.get();
}

void Document::exportRegions(const QString &path) const
{
    const LabeledRegions *found = regions();
    if (!found)
        throw std::runtime_error("There are no regions to export: run Binary Image Labeling first.");
    const std::string csv = regionsCsv(found->table());
    const std::u16string name = path.toStdU16String();
    try {
        writeSafely(nameBytes(name), csv);
    } catch (const WriteError &error) {
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2.")
                                     .arg(QFileInfo(path).fileName(), QString::fromStdU16String(nameText(error.what())))
                                     .toStdString());
    }
}

void Document::open(const QString &path, const std::function<OpenedPicture()> &read)
{
    now_.imageLoaded = true;
    // Everything new is had before anything old is let go, so a refused file
    // or exhausted memory leaves the previous picture whole. The working image
    // and the right view share the loaded picture until one is written.
    std::optional<OpenedPicture> opened;
    try {
        opened.emplace(read());
    } catch (...) {
        history_[current_].state.imageLoaded = true; // a picture was chosen, though none came
        throw;
    }
    now_.working = opened->rows.share();
    now_.right = opened->rows.share();
    now_.loaded = std::move(opened->rows);
    now_.path = path;
    now_.source = std::move(opened->source);
    now_.read = PixelRows();
    now_.steps.clear();
    cancelled_ = false;
    remember(std::nullopt);
    savedEntry_ = current_;
}

// Refused before it starts rather than killed by the system halfway: the
// new tables a command makes, against what the system can still give.
void Document::refuseWithoutMemory(const Command &command, Typed typed) const
{
    const std::optional<std::uint64_t> needed =
        command.newBytes ? command.newBytes(width(), height(), typed)
                         : static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(height()) * kBytesPerPixel;
    if (!needed)
        return; // a value the operation itself refuses, in its own words
    const std::uint64_t free = freeMemory ? freeMemory() : UINT64_MAX;
    if (*needed <= free)
        return;
    // Rounded so that the need never looks met.
    const QString neededMB = QString::number((*needed + 999'999) / 1'000'000);
    const QString freeMB = QString::number(free / 1'000'000);
    throw NotEnoughMemory(QStringLiteral("Not enough memory for %1: it needs %2 MB, and %3 MB are free.")
                              .arg(storyOf(command, typed), neededMB, freeMB)
                              .toStdString());
}

bool Document::run(const Command &command, Typed typed, const Runner &runner)
{
    if (command.kind != Kind::Operation)
        throw std::invalid_argument("only an operation runs in a document");
    // Refused for want of memory, the command tries again once the blocks
    // kept for reuse are given back (when there were any), and once more
    // after the oldest states have made room for what it needs.
    for (int tries = 0;;) {
        try {
            return runOnce(command, typed, runner);
        } catch (const NotEnoughMemory &) {
            if (!freeMemoryFor(command, typed, tries))
                throw;
        } catch (const std::bad_alloc &) {
            if (!freeMemoryFor(command, typed, tries))
                throw;
        }
    }
}

// First what holds no state (the blocks kept for the next tables), then the
// oldest states; false when there is nothing more to give.
bool Document::freeMemoryFor(const Command &command, Typed typed, int &tries)
{
    if (tries == 0) {
        ++tries;
        if (releaseKeptPixelBlocks() > 0)
            return true;
    }
    if (tries == 1) {
        ++tries;
        return makeRoom(command, typed);
    }
    return false;
}

std::uint64_t Document::bytesNeeded(const Command &command, Typed typed) const
{
    const std::optional<std::uint64_t> needed =
        command.newBytes ? command.newBytes(width(), height(), typed)
                         : static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(height()) * kBytesPerPixel;
    return needed.value_or(0);
}

bool Document::makeRoom(const Command &command, Typed typed)
{
    const std::uint64_t needed = bytesNeeded(command, typed);
    const std::uint64_t held = historyBytes();
    int made = 0;
    while (current_ > 0 && (made == 0 || held - historyBytes() < needed)) {
        dropFirst();
        ++made;
    }
    droppedForMemory_ += made;
    return made > 0;
}

bool Document::rewritesInPlace(const Command &command) const
{
    return std::holds_alternative<Rewrite>(command.op) && command.reads == Reads::WorkingImage && historyLimit_ == 0
        && !laterReads_.loaded && !laterReads_.explained && now_.working.present();
}

bool Document::computesInPlace(const Command &command) const
{
    if (!command.inPlace || historyLimit_ != 0 || laterReads_.explained)
        return false;
    const PixelRows &source = command.reads == Reads::LoadedImage ? now_.loaded : now_.working;
    return source.present() && !(laterReads_.loaded && now_.loaded.sharesWith(source))
        && !(laterReads_.working && now_.working.sharesWith(source));
}

Document::Taken Document::takeForWriting(const PixelRows &table)
{
    Taken taken;
    taken.table = table.share();
    taken.loaded = now_.loaded.sharesWith(taken.table);
    taken.working = now_.working.sharesWith(taken.table);
    taken.right = now_.right.sharesWith(taken.table);
    for (Entry &entry : history_)
        for (PixelRows *held : {&entry.state.loaded, &entry.state.working, &entry.state.right, &entry.state.read})
            if (held->sharesWith(taken.table))
                *held = PixelRows();
    for (PixelRows *held : {&now_.loaded, &now_.working, &now_.right, &now_.read})
        if (held->sharesWith(taken.table))
            *held = PixelRows();
    return taken;
}

void Document::putBack(const Taken &taken)
{
    if (taken.loaded)
        now_.loaded = taken.table.share();
    if (taken.working)
        now_.working = taken.table.share();
    if (taken.right)
        now_.right = taken.table.share();
}

bool Document::runOnce(const Command &command, Typed typed, const Runner &runner)
{
    const bool inPlace = rewritesInPlace(command) || computesInPlace(command);
    if (!inPlace) // written where it lies, a command makes no table
        refuseWithoutMemory(command, typed);
    cancelled_ = true; // until the work is done
    Step step;
    step.command = &command;
    step.typed = typed;
    step.notShownNote = notShownNote(command);
    if (!step.notShownNote.isEmpty())
        step.notShown = now_.steps.back().command;
    const PixelRows &named = command.reads == Reads::LoadedImage ? now_.loaded : now_.working;
    // Written in place, the picture read is held by nothing else while it
    // is written; the tables that named it name it again afterwards,
    // whatever became of the command.
    Taken taken;
    if (inPlace)
        taken = takeForWriting(named);
    const PixelRows &source = inPlace ? taken.table : named;
    // Kept as read: a command that rewrites it writes a copy of its own.
    PixelRows read = inPlace ? PixelRows() : source.share();
    const std::function<std::uint32_t()> seed = [&] {
        step.seed = noiseSeed();
        return *step.seed;
    };
    const auto input = [&](Progress &progress) { return OpInput{source, typed, seed, &progress}; };
    // Runs work on the table taken, putting it back whatever comes of it.
    const auto runTaken = [&](const std::function<void(Progress &)> &work) {
        bool done = false;
        try {
            done = runner(work, true);
        } catch (...) {
            putBack(taken);
            throw;
        }
        putBack(taken);
        return done;
    };

    // Each shape computes into tables of its own, which replace the
    // document's only once the work is done: a cancel changes nothing.
    if (const Rewrite *rewrite = std::get_if<Rewrite>(&command.op)) {
        PixelRows shared = inPlace ? PixelRows() : now_.working.share();
        PixelRows &working = inPlace ? taken.table : shared;
        const auto work = [&](Progress &progress) { (*rewrite)(input(progress), working); };
        if (!(inPlace ? runTaken(work) : runner(work, true)))
            return false;
        now_.right = shownOver(now_.right, working);
        now_.working = std::move(working);
        step.width = now_.working.width();
        step.height = now_.working.height();
    } else if (inPlace) {
        const auto work = [&](Progress &progress) {
            PixelRows &table = taken.table;
            command.inPlace(table, &progress);
            // Shown from the table itself: opaque while nothing else holds it.
            makeOpaque(table);
        };
        if (!runTaken(work))
            return false;
        step.width = taken.table.width();
        step.height = taken.table.height();
        now_.right = shownOver(now_.right, std::as_const(taken.table));
    } else if (const Compute *compute = std::get_if<Compute>(&command.op)) {
        PixelRows result;
        if (!runner([&](Progress &progress) { result = (*compute)(input(progress)); }, true))
            return false;
        step.width = result.width();
        step.height = result.height();
        now_.right =
            command.goes == Goes::SizedView ? opaque(std::move(result)) : shownOver(now_.right, std::move(result));
    } else {
        const Label label = std::get<Label>(command.op);
        auto regions = std::make_shared<LabeledRegions>();
        LabelResult &labels = regions->labels;
        PixelRows painted;
        // Labeling's progress bar keeps its classic steps: no rows counted.
        if (!runner(
                [&](Progress &progress) {
                    labels = label(source, &progress);
                    painted = paintLabelTable(labels, kLabelPalette, &progress);
                    if (regionTablesWanted_)
                        (void)regions->table();
                },
                false))
            return false;
        step.width = labels.width;
        step.height = labels.height;
        now_.right = shownOver(now_.right, std::move(painted));
        step.labels = LabelCounts{labels.LabelCount, labels.MergedCount};
        step.regions = std::move(regions);
        now_.count = step.labels;
        now_.countedOn = pictureName();
    }
    now_.read = std::move(read);
    cancelled_ = false;
    now_.steps.push_back(step);
    remember(std::move(step));
    return true;
}

QString Document::pictureName() const
{
    if (!now_.loaded.present())
        return {};
    const QString name = QFileInfo(now_.path).fileName();
    return now_.resultUsed ? name + QStringLiteral(" (result)") : name;
}

bool Document::canUseResult() const
{
    return now_.right.present() && !now_.steps.empty() && now_.steps.back().command->kind != Kind::UseResult;
}

void Document::useResult()
{
    if (!canUseResult())
        return;
    // The state that showed the result, less what explaining it never reads.
    auto shown = std::make_shared<Snapshot>(now_.share());
    shown->loaded = PixelRows();
    shown->working = PixelRows();
    shown->source = nullptr;
    auto kept = std::make_shared<Kept>();
    now_.source = std::make_shared<UsedResult>(
        shown, [shown, kept](int x, int y) { return explainState(*shown, *kept, x, y, nullptr); });
    now_.loaded = now_.right.share();
    now_.working = now_.right.share();
    now_.read = now_.right.share();
    now_.resultUsed = true;
    cancelled_ = false;
    Step step;
    step.command = &command(CommandId::UseResult);
    step.width = now_.right.width();
    step.height = now_.right.height();
    now_.steps.push_back(step);
    remember(std::move(step));
}

QString Document::notShownNote(const Command &command) const
{
    if (command.kind != Kind::Operation || now_.steps.empty())
        return {};
    const Step &last = now_.steps.back();
    if (last.command->kind == Kind::UseResult)
        return {};
    // The right view shows the working image only after a command that wrote it.
    if (command.reads == Reads::WorkingImage && last.command->goes == Goes::WorkingImage)
        return {};
    QString read;
    if (command.reads == Reads::LoadedImage) {
        read = QStringLiteral("%1 as loaded").arg(pictureName());
    } else {
        // What made the working image: the last command that wrote it since
        // the picture was opened or a result used.
        const auto writer = std::find_if(now_.steps.rbegin(), now_.steps.rend(), [](const Step &step) {
            return step.command->goes == Goes::WorkingImage || step.command->kind == Kind::UseResult;
        });
        read = writer == now_.steps.rend() || writer->command->kind == Kind::UseResult
            ? QStringLiteral("the working image, %1 as loaded").arg(pictureName())
            : QStringLiteral("the working image, the %1 result").arg(QString::fromUtf8(writer->command->name));
    }
    // The menu's caption once, where it says what to click.
    const QString name = QString::fromUtf8(command.name);
    return QStringLiteral("%1 read %2, not the %3 result shown. To run %1 on that result: %4, then %5 again.")
        .arg(name, read, QString::fromUtf8(last.command->name), menuPath(pixtarel::command(CommandId::UseResult)),
             menuPath(command));
}

bool Document::countIsCurrent() const
{
    return now_.count && !now_.steps.empty() && now_.steps.back().labels;
}

QString Document::countOrigin() const
{
    if (!now_.count || countIsCurrent())
        return {};
    const QString labeled = now_.countedOn.isEmpty() ? QStringLiteral("no picture") : now_.countedOn;
    // The labeling is among the steps since the last Open, or before it.
    const auto labeling = std::find_if(now_.steps.rbegin(), now_.steps.rend(),
                                       [](const Step &step) { return step.labels.has_value(); });
    if (labeling == now_.steps.rend())
        return QStringLiteral("Counted on %1, before %2 was opened.")
            .arg(labeled, now_.loaded.present() ? pictureName() : QStringLiteral("a picture"));
    return QStringLiteral("Counted on %1, before %2 changed the right view.")
        .arg(labeled, QString::fromUtf8(now_.steps.back().command->name));
}

namespace {

std::string sizeText(int width, int height)
{
    return intText(width) + " × " + intText(height);
}

// The command of a step, its value and the picture it read.
ExplainOrigin originOf(const Step &step)
{
    return {step.command->batchWord, parameterOf(*step.command, step.typed),
            step.command->prompt ? std::optional<std::int64_t>(step.typed.whole) : std::nullopt,
            readsName(step.command->reads)};
}

} // namespace

Explanation Document::explain(int x, int y, Progress *progress) const
{
    Explanation e = explainState(now_, kept_, x, y, progress);
    if (cancelled_)
        e.notes.insert(e.notes.begin(),
                       "The last command was cancelled and changed nothing; what follows is the one before it.");
    return e;
}

Explanation Document::explainState(const Snapshot &state, Kept &kept, int x, int y, Progress *progress)
{
    const PixelRows &right = state.right;
    if (!right.present()) {
        Explanation none;
        none.notes.push_back(state.imageLoaded ? "No picture could be read: there is nothing to explain."
                                               : "No picture is open: there is nothing to explain.");
        return none;
    }
    if (auto outside = outsideOf(right.width(), right.height(), x, y))
        return *outside;
    if (state.steps.empty() || state.steps.back().command->kind == Kind::UseResult) {
        const bool used = !state.steps.empty();
        Explanation opened;
        if (state.source)
            opened = state.source->explain(state.loaded, x, y);
        else
            opened.value = rgbAt(right, x, y);
        // A used result keeps the command that made it.
        if (!opened.origin)
            opened.origin = ExplainOrigin{command(CommandId::Open).batchWord, std::nullopt, std::nullopt, "file"};
        opened.notes.insert(opened.notes.begin(),
                            used ? "The result shown was made the picture as loaded (Edit › Use Result as "
                                   "Picture); this is how it was computed at "
                                       + placeText(x, y) + ":"
                                 : "No command has run since the picture was opened: the right view shows it as "
                                   "loaded, at "
                                       + placeText(x, y)
                                       + (state.source ? ":" : ", the bytes read from the file."));
        return opened;
    }
    const Step &step = state.steps.back();
    if (x >= step.width || y >= step.height) {
        // Only an enlargement makes the right view larger than a later result.
        const auto enlargement = std::find_if(state.steps.rbegin() + 1, state.steps.rend(),
                                              [](const Step &s) { return s.command->goes == Goes::SizedView; });
        Explanation beyond;
        beyond.notes.push_back(
            "Left over from "
            + (enlargement != state.steps.rend() ? enlargement->story().toStdString() : "an earlier command") + "; "
            + QString::fromUtf8(step.command->name).toStdString() + " painted only the top-left "
            + sizeText(step.width, step.height) + "; Save writes the whole right view ("
            + sizeText(right.width(), right.height()) + ").");
        beyond.value = rgbAt(right, x, y);
        if (enlargement != state.steps.rend())
            beyond.origin = originOf(*enlargement);
        return beyond;
    }
    if (kept.read != state.read.owner())
        kept = {state.read.owner(), std::nullopt, std::nullopt};
    const ExplainInput in{state.read, step.typed, step.seed,
                          [&state, &kept]() -> const ChannelHistograms & {
                              if (!kept.counts)
                                  kept.counts = channelHistograms(state.read);
                              return *kept.counts;
                          },
                          [&state, &kept, &step]() -> const LabelsKept & {
                              if (!kept.labels) {
                                  // The step's own labels; only the provisional labels and the
                                  // merges, which the run does not keep, are traced again.
                                  auto result = step.regions
                                      ? std::shared_ptr<const LabelResult>(step.regions, &step.regions->labels)
                                      : std::make_shared<const LabelResult>(labelRegions(state.read));
                                  LabelTrace trace = traceLabels(state.read, *result);
                                  kept.labels.emplace(LabelsKept{std::move(result), std::move(trace)});
                              }
                              return *kept.labels;
                          },
                          progress};
    Explanation made = step.command->explain(in, x, y);
    made.origin = originOf(step);
    made.notes.insert(made.notes.begin(), step.story().toStdString() + ", at " + placeText(x, y) + ":");
    return made;
}

} // namespace pixtarel
