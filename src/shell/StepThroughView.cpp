// Step Through in the window: the View menu's item, the dock, and the right
// view showing the frame the session's trace stands at. The frame's values
// stay exact in the session; only what the view paints is dimmed.
#include "shell/Unit1.h"

#include "core/OpaqueCopy.h"
#include "document/StepThrough.h"
#include "ops/segment/LabelColours.h"
#include "shell/StepThroughDock.h"

#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <new>
#include <span>

using namespace pixtarel;

namespace {

// A pixel not yet computed: pale, so that what is done stands out while what
// it will overwrite still shows through.
inline std::uint8_t dimmed(std::uint8_t v)
{
    return static_cast<std::uint8_t>(160 + v * 3 / 8);
}

void dim(std::uint8_t *pixel)
{
    pixel[0] = dimmed(pixel[0]);
    pixel[1] = dimmed(pixel[1]);
    pixel[2] = dimmed(pixel[2]);
}

// A provisional label in the colour a final label of that number is painted.
void paintLabel(std::uint8_t *pixel, std::int32_t label)
{
    const std::uint32_t colour = label >= 0 && label < static_cast<std::int32_t>(kLabelPalette.size())
                                     ? kLabelPalette[static_cast<std::size_t>(label)]
                                     : generatedColour(label % kGeneratedColours);
    pixel[0] = static_cast<std::uint8_t>(colour >> 16);
    pixel[1] = static_cast<std::uint8_t>(colour >> 8);
    pixel[2] = static_cast<std::uint8_t>(colour);
    pixel[3] = 0xFF;
}

// The phase whose steps write, if any.
int writingPhaseOf(const Trace &trace)
{
    const auto &phases = trace.phases();
    for (std::size_t p = 0; p < phases.size(); ++p)
        if (phases[p].writes)
            return static_cast<int>(p);
    return -1;
}

// Pixels written so far, in reading order over the result.
std::int64_t writtenBy(const Trace &trace, std::int64_t at)
{
    const int phase = writingPhaseOf(trace);
    if (phase < 0)
        return 0;
    return std::clamp<std::int64_t>(at - trace.firstOf(phase), 0,
                                    trace.phases()[static_cast<std::size_t>(phase)].steps);
}

} // namespace

void TForm1::buildStepThrough()
{
    Stepper = new StepThroughDock(this);
    Stepper->follow(session_);
    Stepper->onGoToPixel = [this] { GoToPixel1->trigger(); };
    Stepper->onClosed = [this] {
        if (stepWanted_)
            StepThrough1->trigger();
    };
    addDockWidget(Qt::RightDockWidgetArea, Stepper);
    Stepper->hide();

    StepThrough1 = MainMenu1->AddItem(View1, "StepThrough1", QStringLiteral("Step Through"));
    StepThrough1->setCheckable(true);
    StepThrough1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    StepThrough1->setToolTip(QStringLiteral("Walks the last command pixel by pixel, with its state beside the picture"));
    StepThrough1->OnClick = [this](TObject *) { setStepThrough(StepThrough1->isChecked()); };

    escapeStops_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escapeStops_->setEnabled(false);
    connect(escapeStops_, &QShortcut::activated, this, [this] { Stepper->pause(); });
    Stepper->onPlaying = [this](bool playing) { escapeStops_->setEnabled(playing && !busy_); };

    connect(&session_, &DocumentSession::steppingChanged, this, [this] { steppingChanged(); });
    connect(&session_, &DocumentSession::stepMoved, this,
            [this](std::int64_t from, std::int64_t to) { stepMoved(from, to); });
    // Every change to the document lets the trace go; while Step Through
    // stays on, it starts again on the step now last, once the window is idle.
    connect(&session_, &DocumentSession::historyChanged, this, [this] {
        if (!stepWanted_ || session_.stepping() || stepRestart_)
            return;
        stepRestart_ = true;
        QTimer::singleShot(0, this, [this] { startStepping(); });
    });
}

void TForm1::setStepThrough(bool on)
{
    StepThrough1->setChecked(on);
    stepWanted_ = on;
    if (!on) {
        Stepper->pause();
        Stepper->hide();
        session_.stopStepping();
        return;
    }
    Stepper->show();
    Stepper->raise();
    startStepping();
}

void TForm1::startStepping()
{
    if (!stepWanted_ || session_.stepping()) {
        stepRestart_ = false;
        return;
    }
    if (busy_) { // a command is still finishing: once it has
        QTimer::singleShot(50, this, [this] { startStepping(); });
        return;
    }
    stepRestart_ = false;
    std::unique_ptr<Trace> trace;
    try {
        setBusy(true);
        const auto idle = qScopeGuard([this] { setBusy(false); });
        const Document &shown = document();
        if (!runInBackground([&](Progress &progress) { trace = traceLastStep(shown, &progress); }, true)) {
            Stepper->showMessage(QStringLiteral("Step Through was cancelled before its first step; choose it again "
                                                "to step through the last command."));
            return;
        }
    } catch (const NothingToStep &why) {
        Stepper->showMessage(QString::fromStdString(why.what()));
        return;
    } catch (const NotEnoughMemory &why) {
        Stepper->showMessage(QString::fromStdString(why.what()) + QStringLiteral(" Nothing else has changed."));
        return;
    } catch (const std::bad_alloc &) {
        Stepper->showMessage(QStringLiteral("There is not enough memory to step through the last command; nothing "
                                            "else has changed."));
        return;
    }
    if (!stepWanted_) // turned off meanwhile
        return;
    Stepper->showMessage(QString());
    session_.startStepping(std::move(trace));
}

// The phase whose look the view shows after `at` steps: the first before
// any step is done.
int TForm1::shownPhase(std::int64_t at) const
{
    const Trace *trace = session_.trace();
    if (!trace || trace->steps() == 0)
        return -1;
    return at == 0 ? 0 : trace->phaseOf(at - 1);
}

void TForm1::steppingChanged()
{
    const Trace *trace = session_.trace();
    stepLabels_ = {};
    stepFinals_ = {};
    Image_Org->setReadArea(std::nullopt);
    Image_Cur->setReadArea(std::nullopt);
    if (!trace) {
        // The right view comes back with rightChanged, which follows.
        Image_Cur->setCellText(nullptr);
        Image_Cur->setMarkedPixel(std::nullopt);
        if (Inspector->isVisible())
            Inspector->pin(Inspector->pinned());
        if (stepWanted_ && session_.previewed())
            Stepper->showMessage(QStringLiteral("The threshold's preview holds the right view: Step Through walks "
                                                "the next command run."));
        return;
    }
    const std::span<const Step> steps = document().steps();
    stepNoise_ = !steps.empty() && steps.back().command->id == CommandId::AddNoise;
    const TraceState end = trace->state(trace->steps());
    if (end.label) {
        stepLabels_ = end.label->provisionalTable;
        stepFinals_ = end.label->resolution;
        // Labels as numbers once a cell has room for them: provisional ones
        // while the first pass and the resolution run, final ones as coloured.
        Image_Cur->setCellText([this](QPoint p) -> QString {
            const Trace *t = session_.trace();
            if (!t || p.x() >= t->resultWidth() || p.y() >= t->resultHeight())
                return {};
            const auto i = static_cast<std::size_t>(std::int64_t{p.y()} * t->resultWidth() + p.x());
            const std::int64_t at = session_.stepPosition();
            if (i >= stepLabels_.size() || (shownPhase(at) == 0 && static_cast<std::int64_t>(i) >= at))
                return {};
            const std::int32_t label = stepLabels_[i];
            if (shownPhase(at) == 2 && static_cast<std::int64_t>(i) < writtenBy(*t, at)
                && static_cast<std::size_t>(label) < stepFinals_.size())
                return QString::number(stepFinals_[static_cast<std::size_t>(label)]);
            return QString::number(label);
        });
    } else {
        Image_Cur->setCellText(nullptr);
    }
    paintStepRows(0, session_.stepFrame().height() - 1);
    stepMoved(0, 0);
}

void TForm1::stepMoved(std::int64_t from, std::int64_t to)
{
    const Trace *trace = session_.trace();
    if (!trace)
        return;
    const PixelRows &frame = session_.stepFrame();
    const int width = std::max(1, trace->resultWidth());
    if (from != to) {
        if (shownPhase(from) != shownPhase(to)) {
            paintStepRows(0, frame.height() - 1);
        } else if (stepNoise_) {
            // The draws between the two positions; a long way, or to or
            // from the end (where nothing is pale), every row.
            const std::int64_t low = std::min(from, to), high = std::max(from, to);
            if (high - low > frame.height() || high == trace->steps()) {
                paintStepRows(0, frame.height() - 1);
            } else {
                for (std::int64_t k = low; k < high; ++k)
                    if (const std::optional<TracePoint> p = trace->pixelAt(k))
                        paintStepRows(p->y, p->y);
            }
        } else {
            // Only a phase that writes, or labels, changes what is painted.
            const int phase = shownPhase(to);
            const TracePhase &shown = trace->phases()[static_cast<std::size_t>(phase)];
            const bool changes = shown.writes || (!stepLabels_.empty() && phase == 0);
            if (changes) {
                const std::int64_t first = trace->firstOf(phase);
                const std::int64_t a = std::clamp<std::int64_t>(std::min(from, to) - first, 0, shown.steps);
                const std::int64_t b = std::clamp<std::int64_t>(std::max(from, to) - first, 0, shown.steps);
                if (b > a)
                    paintStepRows(static_cast<int>(a / width), static_cast<int>((b - 1) / width));
            }
        }
    }
    const std::optional<QPoint> cursor = session_.stepCursor();
    Image_Cur->setMarkedPixel(cursor);
    if (cursor)
        Views()->reveal(*Image_Cur, *cursor);
    // The window read, where a view shows the picture read.
    const TraceState state = trace->state(session_.stepPosition());
    std::optional<QRect> area;
    if (state.area)
        area = QRect(state.area->x, state.area->y, state.area->width, state.area->height);
    const bool readShown = document().lastRead().present() && document().lastRead().sharesWith(document().loaded());
    Image_Org->setReadArea(readShown ? area : std::nullopt);
    const bool sameSize = document().lastRead().width() == trace->resultWidth()
                          && document().lastRead().height() == trace->resultHeight();
    Image_Cur->setReadArea(sameSize ? area : std::nullopt);
}

void TForm1::paintStepRows(int first, int last)
{
    const Trace *trace = session_.trace();
    if (!trace)
        return;
    const PixelRows &frame = session_.stepFrame();
    TBitmap &bitmap = *Image_Cur->Picture()->Bitmap();
    if (bitmap.Width() != frame.width() || bitmap.Height() != frame.height())
        bitmap.SetSize(frame.width(), frame.height());
    first = std::max(first, 0);
    last = std::min(last, frame.height() - 1);
    const std::int64_t at = session_.stepPosition();
    const int phase = shownPhase(at);
    const int width = trace->resultWidth(), height = trace->resultHeight();
    const std::int64_t written = writtenBy(*trace, at);
    const bool labels = !stepLabels_.empty();
    const auto done = std::make_unique<bool[]>(static_cast<std::size_t>(width));
    for (int y = first; y <= last; ++y) {
        std::uint8_t *row = bitmap.ScanLine(y);
        copyOpaque(frame[y], row, static_cast<std::size_t>(frame.width()));
        if (y >= height)
            continue;
        if (!labels) {
            // Nothing is pale once every step is done. Before that noise's
            // picture as copied stays pale too: what stands out is where the
            // draws so far landed.
            if (at == trace->steps())
                continue;
            trace->writtenInRow(y, at, std::span<bool>(done.get(), static_cast<std::size_t>(width)));
            for (int x = 0; x < width; ++x)
                if (!done[static_cast<std::size_t>(x)])
                    dim(row + 4 * static_cast<std::ptrdiff_t>(x));
            continue;
        }
        const std::int64_t start = std::int64_t{y} * width;
        for (int x = 0; x < width; ++x) {
            const std::int64_t i = start + x;
            std::uint8_t *pixel = row + 4 * static_cast<std::ptrdiff_t>(x);
            const std::int32_t label = stepLabels_[static_cast<std::size_t>(i)];
            if (phase == 0) { // the first pass: labels handed out up to the cursor
                if (i < at)
                    paintLabel(pixel, label);
                else
                    dim(pixel);
            } else if (i >= written) { // resolved, not yet coloured
                paintLabel(pixel, label);
                if (phase == 2)
                    dim(pixel);
            }
        }
    }
    bitmap.Changed();
}
