#include "document/Document.h"

#include "core/OpaqueCopy.h"
#include "ops/segment/LabelColours.h"

#include <algorithm>
#include <span>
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

std::uint64_t availableMemory()
{
    // What Linux says it can give without swapping; unknown elsewhere.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    return UINT64_MAX;
}

namespace {

// A table nobody else holds, its fourth bytes made 0xFF as a view shows
// them, so that the view can show its memory without a copy.
PixelRows opaque(PixelRows &&table)
{
    if (!table.empty() && !allOpaque(std::as_const(table)[0], table.bytes() / kBytesPerPixel)) {
        std::uint8_t *pixels = table[0]; // rows lie end to end
        copyOpaque(pixels, pixels, table.bytes() / kBytesPerPixel);
    }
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

// Each table's block once, however many tables share it.
std::uint64_t blockBytes(std::span<const PixelRows *const> tables)
{
    std::vector<std::pair<const void *, std::size_t>> blocks;
    for (const PixelRows *table : tables)
        if (table->present())
            blocks.emplace_back(table->owner().get(), table->bytes());
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end(),
                             [](const auto &a, const auto &b) { return a.first == b.first; }),
                 blocks.end());
    std::uint64_t bytes = 0;
    for (const auto &block : blocks)
        bytes += block.second;
    return bytes;
}

std::uint64_t physicalMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemTotal:")
            return kilobytes * 1024;
    return std::uint64_t{4} << 30;
}

} // namespace

Document::Document()
    : noiseSeed([] { return static_cast<std::uint32_t>(std::time(nullptr)); }), freeMemory(availableMemory),
      historyLimit_(physicalMemory() / 4)
{
    history_.push_back({snapshot(), std::nullopt});
}

Document::Snapshot Document::snapshot() const
{
    return {imageLoaded_, loaded_.share(), working_.share(), right_.share(), path_, steps_, count_};
}

void Document::restore(const Snapshot &state)
{
    imageLoaded_ = state.imageLoaded;
    loaded_ = state.loaded.share();
    working_ = state.working.share();
    right_ = state.right.share();
    path_ = state.path;
    steps_ = state.steps;
    count_ = state.count;
}

// A new state drops what was undone, and the oldest states while the
// history holds more than its limit (the current state always stays).
void Document::remember(std::optional<Step> step)
{
    if (savedEntry_ != kNone && savedEntry_ > current_)
        savedEntry_ = kNone; // the saved state is dropped with what was undone
    history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, history_.end());
    history_.push_back({snapshot(), std::move(step)});
    current_ = history_.size() - 1;
    dropOldest();
}

void Document::dropOldest()
{
    while (current_ > 0 && historyBytes() > historyLimit_) {
        history_.erase(history_.begin());
        --current_;
        ++dropped_;
        savedEntry_ = savedEntry_ == 0 || savedEntry_ == kNone ? kNone : savedEntry_ - 1;
    }
}

std::uint64_t Document::historyBytes() const
{
    std::vector<const PixelRows *> tables;
    for (const Entry &entry : history_)
        for (const PixelRows *table : {&entry.state.loaded, &entry.state.working, &entry.state.right})
            tables.push_back(table);
    return blockBytes(tables);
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
    if (canUndo())
        restore(history_[--current_].state);
}

void Document::redo()
{
    if (canRedo())
        restore(history_[++current_].state);
}

QString Document::rightStory() const
{
    return steps_.empty() ? QStringLiteral("the image as loaded") : steps_.back().story();
}

void Document::open(const QString &path, const std::function<PixelRows()> &read)
{
    imageLoaded_ = true;
    // Everything new is had before anything old is let go, so a refused file
    // or exhausted memory leaves the previous picture whole. The working image
    // and the right view share the loaded picture until one is written.
    PixelRows picture;
    try {
        picture = read();
    } catch (...) {
        history_[current_].state.imageLoaded = true; // a picture was chosen, though none came
        throw;
    }
    working_ = picture.share();
    right_ = picture.share();
    loaded_ = std::move(picture);
    path_ = path;
    steps_.clear();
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
    refuseWithoutMemory(command, typed);
    const PixelRows &source = command.reads == Reads::LoadedImage ? loaded_ : working_;
    Step step;
    step.command = &command;
    step.typed = typed;
    const std::function<std::uint32_t()> seed = [&] {
        step.seed = noiseSeed();
        return *step.seed;
    };
    const auto input = [&](Progress &progress) { return OpInput{source, typed, seed, &progress}; };

    // Each shape computes into tables of its own, which replace the
    // document's only once the work is done: a cancel changes nothing.
    if (const Rewrite *rewrite = std::get_if<Rewrite>(&command.op)) {
        PixelRows working = working_.share();
        if (!runner([&](Progress &progress) { (*rewrite)(input(progress), working); }, true))
            return false;
        right_ = shownOver(right_, working);
        working_ = std::move(working);
        step.width = working_.width();
        step.height = working_.height();
    } else if (const Compute *compute = std::get_if<Compute>(&command.op)) {
        PixelRows result;
        if (!runner([&](Progress &progress) { result = (*compute)(input(progress)); }, true))
            return false;
        step.width = result.width();
        step.height = result.height();
        right_ = command.goes == Goes::SizedView ? opaque(std::move(result)) : shownOver(right_, std::move(result));
    } else {
        const Label label = std::get<Label>(command.op);
        LabelResult labels;
        PixelRows painted;
        // Labeling's progress bar keeps its classic steps: no rows counted.
        if (!runner(
                [&](Progress &progress) {
                    labels = label(source, &progress);
                    painted = paintLabelTable(labels, kLabelPalette, &progress);
                },
                false))
            return false;
        step.width = labels.width;
        step.height = labels.height;
        right_ = shownOver(right_, std::move(painted));
        step.labels = LabelCounts{labels.LabelCount, labels.MergedCount};
        count_ = step.labels;
    }
    steps_.push_back(step);
    remember(std::move(step));
    return true;
}

} // namespace pixtarel
