/*
 * Passes each change to the document on to the window. A change goes to the Document first;
 * changed() then drops the trace and the threshold preview, rebuilds the difference, has the shown
 * tables counted and announces what moved. The right view's table is picked in one order, preview,
 * then difference, then the document's own view, and shownRight(), rightValues(), rightState() and
 * explain() all keep to it so that picture, values and words agree. A file comparison sits in
 * comparison_ once its slips are ranked and in pending_ until then, and makeDifference() makes it
 * again when the right view becomes another table.
 */
#include "shell/DocumentSession.h"

#include "ops/measure/AbsDifference.h"
#include "ops/point/Threshold.h"

#include <algorithm>
#include <cstring>

namespace pixtarel {

DocumentSession::DocumentSession(QObject *parent) : QObject(parent)
{
    connect(&counts_, &TableCounts::counted, this, &DocumentSession::countsMade);
}

void DocumentSession::open(const QString &path, const std::function<OpenedPicture()> &read)
{
    // A refused file changes nothing shown, but the document now knows a
    // picture was chosen: the history says so.
    try {
        document_.open(path, read);
    } catch (...) {
        // changed() is not reached, so a preview, a trace or a pin outlives a refused file.
        emit historyChanged();
        throw;
    }
    changed(true);
}

bool DocumentSession::run(const Command &command, Typed typed, const Runner &runner)
{
    // A run that returns false, or throws, never reaches changed(): the preview and the trace stay
    // and nothing is announced.
    if (!document_.run(command, typed, runner))
        return false;
    changed(true);
    return true;
}

void DocumentSession::useResult()
{
    if (!document_.canUseResult())
        return;
    document_.useResult();
    changed(true);
}

void DocumentSession::undo()
{
    if (!document_.canUndo())
        return;
    document_.undo();
    changed(true);
}

void DocumentSession::redo()
{
    if (!document_.canRedo())
        return;
    document_.redo();
    changed(true);
}

void DocumentSession::markSaved()
{
    // No table moves here, so changed() is not called; it would drop the trace and the preview at
    // every save.
    document_.markSaved();
    emit historyChanged();
}

void DocumentSession::setDifference(bool on, bool stretched)
{
    // The comparison has to go before makeDifference() runs, because that shows a held
    // comparison's file without looking at differenceOn_.
    if (!on && (comparison_ || pending_)) {
        comparison_.reset();
        pending_.reset();
        emit comparisonChanged();
    }
    // Both flags are set before makeDifference() reads them; it may put differenceOn_ back to
    // false when the sizes do not agree.
    differenceOn_ = on;
    stretched_ = stretched;
    makeDifference();
    emit rightChanged();
}

void DocumentSession::compareWith(const QString &name, PixelRows &&file)
{
    // Built before any member is touched, so a file the constructor refuses by throwing leaves the
    // current view and comparison as they were.
    auto compared = std::make_unique<FileComparison>(document_, std::move(file), name);
    compared->ranking(); // now, so that explaining a pixel later only reads
    compareWith(std::move(compared));
}

void DocumentSession::compareWith(std::unique_ptr<FileComparison> compared)
{
    comparison_ = std::move(compared);
    // A ranking still under way for the old pending comparison keeps its own reference; when it is
    // handed back, comparisonRanked() finds it is not pending_ and ignores it.
    pending_.reset();
    differenceOn_ = true;
    makeDifference();
    emit rightChanged();
    emit comparisonChanged();
}

void DocumentSession::comparisonRanked(const std::shared_ptr<FileComparison> &ranked)
{
    // The pointer itself tells whether the ranking is still wanted: if the right view moved on
    // meanwhile, pending_ is a newer object or null. The null test comes first because a null
    // ranked would equal an empty pending_. The difference was already made from this file, so
    // rightChanged is not needed.
    if (!ranked || ranked != pending_)
        return;
    comparison_ = std::move(pending_);
    emit comparisonChanged();
}

void DocumentSession::dropPendingComparison()
{
    if (!pending_)
        return;
    // Reset before makeDifference(), which would otherwise go on showing the pending file even
    // with differenceOn_ false.
    pending_.reset();
    differenceOn_ = false;
    makeDifference();
    emit rightChanged();
    emit comparisonChanged();
}

void DocumentSession::previewThreshold(std::optional<std::int32_t> t)
{
    if (t && trace_)
        stopStepping(); // the preview takes the right view
    const PixelRows &working = document_.working();
    // Taking the preview away when there is none stays silent; otherwise its table is kept as the
    // next one to write into.
    if (!t || !working.present()) {
        if (!previewAt_)
            return;
        previewAt_.reset();
        previewSpare_ = std::move(preview_);
        emit rightChanged();
        return;
    }
    // Two tables take turns: the first value is written to A, the second to B, the third to A
    // again. The table on show is thus not written over while the next is being made.
    PixelRows into = std::move(previewSpare_);
    // The value as the command takes it: through single precision.
    previewWhite_ = thresholdPreview(working, Typed::of(*t).integer, into);
    const PixelRows &right = document_.rightView();
    if (right.width() != working.width() || right.height() != working.height()) {
        // Over an enlargement the command writes only the top-left corner.
        PixelRows over = right.clone();
        // The smaller of the two sizes bounds the copy, so neither table is overrun. With a 100 ×
        // 80 preview over a 300 × 240 view, 80 rows of 100 pixels are copied and the rest keeps
        // the right view's pixels.
        const int rows = std::min(into.height(), over.height());
        const std::size_t bytes = static_cast<std::size_t>(std::min(into.width(), over.width())) * kBytesPerPixel;
        for (int y = 0; y < rows; ++y)
            std::memcpy(over[y], into[y], bytes);
        into = std::move(over);
    }
    previewSpare_ = std::move(preview_);
    preview_ = std::move(into);
    // The table is written again for every value: its counts are new.
    counts_.forget(preview_);
    // Set before countShown(), which asks shownRight(), and that returns preview_ only while
    // previewAt_ holds a value.
    previewAt_ = t;
    countShown();
    emit rightChanged();
}

// The trace and the preview go first because they belong to the document before the change. A
// directly connected slot reads the session during the emit, so rightChanged waits until the
// preview is gone and the difference has been made again.
void DocumentSession::changed(bool historyMoved)
{
    // The run stepped through is no longer the last step shown.
    const bool wasStepping = trace_ != nullptr;
    trace_.reset();
    stepFrame_ = PixelRows();
    stepAt_ = 0;
    if (wasStepping)
        emit steppingChanged();
    previewAt_.reset();
    previewSpare_ = std::move(preview_);
    const std::shared_ptr<const void> loaded = document_.loaded().owner();
    // Holding the old owner in loadedShown_ keeps it alive, so a new picture cannot turn up at the
    // same address and pass for the old one. With no picture there is no owner to compare, and the
    // change is announced each time.
    if (loaded != loadedShown_ || !loaded) {
        loadedShown_ = loaded;
        emit loadedChanged();
        // A pin beyond another picture marks nothing there.
        const PixelRows &picture = document_.loaded();
        if (pin_ && (pin_->x() >= picture.width() || pin_->y() >= picture.height()))
            setPin(std::nullopt);
    }
    makeDifference();
    countShown();
    emit rightChanged();
    if (historyMoved)
        emit historyChanged();
    const auto &count = document_.count();
    // has_value() is compared first, so countShown_ is dereferenced only when both sides hold a
    // count.
    const bool sameCount = count.has_value() == countShown_.has_value()
                           && (!count || (count->labelCount == countShown_->labelCount
                                          && count->mergedCount == countShown_->mergedCount));
    // Equal numbers are not enough: the same count may have gone out of date or belong to another
    // picture, and that has to be announced too.
    if (!sameCount || countCurrent_ != document_.countIsCurrent() || countOrigin_ != document_.countOrigin()) {
        countShown_ = count;
        countCurrent_ = document_.countIsCurrent();
        countOrigin_ = document_.countOrigin();
        emit countChanged();
    }
}

void DocumentSession::countShown()
{
    // Call this only once previewAt_ and differenceShown_ are settled, since shownRight() chooses
    // by them. The narrowing happens even when nobody wants counts; the of() calls below are made
    // to start the counting, so their results are dropped.
    counts_.countOnly({&document_.loaded(), &shownRight()});
    if (!countsWanted_)
        return;
    (void)counts_.of(document_.loaded());
    (void)counts_.of(shownRight());
}

// Ends in one of three states: the difference from a compared file, the difference from the
// picture as loaded, or none. It may announce a refusal or a change of comparison, but
// rightChanged is left to the caller.
void DocumentSession::makeDifference()
{
    // Cleared up front so that each early return below leaves no stale difference on show.
    difference_ = PixelRows();
    differenceShown_ = PixelRows();
    largest_ = 0;
    const PixelRows &loaded = document_.loaded();
    const PixelRows &right = document_.rightView();
    const FileComparison *compared = comparison_ ? comparison_.get() : pending_.get();
    if (compared && !compared->exact().sharesWith(right)) {
        // Another right view: the same file compared with it, when it can
        // be, its slips ranked by the window beside it.
        PixelRows file = compared->file().share();
        // File and name are both taken before the resets, since compared points at an object that
        // they may destroy.
        const QString name = compared->fileName();
        comparison_.reset();
        pending_.reset();
        if (right.present() && right.width() == file.width() && right.height() == file.height()) {
            pending_ = std::make_shared<FileComparison>(document_, std::move(file), name);
            emit comparisonPending();
        } else if (right.present()) {
            differenceOn_ = false;
            emit differenceRefused(QStringLiteral("The comparison with %1 ended: the file is %2 × %3, the right view "
                                                  "now %4 × %5.")
                                       .arg(name)
                                       .arg(file.width())
                                       .arg(file.height())
                                       .arg(right.width())
                                       .arg(right.height()));
        }
        emit comparisonChanged();
    }
    // Chosen afresh, because the block above may have emptied comparison_ and filled or emptied
    // pending_.
    if (const FileComparison *shown = comparison_ ? comparison_.get() : pending_.get()) {
        difference_ = absDifference(right, shown->file());
        largest_ = largestChannel(difference_);
        // Unstretched, both members stand for one table. Stretching changes only the shown one, so
        // difference_ keeps the true values for rightValues() and explain().
        differenceShown_ = difference_.share();
        if (stretched_)
            stretchContrast(differenceShown_, largest_);
        return;
    }
    // differenceOn_ stays set when a picture is absent, so the difference appears by itself once
    // both are there.
    if (!differenceOn_ || !loaded.present() || !right.present())
        return;
    if (loaded.width() != right.width() || loaded.height() != right.height()) {
        // Turned off before the signal, so a slot that asks differenceWanted() already gets the
        // final answer.
        differenceOn_ = false;
        emit differenceRefused(QStringLiteral("The difference needs two pictures of one size: the right view is "
                                              "%1 × %2, the picture as loaded %3 × %4.")
                                   .arg(right.width())
                                   .arg(right.height())
                                   .arg(loaded.width())
                                   .arg(loaded.height()));
        return;
    }
    difference_ = absDifference(right, loaded);
    largest_ = largestChannel(difference_);
    differenceShown_ = difference_.share();
    if (stretched_)
        stretchContrast(differenceShown_, largest_); // writes a copy of its own
}

const PixelRows &DocumentSession::shownRight() const
{
    if (previewAt_)
        return preview_;
    return differenceShown_.present() ? differenceShown_ : document_.rightView();
}

const PixelRows &DocumentSession::rightValues() const
{
    if (previewAt_)
        return preview_;
    return difference_.present() ? difference_ : document_.rightView();
}

RightViewState DocumentSession::rightState() const
{
    const std::span<const Step> steps = document_.steps();
    const Step *last = steps.empty() ? nullptr : &steps.back();
    const Command *command = last ? last->command : nullptr;
    const bool sized = command && command->goes == Goes::SizedView;
    QString story = document_.rightStory();
    if (previewAt_)
        return {.story = QStringLiteral("a preview of %1 of the working image (not run: Start runs it)")
                             .arg(titleOf(pixtarel::command(CommandId::Threshold), Typed::of(*previewAt_))),
                .read = Reads::WorkingImage};
    if (const FileComparison *shown = comparison_ ? comparison_.get() : pending_.get())
        story = QStringLiteral("|%1 − %2|, per channel%3")
                    .arg(story, shown->fileName(), stretched_ ? QStringLiteral(", stretched") : QString());
    else if (difference_.present())
        story = QStringLiteral("|%1 − the image as loaded|, per channel%2")
                    .arg(story, stretched_ ? QStringLiteral(", stretched") : QString());
    // readIsKept is false only for a command that both reads and writes the working image, as its
    // input is then overwritten. typed.integer is taken as a factor only for a sized view; for
    // other commands it is not an enlargement.
    return {.story = story,
            .read = command ? command->reads : Reads::LoadedImage,
            .readIsKept = !command || !(command->goes == Goes::WorkingImage && command->reads == Reads::WorkingImage),
            .commandRan = command != nullptr,
            .enlarged = sized,
            .factor = sized ? last->typed.integer : 1};
}

Explanation DocumentSession::explain(int x, int y, Progress *progress) const
{
    if (previewAt_) {
        const Typed typed = Typed::of(*previewAt_);
        Explanation previewed = explainThreshold(document_.working(), typed.integer, x, y, typed.whole);
        previewed.notes.insert(previewed.notes.begin(),
                               "A preview of " + titleOf(pixtarel::command(CommandId::Threshold), typed).toStdString()
                                   + " of the working image, not run yet (Start runs it), at " + placeText(x, y) + ":");
        return previewed;
    }
    if (comparison_)
        return comparison_->explain(document_, x, y, progress);
    if (pending_) {
        // Its slips are being ranked on another thread, and are not asked meanwhile.
        Explanation computed = document_.explain(x, y, progress);
        computed.notes.insert(computed.notes.begin(), "The slips that could explain where "
                                                          + pending_->fileName().toStdString()
                                                          + " differs are being ranked.");
        return computed;
    }
    Explanation computed = document_.explain(x, y, progress);
    // Outside the difference, or without one, the document's own explanation stands alone.
    if (!difference_.present() || x < 0 || y < 0 || x >= difference_.width() || y >= difference_.height())
        return computed;
    // What is on screen first, then how the right view's value came about.
    Explanation shown = explainDifference(document_.rightView(), document_.loaded(), x, y,
                                          stretched_ ? std::optional<int>(largest_) : std::nullopt);
    // Marks these parts off from the computation's parts, which are appended below under their own
    // titles.
    for (ExplainPart &part : shown.parts)
        part.title += " shown";
    shown.parts.push_back({"How the right view's value was computed", {}});
    for (const std::string &note : computed.notes)
        shown.parts.back().steps.push_back({note, {}});
    for (ExplainPart &part : computed.parts)
        shown.parts.push_back(std::move(part));
    // The explanation carries the right view's value, not the difference on screen.
    shown.value = computed.value;
    return shown;
}

int DocumentSession::enlargement() const
{
    const std::span<const Step> steps = document_.steps();
    if (steps.empty() || steps.back().command->goes != Goes::SizedView)
        return 1;
    // Never below 1, because tablePixelOf() divides by it.
    return std::max(steps.back().typed.integer, 1);
}

QPoint DocumentSession::rightPixelOf(QPoint pixel) const
{
    // With a factor of 3, source pixel (0, 0) is shown at (2, 2) and (1, 0) at (5, 2); with 1 the
    // pixel maps to itself.
    const int a = enlargement();
    return {a * pixel.x() + a - 1, a * pixel.y() + a - 1};
}

std::optional<QPoint> DocumentSession::tablePixelOf(QPoint rightPixel) const
{
    QPoint p = rightPixel;
    if (const int a = enlargement(); a > 1) {
        // Tested before dividing, because integer division rounds toward zero: with a factor of 3,
        // x = 1 would give (1 - 2) / 3 = 0 and pass for source column 0. Columns 5, 6 and 7 all
        // give 1.
        if (p.x() < a - 1 || p.y() < a - 1)
            return std::nullopt; // the margin before the first source row or column
        p = {(p.x() - (a - 1)) / a, (p.y() - (a - 1)) / a};
    }
    const PixelRows &working = document_.working();
    if (p.x() < 0 || p.y() < 0 || p.x() >= working.width() || p.y() >= working.height())
        return std::nullopt;
    return p;
}

void DocumentSession::setPin(std::optional<QPoint> pixel)
{
    // Setting the pin it already has emits nothing, so a slot that sets the same pin again does
    // not start a loop.
    if (pixel == pin_)
        return;
    pin_ = pixel;
    emit pinChanged(pixel);
}

void DocumentSession::startStepping(std::unique_ptr<Trace> trace)
{
    if (!trace)
        return;
    trace_ = std::move(trace);
    // From here on stepFrame_ must be the table after exactly stepAt_ steps; stepTo() relies on
    // the pair.
    stepFrame_ = trace_->start();
    stepAt_ = 0;
    emit steppingChanged();
}

void DocumentSession::stopStepping()
{
    if (!trace_)
        return;
    trace_.reset();
    stepFrame_ = PixelRows();
    stepAt_ = 0;
    emit steppingChanged();
    emit rightChanged();
}

void DocumentSession::stepTo(std::int64_t at)
{
    if (!trace_)
        return;
    // In a run of 500 steps, 900 becomes 500 and -3 becomes 0.
    at = std::clamp<std::int64_t>(at, 0, trace_->steps());
    if (at == stepAt_)
        return;
    const std::int64_t from = stepAt_;
    // The frame is changed in place from where it stands, so the old position has to be passed
    // before stepAt_ is updated.
    trace_->move(stepFrame_, from, at);
    stepAt_ = at;
    emit stepMoved(from, at);
}

std::optional<QPoint> DocumentSession::stepCursor() const
{
    if (!trace_ || trace_->steps() == 0)
        return std::nullopt;
    // The last step done has index stepAt_ - 1: after 5 steps that is 4. Position 0 has no such
    // step and takes index 0, the first one to come.
    const std::optional<TracePoint> p = trace_->pixelAt(stepAt_ > 0 ? stepAt_ - 1 : 0);
    if (!p)
        return std::nullopt;
    return QPoint(p->x, p->y);
}

} // namespace pixtarel
