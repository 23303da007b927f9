// Commands run on a worker thread while the window keeps painting and
// answering: the commands that touch the pictures are disabled meanwhile,
// and work that lasts shows its rows in the progress bar, a Cancel button
// where Start sits and a busy cursor.
#include "shell/Unit1.h"

#include "ops/enlarge/EnlargedSize.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QShortcut>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <fstream>
#include <string>
#include <variant>

using namespace pixtarel;

namespace {

// Work quicker than this shows nothing at all, so that it cannot flicker.
constexpr int kRevealAfterMs = 100;
constexpr int kTickMs = 50;

} // namespace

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

// Refused before it starts rather than killed by the system halfway: the
// new tables a command makes, against what the system can still give.
void TForm1::refuseWithoutMemory(const Command &command, Typed typed) const
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(ImageWidth) * static_cast<std::uint64_t>(ImageHeight);
    std::uint64_t needed = pixels * kBytesPerPixel;
    if (std::holds_alternative<Label>(command.op))
        needed *= 2; // the labels and their colours
    if (command.goes == Goes::SizedView) {
        try {
            const std::int64_t factor = typed.integer != 0 ? typed.integer : wholeFactor(typed.single);
            const EnlargedSize size = enlargedSize(ImageWidth, ImageHeight, factor);
            needed = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * kBytesPerPixel;
        } catch (const std::exception &) {
            return; // a factor the operation itself refuses, in its own words
        }
    }
    const std::uint64_t free = freeMemory ? freeMemory() : UINT64_MAX;
    if (needed <= free)
        return;
    // Rounded so that the need never looks met.
    const QString neededMB = QString::number((needed + 999'999) / 1'000'000);
    const QString freeMB = QString::number(free / 1'000'000);
    throw Exception(QStringLiteral("Not enough memory for %1: it needs %2 MB, and %3 MB are free.")
                        .arg(storyOf(command, typed), neededMB, freeMB));
}

bool TForm1::runInBackground(const std::function<void(Progress &)> &work, bool showsRows)
{
    Progress progress;
    progress.onAdvance = slowWork;
    Work = &progress;
    const int positionBefore = ProgressBar1->Position();
    bool revealed = false;

    QEventLoop loop;
    std::exception_ptr failure;
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            work(progress);
        } catch (const Cancelled &) {
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        if (watchWork)
            watchWork(progress);
        if (revealed && showsRows && progress.total() > 0)
            ProgressBar1->SetPosition(static_cast<long long>(
                static_cast<double>(ProgressBar1->Max()) * static_cast<double>(progress.done())
                / static_cast<double>(progress.total())));
    });
    tick.start(kTickMs);
    QTimer reveal;
    reveal.setSingleShot(true);
    connect(&reveal, &QTimer::timeout, this, [&] {
        revealed = true;
        CancelButton->Show();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    });
    reveal.start(kRevealAfterMs);

    if (!watcher.isFinished())
        loop.exec();
    if (!watcher.isFinished()) { // the application is quitting under us
        progress.cancel();
        watcher.waitForFinished();
    }
    tick.stop();
    reveal.stop();
    if (revealed) {
        CancelButton->Hide();
        QApplication::restoreOverrideCursor();
        ProgressBar1->SetPosition(positionBefore);
    }
    Work = nullptr;
    if (failure)
        std::rethrow_exception(failure);
    return !progress.cancelled();
}

void TForm1::cancelWork()
{
    if (Work)
        Work->cancel();
}

void TForm1::setBusy(bool busy)
{
    Busy = busy;
    for (const Command &command : commands())
        if (command.field && (command.reads != Reads::Nothing || command.handler == &TForm1::OpenClick))
            (this->*command.field)->setEnabled(!busy);
    Edit1->setEnabled(!busy);
    Button1->setEnabled(!busy);
    EscapeCancels->setEnabled(busy); // otherwise Escape belongs to the prompt
    if (!busy && Edit1->Visible())
        Edit1->setFocus(Qt::OtherFocusReason);
}
