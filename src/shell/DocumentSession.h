// The document as the window shows it: the document itself, what the right
// view shows (the result, or its difference from the picture as loaded), the
// pinned pixel, and the histograms counted from its tables. Every change goes
// through here and is announced; the views, the docks, the status bar, the
// title and the Edit menu follow the announcements and read what they show
// from the document, never from one another.
#pragma once

#include "core/PixelRows.h"
#include "core/Trace.h"
#include "document/Document.h"
#include "document/FileComparison.h"
#include "ops/histogram/ChannelHistogram.h"
#include "shell/TableCounts.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct FormInspector; // the window tests' access

namespace pixtarel {

// What the right view shows, and what the command that put it there read.
struct RightViewState {
    QString story;                     // "Median filter of the image as loaded"
    Reads read = Reads::LoadedImage;
    bool readIsKept = true;            // false once the command rewrote the picture it read
    bool commandRan = false;           // a command put it there (not an Open)
    bool enlarged = false;             // the right view is an enlargement of the table
    int factor = 1;                    // the enlargement's: source pixels lie factor apart
};

class DocumentSession : public QObject {
    Q_OBJECT

public:
    explicit DocumentSession(QObject *parent = nullptr);

    const Document &document() const { return document_; }

    // The document's changes, each announced as it lands.
    void open(const QString &path, const std::function<OpenedPicture()> &read);
    bool run(const Command &command, Typed typed, const Runner &runner);
    void useResult();
    void undo();
    void redo();
    void markSaved();
    void setRegionTablesWanted(bool wanted) { document_.setRegionTablesWanted(wanted); }
    void setHistoryLimit(std::uint64_t bytes) { document_.setHistoryLimit(bytes); }
    // The document's seams (noise seed, free memory), for tests and the command line.
    std::function<std::uint32_t()> &noiseSeed() { return document_.noiseSeed; }
    std::function<std::uint64_t()> &freeMemory() { return document_.freeMemory; }

    // The Difference view: |right view - picture as loaded| per channel,
    // stretched (its largest value shown as 255) or as it is. It needs two
    // pictures of one size; otherwise it turns itself off and says why
    // (differenceRefused).
    void setDifference(bool on, bool stretched);
    bool differenceShown() const { return difference_.present(); }
    bool differenceWanted() const { return differenceOn_; }
    bool differenceStretched() const { return stretched_; }
    // The true differences while they are shown; absent otherwise.
    const PixelRows &difference() const { return difference_; }
    // The largest channel value of the difference, what the stretch scales by.
    int differenceLargest() const { return largest_; }

    // File, Compare With: the Difference view of the right view and a
    // picture file (a student's own result) of its size, and the slips that
    // explain where they differ. Refuses (std::invalid_argument, naming both
    // sizes) a file of another size, and changes nothing then. The
    // comparison follows the right view while their sizes agree; it ends
    // with the Difference view.
    void compareWith(const QString &name, PixelRows &&file);
    // The same with a comparison made (and ranked) beside the window, of the
    // right view as it still is.
    void compareWith(std::unique_ptr<FileComparison> compared);
    FileComparison *comparison() const { return comparison_.get(); }
    // The comparison made again for a new right view, its slips not ranked
    // yet (comparisonPending): the window ranks them beside it, as Compare
    // With does, and hands it back. Meanwhile the Difference view shows the
    // file against the new right view, and comparison() is none.
    std::shared_ptr<FileComparison> pendingComparison() const { return pending_; }
    // The pending comparison, ranked, becomes the comparison; one the right
    // view has moved on from since is dropped.
    void comparisonRanked(const std::shared_ptr<FileComparison> &ranked);
    // Ends the pending comparison unranked (its ranking cancelled or refused).
    void dropPendingComparison();

    // A live preview of Thresholding at t while its prompt is open: what
    // running it would show, computed from the working image as the command
    // would be, never recorded or saved; none takes it away. Any change to
    // the document takes it away too.
    void previewThreshold(std::optional<std::int32_t> t);
    std::optional<std::int32_t> previewed() const { return previewAt_; }
    std::int64_t previewWhite() const { return previewWhite_; } // pixels the preview turns white

    // The table the right view shows: the threshold preview while there is
    // one, the stretched (or true) difference while it is on, the
    // document's right view otherwise.
    const PixelRows &shownRight() const;
    // The values the right view stands for: the true difference, or the right view.
    const PixelRows &rightValues() const;
    RightViewState rightState() const;
    // Why the right view shows its value at (x, y): over the difference, how
    // the difference was formed, then how the right view's value was computed.
    Explanation explain(int x, int y, Progress *progress = nullptr) const;

    // The right view's pixel that shows a pixel of the tables: over an
    // enlargement, its block's top-left pixel, which is the source pixel's
    // own place, past the margin of factor - 1 rows and columns.
    QPoint rightPixelOf(QPoint pixel) const;
    // Back: the source pixel an enlargement copied into a right view pixel
    // (zero order), or the up-left one of those it blended (first order);
    // none in the margin, or outside the tables.
    std::optional<QPoint> tablePixelOf(QPoint rightPixel) const;

    // The pixel pinned in the inspector, in table coordinates; none: let go.
    void setPin(std::optional<QPoint> pixel);
    std::optional<QPoint> pinned() const { return pin_; }

    // Step Through: the last step's run, walked forward and back. While a
    // trace is held the right view shows its frame at the position (the
    // document's tables stay as they are), and any change to the document
    // or a threshold preview lets it go (steppingChanged, then rightChanged).
    void startStepping(std::unique_ptr<Trace> trace);
    void stopStepping();
    bool stepping() const { return trace_ != nullptr; }
    const Trace *trace() const { return trace_.get(); }
    // Steps done, 0 to trace()->steps().
    std::int64_t stepPosition() const { return stepAt_; }
    // The right view as it stands after stepPosition() steps: exact values,
    // nothing dimmed.
    const PixelRows &stepFrame() const { return stepFrame_; }
    // Moves to `at` steps done, clamped to the run (stepMoved).
    void stepTo(std::int64_t at);
    // The right view's pixel the last step done visited; before the first
    // step, the pixel the run visits first; none in a phase of tables.
    std::optional<QPoint> stepCursor() const;

    // The counts of a table the session shows (the picture as loaded, or
    // shownRight()); each table is counted once, beside the window, and its
    // counts kept while it lives, however far Undo and Redo go. Null while
    // they are being counted: countsMade() tells when they land.
    std::shared_ptr<const ChannelHistograms> countsOf(const PixelRows &table) const { return counts_.of(table); }
    bool countsPending() const { return counts_.counting(); }
    // While someone shows the counts, those of a new table are started as
    // it lands, before the views are painted, rather than when asked for.
    void setCountsWanted(bool wanted) { countsWanted_ = wanted; }

signals:
    void loadedChanged();  // the picture as loaded (Open, or Undo or Redo across one)
    void rightChanged();   // what the right view shows
    void historyChanged(); // the steps, Undo and Redo, what is saved
    void countChanged();   // the status bar's count, or whose picture it counts
    void pinChanged(std::optional<QPoint> pixel);
    void differenceRefused(const QString &why);
    void steppingChanged();                              // a trace taken or let go
    void stepMoved(std::int64_t from, std::int64_t to); // the frame moved between two positions
    void comparisonChanged(); // a file compared, compared again with a new right view, or no longer
    void comparisonPending(); // a comparison made again waits for its slips to be ranked
    void countsMade();        // the counts of a table shown have landed

private:
    // After any change to the document: what changed is announced.
    void changed(bool historyMoved);
    void makeDifference();
    int enlargement() const; // the right view's factor over the tables; 1 when it is not enlarged

    Document document_;
    bool differenceOn_ = false;
    bool stretched_ = true;
    PixelRows difference_;        // true values
    PixelRows differenceShown_;   // as the view shows them
    int largest_ = 0;
    std::shared_ptr<FileComparison> comparison_;
    std::shared_ptr<FileComparison> pending_; // shared with the ranking under way
    PixelRows preview_;
    PixelRows previewSpare_; // the table before, written next: no fresh pages for every value typed
    std::optional<std::int32_t> previewAt_;
    std::int64_t previewWhite_ = 0;
    std::optional<QPoint> pin_;
    std::unique_ptr<Trace> trace_;
    PixelRows stepFrame_;
    std::int64_t stepAt_ = 0;

    // What the announcements compare with.
    std::shared_ptr<const void> loadedShown_;
    std::optional<LabelCounts> countShown_;
    bool countCurrent_ = false;
    QString countOrigin_;

    mutable TableCounts counts_;
    bool countsWanted_ = false;
    void countShown(); // keeps counting only the tables shown, and starts theirs when wanted

    friend struct ::FormInspector; // tests plant tables as a command would leave them
};

} // namespace pixtarel
