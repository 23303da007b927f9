/*
 * Caches channel histograms per pixel table, counting small tables at once and large ones on a
 * single worker thread. of() looks a table up and, if it is new, adds an entry and counts it or
 * queues a job. The job posts its result back to land(), which fills the entry bearing the same
 * serial and emits counted(). The entry list is touched on the object's own thread and never by
 * the job, so it needs no lock.
 */
#include "shell/TableCounts.h"

#include "core/Progress.h"

#include <QMetaObject>
#include <QRunnable>

#include <algorithm>
#include <utility>

namespace pixtarel {

TableCounts::TableCounts(QObject *parent) : QObject(parent)
{
    worker_.setMaxThreadCount(1);
}

TableCounts::~TableCounts()
{
    // Cancelling first keeps the wait short, and clear() drops jobs not yet begun. The wait is
    // needed because a running job still uses this object to post its result.
    for (Entry &entry : entries_)
        stop(entry);
    worker_.clear();
    worker_.waitForDone();
}

std::vector<TableCounts::Entry>::iterator TableCounts::find(const PixelRows &table)
{
    const std::shared_ptr<const void> owner = table.owner();
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
        // Neither owner ordering before the other means both share one control block, a test that
        // also works on an expired weak pointer. The size must match too.
        return !e.table.owner_before(owner) && !owner.owner_before(e.table) && e.width == table.width()
               && e.height == table.height();
    });
}

std::shared_ptr<const ChannelHistograms> TableCounts::of(const PixelRows &table)
{
    if (table.empty())
        return nullptr;
    // A table gone is never shown again; its block may come back as another.
    std::erase_if(entries_, [this](Entry &e) {
        if (!e.table.expired())
            return false;
        stop(e);
        return true;
    });
    // An entry still being counted returns null here, which keeps a repeated call from queueing a
    // second job.
    if (const auto found = find(table); found != entries_.end())
        return found->counts;
    Entry &entry = entries_.emplace_back();
    entry.table = table.owner();
    entry.width = table.width();
    entry.height = table.height();
    entry.serial = ++serial_;
    // Widened before multiplying, as 65536 × 65536 overflows an int. At the default limit of
    // 262144, a 512 × 512 table is counted here and a 513 × 512 one goes to the worker.
    if (static_cast<std::int64_t>(table.width()) * table.height() <= countHereUpTo)
        entry.counts = std::make_shared<const ChannelHistograms>(channelHistograms(table));
    else
        start(entry, table);
    return entry.counts;
}

void TableCounts::start(Entry &entry, const PixelRows &table)
{
    entry.progress = std::make_shared<Progress>();
    // Waiting for the worker, the count holds the table only weakly, so that
    // a picture let go meanwhile is freed at once; counting, it holds it.
    worker_.start(QRunnable::create([this, owner = std::weak_ptr<const void>(table.owner()), rows = table[0],
                                   rowBytes = table.rowBytes(), width = table.width(), height = table.height(),
                                   progress = entry.progress, before = beforeCount, serial = entry.serial] {
        std::shared_ptr<const ChannelHistograms> counts;
        try {
            if (before)
                before();
            // The raw row pointer is valid only while the block lives, so held must last through
            // the whole count. If the table is gone or the job cancelled, counts stays null.
            if (const std::shared_ptr<const void> held = owner.lock(); held && !progress->cancelled())
                counts = std::make_shared<const ChannelHistograms>(channelHistograms(
                    width, height, [&](int y) { return rows + static_cast<std::size_t>(y) * rowBytes; },
                    progress.get()));
        } catch (...) {
            counts = nullptr; // cancelled, or short of memory: asked for again if still shown
        }
        // Queued, so land() runs on this object's thread; it is posted after a failure too, so
        // that the entry gets removed.
        QMetaObject::invokeMethod(this, [this, serial, counts] { land(serial, counts); }, Qt::QueuedConnection);
    }));
}

void TableCounts::stop(Entry &entry)
{
    // This only asks the job to end; the callers that go on living erase the entry themselves.
    if (entry.progress)
        entry.progress->cancel();
}

void TableCounts::land(std::uint64_t serial, std::shared_ptr<const ChannelHistograms> counts)
{
    // The serial tells a stale result from a fresh one: if a table is forgotten while count 7 runs
    // and then asked for again as 8, result 7 finds no entry.
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.serial == serial; });
    if (found == entries_.end())
        return; // forgotten, or no longer shown, while it was counted
    if (counts) {
        found->counts = std::move(counts);
        found->progress.reset();
    } else {
        // With the entry gone, the next of() starts a new count instead of returning null for
        // good.
        entries_.erase(found);
    }
    emit counted();
}

void TableCounts::forget(const PixelRows &table)
{
    if (const auto found = find(table); found != entries_.end()) {
        stop(*found);
        entries_.erase(found);
    }
}

void TableCounts::countOnly(std::initializer_list<const PixelRows *> shown)
{
    std::erase_if(entries_, [&](Entry &e) {
        // Finished counts stay even for tables not shown; unfinished ones are kept by block alone,
        // whatever their size. The pointers in shown must not be null.
        if (e.counts)
            return false;
        for (const PixelRows *table : shown) {
            const std::shared_ptr<const void> owner = table->owner();
            if (!e.table.owner_before(owner) && !owner.owner_before(e.table))
                return false;
        }
        stop(e);
        return true;
    });
}

bool TableCounts::counting() const
{
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry &e) { return !e.counts; });
}

} // namespace pixtarel
