// What the program holds, apart from any window: the picture as loaded, the
// working image, what the right view shows and the commands done since the
// last Open, each with what it read and wrote. The window shows a document;
// the batch tool drives one. Both run commands only through it, so their
// results are the same by construction.
#pragma once

#include "core/PictureSource.h"
#include "core/PixelRows.h"
#include "core/Progress.h"
#include "document/Commands.h"
#include "ops/segment/RegionTable.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace pixtarel {

// What labeling found: the provisional labels it handed out and those it
// merged into smaller ones.
struct LabelCounts {
    std::int32_t labelCount = 0;
    std::int32_t mergedCount = 0;
    std::int32_t regionCount() const { return labelCount - mergedCount; }
};

// "Label number: N", the number of regions less one, as labeling reports it.
QString labelNumberText(const LabelCounts &labels);

// What labeling found, kept for the regions table: each pixel's label and
// each region's row. The rows are made the first time they are asked for, or
// with the labeling when they are wanted then (setRegionTablesWanted): a
// noisy photo has about a region per pixel, 56 bytes each, which a run that
// shows no regions would make for nothing.
class LabeledRegions {
public:
    LabelResult labels;

    const std::vector<Region> &table() const;
    // The rows' bytes once they are made; 0 before.
    std::size_t tableBytes() const;

private:
    mutable std::once_flag made_;
    mutable std::vector<Region> table_;
    mutable std::atomic<bool> ready_ = false;
};

// A command done since the last Open.
struct Step {
    const Command *command = nullptr;
    Typed typed;                        // zero for a command without a prompt
    std::optional<std::uint32_t> seed;  // the seed, when the command drew noise
    int width = 0;                      // the size of the table it wrote
    int height = 0;
    std::optional<LabelCounts> labels;  // labeling's counts
    std::shared_ptr<const LabeledRegions> regions; // labeling's regions, shared by the history
    // The step whose result the right view showed when this one read
    // another picture; null when it read what was shown.
    const Command *notShown = nullptr;
    // That fact as a sentence, with the way to work on what was shown.
    QString notShownNote;

    // "Median filter of the image as loaded", "Labeling of ...: 12 regions".
    QString story() const;
    // The Steps list's line: "Mean filter: working → shown",
    // "Zero Order 3: as loaded → shown, 17 × 11".
    QString line() const;
};

// Runs work to its end, or until it is cancelled: false then. Rethrows what
// work threw. showsRows says whether a progress display may count its rows.
using Runner = std::function<bool(const std::function<void(Progress &)> &work, bool showsRows)>;

// A Runner without an event loop: work runs on a thread of its own while this
// thread calls watch every tick (to show progress, or cancel).
bool runBeside(const std::function<void(Progress &)> &work, const std::function<void(Progress &)> &watch,
               std::chrono::milliseconds tick);

// What the system can still give, in bytes.
std::uint64_t availableMemory();

// A command refused before it starts, for want of memory; the message says
// how much it needs.
class NotEnoughMemory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Document {
public:
    Document();

    // True from the first Open whose file was chosen, even when reading it failed.
    bool imageLoaded() const { return now_.imageLoaded; }
    int width() const { return now_.loaded.width(); }
    int height() const { return now_.loaded.height(); }
    const PixelRows &loaded() const { return now_.loaded; }   // no command changes it
    const PixelRows &working() const { return now_.working; } // where rewriting commands write
    // What the right view shows: the last result over what earlier ones left
    // beyond it (an enlargement is larger than the picture). Absent before
    // the first Open or enlargement.
    const PixelRows &rightView() const { return now_.right; }
    const QString &path() const { return now_.path; }        // the file last opened
    // The picture's name as the window's title shows it: the file's name,
    // marked "(result)" once a result was used as the picture.
    QString pictureName() const;
    // The picture the last command read, as it was when it read it (shared
    // with the working image or the picture as loaded until one is written);
    // absent before the first command.
    const PixelRows &lastRead() const { return now_.read; }

    std::span<const Step> steps() const { return now_.steps; }
    // What the status bar's count says: the last labeling's, until an Open
    // whose picture has none is undone past it.
    const std::optional<LabelCounts> &count() const { return now_.count; }
    // Whether the count is of the picture the right view shows: the last
    // step is the labeling that made it. Otherwise countOrigin() says where
    // it came from ("Counted on camb.bmp, before camera.bmp was opened.").
    bool countIsCurrent() const;
    QString countOrigin() const;
    // What the right view shows, in words: "the image as loaded" after Open.
    QString rightStory() const;
    // The regions the right view shows: the last step's when it was a
    // labeling, null otherwise.
    const LabeledRegions *regions() const;
    // Writes regions() to path as regionsCsv() does; throws what to tell the
    // user when there are none or the file cannot be written.
    void exportRegions(const QString &path) const;

    // Why the right view's pixel (x, y) shows its value: the last command's
    // arithmetic there, from the values it read, or with no command since
    // Open, where the file held it; plain lines where there is no such value
    // (no picture, outside it, beyond the last result). Costs no work that
    // grows with the picture, except noise (a replay of its draws, counted on
    // progress and cancelled there), once per command what equalization and
    // labeling keep from their run, and for a picture as opened, a PNG's rows
    // decoded down to the pixel's (none more along a row) and, once, the
    // walk through a run-length bitmap's codes.
    Explanation explain(int x, int y, Progress *progress = nullptr) const;
    // True when the last command was cancelled (it changed nothing).
    bool lastCancelled() const { return cancelled_; }

    // Opens a picture: marks a picture loaded, then reads it. What read
    // throws leaves everything else as it was; a picture read replaces the
    // old one, the steps begin anew and both views show it. Its source, when
    // read gives one, explains the picture as loaded.
    void open(const QString &path, const std::function<OpenedPicture()> &read);

    // Use Result as Picture: what the right view shows becomes the picture as
    // loaded and the working image, as if it had been opened, but as a step
    // (undone like any other, and redone by the batch tool's use-result).
    // Explaining a pixel of it explains the result it was. Only when the
    // right view shows a result: after a command other than this one.
    bool canUseResult() const;
    void useResult();
    // What run() would note of the command now: the sentence saying that it
    // reads a picture other than the result shown, and how to work on that
    // result; empty when it reads what is shown.
    QString notShownNote(const Command &command) const;

    // Runs an operation row with the value typed for it. Refuses, before
    // anything changes, a command that needs more memory than the system can
    // give (NotEnoughMemory, or std::bad_alloc once running) even after the
    // oldest states were dropped to make room, and whatever the operation
    // refuses. Returns false,
    // having changed nothing, when the runner reports it cancelled.
    bool run(const Command &command, Typed typed, const Runner &runner);

    // The history: every state an Open or a command left, oldest first, with
    // the command that made it (none for an Open and the empty start). Undo
    // and redo move between them; a new state drops those undone. States
    // share their tables until one is written, so a state costs only the
    // tables its command made.
    struct Snapshot {
        bool imageLoaded = false;
        PixelRows loaded;
        PixelRows working;
        PixelRows right;
        PixelRows read; // what the last command read
        QString path;
        std::shared_ptr<const PictureSource> source; // of the picture as loaded
        std::vector<Step> steps;
        std::optional<LabelCounts> count;
        QString countedOn; // the picture labeled for the count, by name; empty with no picture
        bool resultUsed = false; // the picture as loaded is a result, made so by Use Result as Picture

        Snapshot share() const
        {
            return {imageLoaded, loaded.share(), working.share(), right.share(), read.share(), path, source, steps,
                    count,       countedOn,      resultUsed};
        }
    };
    struct Entry {
        Snapshot state;
        std::optional<Step> step;
    };
    std::span<const Entry> history() const { return history_; }
    std::size_t current() const { return current_; } // the entry shown now
    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ + 1 < history_.size(); }
    void undo();
    void redo();
    // The bytes of tables the history may hold (a quarter of
    // memoryCeiling() by default); past it the oldest states are dropped, and
    // dropped() counts them. historyBytes() counts every table a state keeps
    // (its pictures, what its last command read, labeling's label of each
    // pixel and its regions' rows once made), each shared block once. The
    // current state is never dropped, so it alone may hold more than the limit.
    void setHistoryLimit(std::uint64_t bytes);
    std::uint64_t historyLimit() const { return historyLimit_; }
    std::uint64_t historyBytes() const;
    int dropped() const { return dropped_; }
    // Those of them dropped for a command the memory could not hold: run()
    // first gives back the blocks kept for the next tables and tries again,
    // then drops the oldest states (all but the current one, at most) until
    // they held what the command needs, and tries it once more.
    int droppedForMemory() const { return droppedForMemory_; }

    // Whether labeling makes its regions' rows as it runs (while they are
    // shown), rather than when first asked for.
    void setRegionTablesWanted(bool wanted) { regionTablesWanted_ = wanted; }

    // What the steps after the next will read, as a run that knows all its
    // steps before it starts can say (the batch tool); by default all of it.
    // With no history kept (a limit of 0), a command that rewrites the
    // working image writes it where it lies when no later step reads the
    // picture as loaded and no explanation of the command follows: no copy
    // is made, and the picture as loaded, read by nothing any more, names
    // the working image's table from then on. So does a command that shows a
    // result of the picture's size and has a form that writes it over what it
    // read (the 3 x 3 filters, equalization), when no explanation follows and
    // nothing later reads a picture that names the table it read: the
    // picture as loaded and the working image that named it name the result
    // from then on. Such a command, cancelled, leaves its table half
    // written: only for a run that ends there.
    struct LaterReads {
        bool loaded = true;    // a later command reads the picture as loaded
        bool explained = true; // the next command's pixels are explained
        bool working = true;   // a later command reads the working image as it is now
    };
    void setLaterReads(LaterReads later) { laterReads_ = later; }

    // True while the right view holds a result made since the last save (or
    // Open): what closing the window would lose.
    bool unsaved() const { return !now_.steps.empty() && current_ != savedEntry_; }
    void markSaved(); // the right view as it is now was saved

    // The noise seed (the time in whole seconds by default) and the memory
    // the system can still give: seams for tests and the command line.
    std::function<std::uint32_t()> noiseSeed;
    std::function<std::uint64_t()> freeMemory;

private:
    struct Kept;
    static Explanation explainState(const Snapshot &state, Kept &kept, int x, int y, Progress *progress);
    bool runOnce(const Command &command, Typed typed, const Runner &runner);
    bool rewritesInPlace(const Command &command) const;
    bool computesInPlace(const Command &command) const;
    // A table taken out of every state and view for a command to write
    // where it lies, held by nothing else meanwhile, and which of the
    // document's tables named it: those name it again once it is put back.
    struct Taken {
        PixelRows table;
        bool loaded = false, working = false, right = false;
    };
    Taken takeForWriting(const PixelRows &table);
    void putBack(const Taken &taken);
    void refuseWithoutMemory(const Command &command, Typed typed) const;
    std::uint64_t bytesNeeded(const Command &command, Typed typed) const;
    bool makeRoom(const Command &command, Typed typed);
    bool freeMemoryFor(const Command &command, Typed typed, int &tries);
    void remember(std::optional<Step> step);
    void dropOldest();
    void dropFirst();

    Snapshot now_; // the state shown
    std::vector<Entry> history_;
    std::size_t current_ = 0;
    std::uint64_t historyLimit_;
    int dropped_ = 0;
    int droppedForMemory_ = 0;
    static constexpr std::size_t kNone = SIZE_MAX;
    std::size_t savedEntry_ = kNone;
    bool cancelled_ = false;
    bool regionTablesWanted_ = false;
    LaterReads laterReads_;

    // What equalization and labeling keep for their explanations, made when
    // first asked for and kept while the picture read stays the same.
    struct Kept {
        std::shared_ptr<const void> read;
        std::optional<ChannelHistograms> counts;
        std::optional<LabelsKept> labels;
    };
    mutable Kept kept_;
};

} // namespace pixtarel
