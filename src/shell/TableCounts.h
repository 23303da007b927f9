// The channel histograms of the tables the window shows. Each table is
// counted once, on a worker thread of its own so that the window keeps
// answering and a command can start meanwhile, and its counts are kept while
// the table lives: Undo and Redo, however far, recount nothing.
//
// Counts are found by the table's block, never by what was shown last: a
// count that lands after its table stopped being shown is kept for that
// table only, or dropped with it.
#pragma once

#include "core/PixelRows.h"
#include "ops/histogram/ChannelHistogram.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace pixtarel {

class Progress;

class TableCounts : public QObject {
    Q_OBJECT

public:
    explicit TableCounts(QObject *parent = nullptr);
    // Stops what is being counted and waits for the worker to let go.
    ~TableCounts() override;

    // The counts of table once they are made; null for no table, and while
    // they are being counted (counted() tells when they land). A table of
    // at most countHereUpTo pixels is counted at once, here.
    std::shared_ptr<const ChannelHistograms> of(const PixelRows &table);
    // The table was written in place: its counts, made or being made, are old.
    void forget(const PixelRows &table);
    // Stops counting every table but these (the ones still shown); their
    // counts are started again when asked for.
    void countOnly(std::initializer_list<const PixelRows *> shown);
    // Whether a count is being made.
    bool counting() const;

    // Below this many pixels a count takes less than a millisecond: sooner
    // made than sent to the worker.
    std::int64_t countHereUpTo = std::int64_t{1} << 18;
    // Run on the worker before each count: a seam for tests that need a
    // count to be still running.
    std::function<void()> beforeCount;

signals:
    void counted();

private:
    struct Entry {
        std::weak_ptr<const void> table;
        int width = 0;
        int height = 0;
        std::uint64_t serial = 0;
        std::shared_ptr<const ChannelHistograms> counts; // null while counting
        std::shared_ptr<Progress> progress;              // while counting
    };

    std::vector<Entry>::iterator find(const PixelRows &table);
    void start(Entry &entry, const PixelRows &table);
    void stop(Entry &entry);
    void land(std::uint64_t serial, std::shared_ptr<const ChannelHistograms> counts);

    std::vector<Entry> entries_; // the tables counted, or being counted, that still live
    std::uint64_t serial_ = 0;
    // One count at a time, beside the pool commands run on; each count
    // spreads over the cores itself.
    QThreadPool worker_;
};

} // namespace pixtarel
