// The window after a command and after an Undo, with every dock open or with
// every dock hidden: from triggering the menu item until the window is idle
// again (the command, the views, the counts, the plots and the repaint of an
// offscreen window), the histograms counted beside it landed. Both sides reuse: the form, its picture and the heap stay
// between runs, so fresh pages are touched only by the first.
#include "shell/Unit1.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <random>

namespace {

const QString &pictureFile(int side)
{
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    QString &file = files[side];
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("docks%1.bmp").arg(side));
        QImage image(side, side, QImage::Format_RGB32);
        std::mt19937 random(1);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = (random() & 0x7F7F7F7F) | 0xFF000000u;
        image.save(file, "BMP");
    }
    return file;
}

void idle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents(QEventLoop::AllEvents);
}

// Idle with the histograms counted beside the window landed and painted.
void idle(TForm1 &form)
{
    idle();
    while (form.session().countsPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    idle();
}

void trigger(TForm1 &form, const char *name)
{
    form.findChild<QAction *>(QString::fromLatin1(name))->trigger();
    idle(form);
}

// A shown form with the picture open, its docks shown or not.
std::unique_ptr<TForm1> openForm(int side, bool docks)
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->resize(1600, 1000);
    form->show();
    const QString file = pictureFile(side);
    form->openPicture(file);
    if (docks)
        for (const char *dock : {"PixelInspector1", "Histogram1", "Profile1", "Regions1", "Steps1"})
            form->findChild<QAction *>(QString::fromLatin1(dock))->trigger();
    idle(*form);
    return form;
}

// The longest the window went without answering (a timer due every
// millisecond waited that long), the window's own stalls rather than the
// worker threads' time.
class StallWatch {
public:
    StallWatch()
    {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
    }
    void start()
    {
        since_.start();
        tick_.start();
    }
    void stop()
    {
        longest_ = std::max(longest_, since_.elapsed());
        tick_.stop();
    }
    double longestMs() const { return static_cast<double>(longest_); }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Complement, timed to idle; then Undo, untimed.
void Window_Command(benchmark::State &state)
{
    const auto form = openForm(static_cast<int>(state.range(0)), state.range(1) != 0);
    StallWatch stalls;
    for (auto _ : state) {
        stalls.start();
        trigger(*form, "Complement1");
        stalls.stop();
        state.PauseTiming();
        trigger(*form, "Undo1");
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stalls.longestMs();
    state.SetLabel(state.range(1) ? "every dock open" : "docks hidden");
}
BENCHMARK(Window_Command)->ArgsProduct({{4096, 16384}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Undo of a Complement, timed to idle; Redo untimed.
void Window_Undo(benchmark::State &state)
{
    const auto form = openForm(static_cast<int>(state.range(0)), state.range(1) != 0);
    trigger(*form, "Complement1");
    StallWatch stalls;
    for (auto _ : state) {
        stalls.start();
        trigger(*form, "Undo1");
        stalls.stop();
        state.PauseTiming();
        trigger(*form, "Redo1");
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stalls.longestMs();
    state.SetLabel(state.range(1) ? "every dock open" : "docks hidden");
}
BENCHMARK(Window_Undo)->ArgsProduct({{4096, 16384}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Step Through on a mean filter's result: one pixel forward, then (range 1)
// a jump to the last pixel, each timed until the window is idle again with
// the right view repainted, the dock's state and the inspector following.
void Window_StepThrough(benchmark::State &state)
{
    const auto form = openForm(static_cast<int>(state.range(0)), true);
    trigger(*form, "Meanfilter1");
    trigger(*form, "StepThrough1");
    auto *forward = form->findChild<QAbstractButton *>(QStringLiteral("StepForward"));
    auto *start = form->findChild<QAbstractButton *>(QStringLiteral("StepStart"));
    auto *end = form->findChild<QAbstractButton *>(QStringLiteral("StepEnd"));
    const bool jump = state.range(1) != 0;
    // Into the middle row, so that a step repaints a row of its own.
    for (int row = 0; row < state.range(0) / 2; ++row)
        form->findChild<QAbstractButton *>(QStringLiteral("StepRowForward"))->click();
    idle();
    for (auto _ : state) {
        (jump ? end : forward)->click();
        idle();
        state.PauseTiming();
        if (jump) {
            start->click();
            idle();
        }
        state.ResumeTiming();
    }
    state.SetLabel(jump ? "to the last pixel" : "one pixel");
}
BENCHMARK(Window_StepThrough)->ArgsProduct({{4096}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
