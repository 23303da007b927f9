/*
 * Builds a dock that lists the history entries of the current picture and offers Undo and Redo.
 * After follow() is called, the session's historyChanged signal leads to showHistory(), which
 * rebuilds the list, the note and the button states from the document. The dock changes no history
 * itself: a click goes out through onUndo or onRedo, and the list moves when the session reports
 * the change.
 */
#include "shell/StepsDock.h"

#include "shell/DockBody.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pixtarel {

namespace {

// The entries of one picture: from the Open at or before the current entry
// to the next Open, undone steps included.
std::pair<std::size_t, std::size_t> pictureEntries(const Document &document)
{
    const auto history = document.history();
    std::size_t first = document.current();
    // An entry without a step is an Open. With Open, A, B, Open, C and current at 1, first walks
    // back to 0 and end stops at 3, so the range is half-open and B, undone, is in it.
    while (first > 0 && history[first].step)
        --first;
    std::size_t end = document.current() + 1;
    while (end < history.size() && history[end].step)
        ++end;
    return {first, end};
}

} // namespace

void StepsDock::follow(const DocumentSession &session)
{
    // The lambda keeps a reference to the session; Qt drops the connection when either object is
    // destroyed. A second call would add a second connection.
    connect(&session, &DocumentSession::historyChanged, this, [this, &session] { showHistory(session.document()); });
    // The signal tells of later changes, so the present history is shown here once.
    showHistory(session.document());
}

StepsDock::StepsDock(QWidget *parent) : QDockWidget(QStringLiteral("Steps"), parent)
{
    setObjectName(QStringLiteral("StepsDock"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("StepsList"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Long lines wrap rather than hide behind a scroll bar; the dock is wide
    // enough for the usual ones.
    list_->setWordWrap(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(
        QStringLiteral("3. Zero Order 3: working → shown, 1801 × 1201")) + 24);
    layout->addWidget(list_);
    note_ = new QLabel(body);
    note_->setObjectName(QStringLiteral("StepsNote"));
    note_->setWordWrap(true);
    layout->addWidget(note_);
    auto *buttons = new QHBoxLayout;
    undo_ = new QPushButton(QStringLiteral("Undo"), body);
    redo_ = new QPushButton(QStringLiteral("Redo"), body);
    buttons->addWidget(undo_);
    buttons->addWidget(redo_);
    layout->addLayout(buttons);
    setWidget(scrolledBody(body));
    // The callback is looked up at the click, so it may be set after construction; calling an
    // empty std::function would throw.
    connect(undo_, &QPushButton::clicked, this, [this] {
        if (onUndo)
            onUndo();
    });
    connect(redo_, &QPushButton::clicked, this, [this] {
        if (onRedo)
            onRedo();
    });
}

void StepsDock::showHistory(const Document &document)
{
    list_->clear();
    const auto history = document.history();
    const auto [first, end] = pictureEntries(document);
    for (std::size_t i = first; i < end; ++i) {
        const Document::Entry &entry = history[i];
        QString line;
        // Numbers count from the picture's Open, which sits at first: with first at 3, entry 5
        // reads "2.".
        if (entry.step)
            line = QStringLiteral("%1. %2").arg(i - first).arg(entry.step->line());
        else if (entry.state.loaded.present())
            line = QStringLiteral("Open %1, %2 × %3")
                       .arg(QFileInfo(entry.state.path).fileName())
                       .arg(entry.state.loaded.width())
                       .arg(entry.state.loaded.height());
        else
            line = QStringLiteral("No picture yet");
        // Giving list_ as parent appends the item and hands it over; clear() deletes it at the
        // next rebuild.
        auto *item = new QListWidgetItem(line, list_);
        if (i == document.current()) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setText(QStringLiteral("▶ ") + line);
        } else if (i > document.current()) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled); // undone: greyed until a new command drops it
        }
    }
    // Whole-number division rounds the limit down: 1,999,999 shows as 1 MB.
    note_->setText(document.dropped() > 0
                       ? QStringLiteral("%1 older steps were dropped to keep the history within %2 MB.")
                             .arg(document.dropped())
                             .arg(document.historyLimit() / 1'000'000)
                       : QString());
    note_->setVisible(document.dropped() > 0);
    undo_->setEnabled(document.canUndo());
    redo_->setEnabled(document.canRedo());
}

} // namespace pixtarel
