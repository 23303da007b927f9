// Commands run on a worker thread while the window keeps painting and
// answering: the commands that touch the pictures are disabled meanwhile,
// and work that lasts shows its rows in the progress bar, a Cancel button
// where Start sits and a busy cursor.
#include "shell/Unit1.h"

#include "shell/StepThroughDock.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QFutureWatcher>
#include <QShortcut>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

using namespace pixtarel;

namespace {

// Work quicker than this shows nothing at all, so that it cannot flicker.
constexpr int kRevealAfterMs = 100;
constexpr int kTickMs = 50;

// Left in keyboard mode after a menu closed, the menu bar takes Escape for
// itself, before any shortcut: while a command runs, that Escape cancels it
// too, so that one press is enough.
class MenuBarEscape : public QObject {
public:
    MenuBarEscape(QObject *parent, std::function<void()> escaped) : QObject(parent), escaped_(std::move(escaped)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            escaped_();
        return false;
    }

private:
    std::function<void()> escaped_;
};

} // namespace

void TForm1::watchMenuBarEscape()
{
    menuBar()->installEventFilter(new MenuBarEscape(this, [this] {
        if (busy_)
            cancelWork();
        else if (Stepper)
            Stepper->pause(); // and stops Step Through's play
    }));
}

bool TForm1::runInBackground(const std::function<void(Progress &)> &work, bool showsRows)
{
    Progress progress;
    progress.onAdvance = slowWork;
    work_ = &progress;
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
    work_ = nullptr;
    if (failure)
        std::rethrow_exception(failure);
    return !progress.cancelled();
}

void TForm1::cancelWork()
{
    if (work_)
        work_->cancel();
}

void TForm1::setBusy(bool busy)
{
    busy_ = busy;
    if (busy && Stepper)
        Stepper->pause(); // Escape then cancels the work, and nothing moves under it
    for (const Command &command : commands())
        if (command.touchesPictures())
            menuItems_[static_cast<std::size_t>(command.id)]->setEnabled(!busy);
    OpenRecent1->setEnabled(!busy);
    Edit1->setEnabled(!busy);
    Button1->setEnabled(!busy);
    escapeCancels_->setEnabled(busy); // otherwise Escape belongs to the prompt
    UseResult1->setEnabled(!busy && document().canUseResult());
    Undo1->setEnabled(!busy && document().canUndo());
    Redo1->setEnabled(!busy && document().canRedo());
    if (!busy && Edit1->Visible())
        Edit1->setFocus(Qt::OtherFocusReason);
}
