/*
 * Walks a recorded computation forwards and backwards, by hand or by timed play, and describes its
 * state after the steps done so far. The position is the session's, not the dock's: buttons, keys,
 * slider and timer all end in its stepTo, and its stepMoved signal leads through moved() to
 * showState(), which rebuilds the display from the trace. A change of trace comes in by
 * steppingChanged and traceChanged(), which pauses play and resets the slider's range. follow()
 * has to connect a session first; without one the commands return early. sliding_ separates the
 * dock's own slider changes from the user's.
 */
#include "shell/StepThroughDock.h"

#include "shell/DockBody.h"
#include "shell/HistogramDock.h"
#include "shell/KernelGrid.h"
#include "shell/PlotStyle.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pixtarel {

// Equalization's tables for one channel, one above the other: the counts
// made so far, the cumulative counts and the map's entries made so far, the
// cursor's value (or the entry just made) marked in each.
class EqualizePlot : public QWidget {
public:
    explicit EqualizePlot(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("StepEqualizePlot"));
        setMinimumSize(260, 210);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Keeps a copy of the state, because painting happens later from the event loop, when the
    // caller's TraceState is already gone. This overload also hides QWidget::show() for the class,
    // so the dock shows and hides the plot with setVisible.
    void show(const EqualizeTraceState &state, int channel, std::int64_t pixels)
    {
        state_ = state;
        channel_ = channel;
        pixels_ = pixels;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        const QFontMetrics fm(font());
        const int bands = 3;
        const int band = height() / bands;
        const QColor ink = palette().color(QPalette::Text);
        const QColor curve = channel_ == 0 ? plot::redCurve() : channel_ == 1 ? plot::greenCurve() : plot::blueCurve();
        const auto &counts = state_.counts[static_cast<std::size_t>(channel_)];
        const auto &cumulative = state_.cumulative[static_cast<std::size_t>(channel_)];
        const auto &map = state_.map[static_cast<std::size_t>(channel_)];
        // An entry being made in a table takes precedence over the pixel's value in this channel;
        // if both are negative, no marker is drawn.
        const int marked = state_.entry >= 0 ? state_.entry : state_.value[static_cast<std::size_t>(channel_)];
        // At least 1, so that dividing by it is defined before the first pixel is counted, when
        // the counts are all zero.
        const std::uint32_t largest = std::max<std::uint32_t>(1, *std::max_element(counts.begin(), counts.end()));
        const QString titles[] = {QStringLiteral("Counts (%1 pixels counted)").arg(groupedCount(
                                      static_cast<std::uint64_t>(state_.counted))),
                                  QStringLiteral("Cumulative counts (%1 of 256)").arg(state_.cumulativeDone),
                                  QStringLiteral("Mapping table, value → output (%1 of 256)").arg(state_.mapDone)};
        // The three charts have different full heights: the counts are scaled to their own
        // largest, the cumulative counts to the number of pixels, the map to 255. The bars of the
        // first chart therefore shrink against each other as one value pulls ahead.
        for (int b = 0; b < bands; ++b) {
            const QRectF chart(4, b * band + fm.height() + 2, width() - 8, band - fm.height() - 6);
            painter.setPen(ink);
            painter.drawText(QPointF(4, b * band + fm.ascent()), titles[b]);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(chart);
            // The half step puts a bar in the middle of its value's slot: on a chart 512 wide,
            // value 0 is drawn at 1 and value 255 at 511 from the left edge.
            const auto xOf = [&](int v) { return chart.left() + (v + 0.5) * chart.width() / 256.0; };
            const auto yOf = [&](double share) { return chart.bottom() - share * chart.height(); };
            painter.setPen(QPen(curve, 1));
            for (int v = 0; v < 256; ++v) {
                double share = 0;
                bool made = true;
                if (b == 0) {
                    share = static_cast<double>(counts[static_cast<std::size_t>(v)]) / largest;
                } else if (b == 1) {
                    // Entries from cumulativeDone on are not computed yet at this step, so they
                    // are left out instead of being drawn from whatever the table holds.
                    made = v < state_.cumulativeDone;
                    share = pixels_ > 0 ? cumulative[static_cast<std::size_t>(v)] / static_cast<double>(pixels_) : 0;
                } else {
                    made = v < state_.mapDone;
                    share = map[static_cast<std::size_t>(v)] / 255.0;
                }
                // A share of 0 draws nothing, since a line of no length could still leave a dot on
                // the baseline.
                if (made && share > 0)
                    painter.drawLine(QPointF(xOf(v), chart.bottom()), QPointF(xOf(v), yOf(share)));
            }
            if (marked >= 0) {
                painter.setPen(QPen(HistogramPlot::markerColour(), 1, Qt::DashLine));
                painter.drawLine(QPointF(xOf(marked), chart.top()), QPointF(xOf(marked), chart.bottom()));
            }
        }
    }

private:
    EqualizeTraceState state_;
    int channel_ = 0;
    std::int64_t pixels_ = 0;
};

namespace {

// About 33 moves a second at most. The speed changes how many steps a tick makes, not how often it
// fires: at 10,000,000 pixels a second a full tick asks for about 300,000 steps.
constexpr int kTickMs = 30;
constexpr int kListed = 40; // pairs and merges listed, the latest

QString rgbText(const std::array<int, 3> &v)
{
    return QStringLiteral("R %1, G %2, B %3").arg(v[0]).arg(v[1]).arg(v[2]);
}

QString placeText(const TracePoint &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x).arg(p.y);
}

// The tip doubles as the accessible name, since the button has an icon and no text. Auto-repeat is
// on by default here, so that holding a button keeps stepping; the constructor turns it off where
// that makes no sense.
QToolButton *control(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRepeat(true);
    return button;
}

} // namespace

StepThroughDock::StepThroughDock(QWidget *parent) : QDockWidget(QStringLiteral("Step Through"), parent)
{
    setObjectName(QStringLiteral("StepThroughDock"));
    setFocusPolicy(Qt::StrongFocus); // a click in the dock, and the keys walk
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);

    // Placed outside controls_, so a message can be read while the controls are hidden for want of
    // a trace.
    message_ = new QLabel(body);
    message_->setObjectName(QStringLiteral("StepMessage"));
    message_->setWordWrap(true);
    message_->hide();
    layout->addWidget(message_);

    // Everything that needs a trace is a child of this widget, so traceChanged() hides or shows it
    // all with one call.
    controls_ = new QWidget(body);
    auto *controlsLayout = new QVBoxLayout(controls_);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(controls_);
    title_->setObjectName(QStringLiteral("StepTitle"));
    title_->setWordWrap(true);
    controlsLayout->addWidget(title_);

    auto *buttons = new QHBoxLayout;
    start_ = control(controls_, "StepStart", QStyle::SP_MediaSkipBackward, QStringLiteral("Back to the start (Home)"));
    rowBack_ = control(controls_, "StepRowBack", QStyle::SP_ArrowUp, QStringLiteral("One row back (Up)"));
    back_ = control(controls_, "StepBack", QStyle::SP_ArrowBack, QStringLiteral("One pixel back (Left)"));
    play_ = control(controls_, "StepPlay", QStyle::SP_MediaPlay, QStringLiteral("Play or pause (Space); Escape stops"));
    forward_ = control(controls_, "StepForward", QStyle::SP_ArrowForward, QStringLiteral("One pixel forward (Right)"));
    rowForward_ = control(controls_, "StepRowForward", QStyle::SP_ArrowDown, QStringLiteral("One row forward (Down)"));
    end_ = control(controls_, "StepEnd", QStyle::SP_MediaSkipForward, QStringLiteral("To the end (End)"));
    // Held down, play would flip between playing and paused, and start and end have nothing
    // further to do after the first click.
    for (QToolButton *button : {start_, play_, end_})
        button->setAutoRepeat(false);
    for (QToolButton *button : {start_, rowBack_, back_, play_, forward_, rowForward_, end_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    controlsLayout->addLayout(buttons);

    slider_ = new QSlider(Qt::Horizontal, controls_);
    slider_->setObjectName(QStringLiteral("StepSlider"));
    slider_->setAccessibleName(QStringLiteral("Steps done"));
    controlsLayout->addWidget(slider_);
    position_ = new QLabel(controls_);
    position_->setObjectName(QStringLiteral("StepPosition"));
    position_->setWordWrap(true);
    position_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    controlsLayout->addWidget(position_);

    auto *speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(QStringLiteral("Speed"), controls_));
    speed_ = new QSpinBox(controls_);
    speed_->setObjectName(QStringLiteral("StepSpeed"));
    // setSpeed() goes through this box too, so its values are also held to this range.
    speed_->setRange(1, 10'000'000);
    speed_->setValue(20);
    speed_->setAccessibleName(QStringLiteral("Speed"));
    speedRow->addWidget(speed_);
    unit_ = new QComboBox(controls_);
    unit_->setObjectName(QStringLiteral("StepSpeedUnit"));
    // The order matters: tick() and setSpeed() take index 1 to mean rows and index 0 to mean
    // pixels.
    unit_->addItems({QStringLiteral("pixels a second"), QStringLiteral("rows a second")});
    speedRow->addWidget(unit_);
    speedRow->addStretch(1);
    controlsLayout->addLayout(speedRow);

    auto *jumpRow = new QHBoxLayout;
    toPin_ = new QPushButton(QStringLiteral("To the Pinned Pixel"), controls_);
    toPin_->setObjectName(QStringLiteral("StepToPin"));
    toPin_->setToolTip(QStringLiteral("Steps to where the pixel pinned in the inspector is computed; "
                                      "Go to Pixel (Ctrl+G) pins one by its place"));
    auto *goTo = new QPushButton(QStringLiteral("Go to Pixel…"), controls_);
    goTo->setObjectName(QStringLiteral("StepGoToPixel"));
    jumpRow->addWidget(toPin_);
    jumpRow->addWidget(goTo);
    jumpRow->addStretch(1);
    controlsLayout->addLayout(jumpRow);

    channel_ = new QComboBox(controls_);
    channel_->setObjectName(QStringLiteral("StepChannel"));
    // The index chosen is used directly as the channel's index into the counts, maps and carries,
    // and the plot takes its curve colour from it. The order has to stay red, green, blue.
    channel_->addItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    channel_->setToolTip(QStringLiteral("The channel whose carry or tables are drawn"));
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel(QStringLiteral("Channel"), controls_));
    channelRow->addWidget(channel_);
    channelRow->addStretch(1);
    controlsLayout->addLayout(channelRow);

    state_ = new QLabel(controls_);
    state_->setObjectName(QStringLiteral("StepState"));
    state_->setWordWrap(true);
    // Rich text, because the carry tables and the bold marks are written as HTML. stateText()
    // turns it back into plain text and has to know the tags used.
    state_->setTextFormat(Qt::RichText);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    controlsLayout->addWidget(state_);
    grid_ = new KernelGrid(controls_);
    grid_->setObjectName(QStringLiteral("StepGrid"));
    controlsLayout->addWidget(grid_);
    plot_ = new EqualizePlot(controls_);
    controlsLayout->addWidget(plot_);
    // Labeling's pairs and merges: a caption over a short fixed-width list.
    const auto addList = [&](QLabel *&caption, QListWidget *&list, const QString &name) {
        // caption and list are references to the dock's own members, so each call creates the
        // widgets and stores them for showState() and showLabels() to fill.
        caption = new QLabel(controls_);
        caption->setObjectName(name + QStringLiteral("Caption"));
        controlsLayout->addWidget(caption);
        list = new QListWidget(controls_);
        list->setObjectName(name);
        list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        list->setMaximumHeight(120);
        controlsLayout->addWidget(list);
    };
    addList(pairsCaption_, pairs_, QStringLiteral("StepPairs"));
    addList(mergesCaption_, merges_, QStringLiteral("StepMerges"));
    layout->addWidget(controls_);
    layout->addStretch(1);
    // The cast is unchecked: it relies on scrolledBody() returning a QScrollArea.
    auto *scroll = static_cast<QScrollArea *>(scrolledBody(body));
    holdFirstLines(scroll, position_);
    setWidget(scroll);
    // Room for the widest grid, or 280 if that is larger, plus 40 for what surrounds it, so that a
    // grid appearing during a walk does not need a wider dock.
    setMinimumWidth(std::max(grid_->widestWidth(), 280) + 40);

    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });

    connect(start_, &QToolButton::clicked, this, [this] { toStart(); });
    connect(rowBack_, &QToolButton::clicked, this, [this] { rowBy(-1); });
    connect(back_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(play_, &QToolButton::clicked, this, [this] { playing() ? pause() : play(); });
    connect(forward_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(rowForward_, &QToolButton::clicked, this, [this] { rowBy(1); });
    connect(end_, &QToolButton::clicked, this, [this] { toEnd(); });
    // The pin is kept in other coordinates than the right view's, so it is converted before the
    // trace is asked which step computes it.
    connect(toPin_, &QPushButton::clicked, this, [this] {
        if (session_ && session_->pinned())
            toPixel(session_->rightPixelOf(*session_->pinned()));
    });
    connect(goTo, &QPushButton::clicked, this, [this] {
        if (onGoToPixel)
            onGoToPixel();
    });
    // Reacts to the user's moves alone. When the dock sets the range or value itself, sliding_ is
    // true and this returns, otherwise showing a position would change it.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (sliding_ || !session_ || !session_->trace())
            return;
        const std::int64_t steps = session_->trace()->steps();
        // A slider place can stand for several steps in a very long trace. With 2^31 steps over a
        // maximum of 2^30 the scale is 2, so place 5 goes to step 10; up to 2^30 steps it is 1.
        // The lower bound of 1 avoids dividing by zero for an empty trace.
        const double scale = static_cast<double>(steps) / std::max(1, slider_->maximum());
        session_->stepTo(static_cast<std::int64_t>(std::llround(value * scale)));
    });
    // Another channel changes what is drawn, not the position, so the state is shown again without
    // a step.
    connect(channel_, &QComboBox::currentIndexChanged, this, [this] { showState(); });

    // With no session yet this hides the controls and disables them, so the dock starts in the
    // same condition as after a trace ends.
    traceChanged();
}

// The session is kept as a plain pointer and not owned, so it has to outlive its use here. Call
// this once for a dock: connections made to an earlier session are not undone. The last call picks
// up a trace that already exists, for which no signal would come.
void StepThroughDock::follow(DocumentSession &session)
{
    session_ = &session;
    connect(&session, &DocumentSession::steppingChanged, this, [this] { traceChanged(); });
    connect(&session, &DocumentSession::stepMoved, this, [this] { moved(); });
    // A pixel pinned elsewhere (a click, Go to Pixel) is stepped to; the
    // cursor's own pin is not.
    connect(&session, &DocumentSession::pinChanged, this, [this](std::optional<QPoint> pixel) {
        if (!pixel || !session_->stepping())
            return;
        const std::optional<QPoint> cursor = session_->stepCursor();
        // The cursor is converted to the pin's coordinates before comparing. Without this test, a
        // pin set by the cursor's own move would start another step to the same pixel.
        if (cursor && session_->tablePixelOf(*cursor) == pixel)
            return;
        toPixel(session_->rightPixelOf(*pixel));
    });
    traceChanged();
}

// The keys, while the focus is in the dock and the widget there (the speed,
// the slider) does not take them itself.
void StepThroughDock::keyPressEvent(QKeyEvent *event)
{
    // Each key handled falls through to accept(), which keeps it from the parent widgets; the
    // others go to QDockWidget and return before that.
    switch (event->key()) {
    case Qt::Key_Right: stepBy(1); break;
    case Qt::Key_Left: stepBy(-1); break;
    case Qt::Key_Down: rowBy(1); break;
    case Qt::Key_Up: rowBy(-1); break;
    case Qt::Key_Home: toStart(); break;
    case Qt::Key_End: toEnd(); break;
    case Qt::Key_Space: playing() ? pause() : play(); break;
    default: QDockWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// Play is stopped before onClosed runs, so a handler there finds the timer idle and no tick
// follows it.
void StepThroughDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    pause();
    if (onClosed)
        onClosed();
}

// The timer is the one record of whether play is on; there is no separate flag that could disagree
// with it.
bool StepThroughDock::playing() const
{
    return timer_->isActive();
}

void StepThroughDock::setSpeed(int perSecond, bool rows)
{
    speed_->setValue(perSecond);
    unit_->setCurrentIndex(rows ? 1 : 0);
}

// Steps taken as one row: the result's width, which for a walk with one step per pixel keeps the
// cursor in its column. It is at least 1, so moves by rows and the slider's page still advance
// when there is no trace or no width.
std::int64_t StepThroughDock::rowSteps() const
{
    const Trace *trace = session_ ? session_->trace() : nullptr;
    return trace ? std::max(1, trace->resultWidth()) : 1;
}

// The sum is not limited here: one row back from step 3 at a width of 100 asks for -97, so stepTo
// has to accept positions outside the trace. Play is not paused, because tick() moves through this
// method as well.
void StepThroughDock::stepBy(std::int64_t steps)
{
    if (session_ && session_->trace())
        session_->stepTo(session_->stepPosition() + steps);
}

// With a width of 100, rowBy(-1) from step 250 goes to step 150.
void StepThroughDock::rowBy(int rows)
{
    stepBy(rows * rowSteps());
}

// Pauses first, or the next tick would carry on from the start at once.
void StepThroughDock::toStart()
{
    pause();
    if (session_)
        session_->stepTo(0);
}

void StepThroughDock::toEnd()
{
    pause();
    if (session_ && session_->trace())
        session_->stepTo(session_->trace()->steps());
}

// Does nothing for a pixel that no step computes. Play goes on from the new position if it was
// running.
void StepThroughDock::toPixel(QPoint rightPixel)
{
    const Trace *trace = session_ ? session_->trace() : nullptr;
    if (!trace)
        return;
    // stepOf gives the step's index from 0, while a position counts the steps done. The pixel of
    // step 0 is therefore visible as computed at position 1.
    if (const std::optional<std::int64_t> step = trace->stepOf(rightPixel.x(), rightPixel.y()))
        session_->stepTo(*step + 1);
}

void StepThroughDock::play()
{
    if (!session_ || !session_->trace() || playing())
        return;
    if (session_->stepPosition() >= session_->trace()->steps())
        session_->stepTo(0); // played again from the start
    // The fraction left from an earlier play and the time spent paused must not count, so both are
    // reset before the timer starts.
    owed_ = 0;
    sinceTick_.start();
    timer_->start();
    play_->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    if (onPlaying)
        onPlaying(true);
}

// May be called at any time: when not playing it returns at once, so onPlaying(false) is reported
// once for each play.
void StepThroughDock::pause()
{
    if (!playing())
        return;
    timer_->stop();
    play_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    if (onPlaying)
        onPlaying(false);
}

// One move per tick, however fast the play: the window paints and answers
// between ticks, and a tick late makes a longer move, not a backlog.
void StepThroughDock::tick()
{
    // The trace can have ended since the last tick; the timer must stop then, as there is nothing
    // left to move.
    if (!session_ || !session_->trace()) {
        pause();
        return;
    }
    // The time really passed, not the nominal interval, sets the length of the move. It is capped
    // at a quarter of a second: after a stall of 2 seconds, 20 pixels a second gives 5 steps and
    // not 40.
    const double seconds = std::min(0.25, sinceTick_.restart() / 1000.0);
    const double perSecond = speed_->value() * (unit_->currentIndex() == 1 ? static_cast<double>(rowSteps()) : 1.0);
    // The fraction of a step is carried to the next tick, or slow speeds would never move. At 20
    // pixels a second a 30 ms tick earns 0.6: the first tick makes no step, the second reaches
    // 1.2, makes one and keeps 0.2.
    owed_ += perSecond * seconds;
    const auto steps = static_cast<std::int64_t>(owed_);
    owed_ -= static_cast<double>(steps);
    if (steps > 0)
        stepBy(steps);
    // Tested after the move, so play stops in the tick that reaches the end.
    if (session_->stepPosition() >= session_->trace()->steps())
        pause();
}

void StepThroughDock::showMessage(const QString &message)
{
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

// isVisible() is also false while the dock itself is hidden, so a message set then reads as empty
// until the dock shows.
QString StepThroughDock::message() const
{
    return message_->isVisible() ? message_->text() : QString();
}

// The ways back need a step done, the ways forward a step left, and a trace of no steps disables
// them all. any is tested first in each condition, which is what makes reading trace and session_
// after it valid.
void StepThroughDock::enableControls()
{
    const Trace *trace = session_ ? session_->trace() : nullptr;
    const std::int64_t at = session_ ? session_->stepPosition() : 0;
    const bool any = trace && trace->steps() > 0;
    for (QWidget *w : {static_cast<QWidget *>(start_), static_cast<QWidget *>(rowBack_), static_cast<QWidget *>(back_)})
        w->setEnabled(any && at > 0);
    for (QWidget *w : {static_cast<QWidget *>(forward_), static_cast<QWidget *>(rowForward_), static_cast<QWidget *>(end_)})
        w->setEnabled(any && at < trace->steps());
    play_->setEnabled(any);
    slider_->setEnabled(any);
    toPin_->setEnabled(any && session_->pinned().has_value());
}

void StepThroughDock::traceChanged()
{
    // Stops play before anything else, so that the timer does not carry an old play into the new
    // trace.
    pause();
    const Trace *trace = session_ ? session_->trace() : nullptr;
    controls_->setVisible(trace != nullptr);
    if (trace) {
        showMessage(QString());
        const std::span<const Step> steps = session_->document().steps();
        title_->setText(steps.empty() ? QString()
                                      : QStringLiteral("Stepping through %1: %2 steps.")
                                            .arg(steps.back().story())
                                            .arg(groupedCount(static_cast<std::uint64_t>(trace->steps()))));
        // setRange may pull the current value into the new range and so emit valueChanged; without
        // the guard that would be taken for a move by the user and step the session.
        sliding_ = true;
        // QSlider works in int while a trace counts its steps in 64 bits. Up to this many steps,
        // one slider place is one step; beyond it, places are scaled.
        constexpr std::int64_t kLargest = 1 << 30;
        slider_->setRange(0, static_cast<int>(std::min(trace->steps(), kLargest)));
        slider_->setSingleStep(1);
        // A page is one row, converted to slider places. At a width of 1000 that is 1000 in a
        // short trace; with 4,000,000,000 steps on 2^30 places it becomes 268. It is kept from 1
        // to the largest place.
        slider_->setPageStep(static_cast<int>(std::min<std::int64_t>(
            std::max<std::int64_t>(1, slider_->maximum() * rowSteps() / std::max<std::int64_t>(1, trace->steps())),
            kLargest)));
        sliding_ = false;
    }
    // The range has to be set by now, since moved() computes the slider's place from its maximum.
    // Without a trace this still disables the controls.
    moved();
}

void StepThroughDock::moved()
{
    const Trace *trace = session_ ? session_->trace() : nullptr;
    enableControls();
    if (!trace)
        return;
    const std::int64_t at = session_->stepPosition();
    // The place is rounded down, so handing it back would lose steps: at step 3 of 2^31 the slider
    // stands at 1, which the handler would read as step 2.
    sliding_ = true;
    slider_->setValue(static_cast<int>(static_cast<double>(at) * slider_->maximum() / std::max<std::int64_t>(1, trace->steps())));
    sliding_ = false;
    showState();
}

// Rebuilds the whole display from the trace's state at the position, so stepping back needs no
// undoing and nothing depends on the step shown before. The general lines are set first; the parts
// for the kind of operation then replace them or put their own line ahead.
void StepThroughDock::showState()
{
    const Trace *trace = session_ ? session_->trace() : nullptr;
    if (!trace)
        return;
    const std::int64_t at = session_->stepPosition();
    const TraceState s = trace->state(at);
    const auto &phases = trace->phases();
    QString where;
    // At position 0 no step has a pixel or value to report, so the text looks ahead: pixelAt(0) is
    // the place of the first step, and state(1), the state after it, tells whether that lies in
    // the margin. Both are asked for only when there is a step.
    if (at == 0) {
        const std::optional<TracePoint> first = trace->steps() > 0 ? trace->pixelAt(0) : std::nullopt;
        where = QStringLiteral("At the start: nothing computed yet.");
        if (!phases.empty())
            where += QStringLiteral(" Next: %1").arg(QString::fromStdString(phases.front().name).toLower());
        if (first)
            where += QStringLiteral(", at %1").arg(placeText(*first));
        if (first && trace->state(1).part == "margin")
            where += QStringLiteral(", in the margin");
        if (!phases.empty())
            where += QLatin1Char('.');
    } else {
        // Phases and steps within them are counted from 0 and shown from 1: phase 1 with inPhase 0
        // reads as phase 2, step 1.
        const TracePhase &phase = phases[static_cast<std::size_t>(s.phase)];
        where = QStringLiteral("Step %1 of %2. %3 (phase %4 of %5): %6 of %7")
                    .arg(groupedCount(static_cast<std::uint64_t>(at)),
                         groupedCount(static_cast<std::uint64_t>(trace->steps())),
                         QString::fromStdString(phase.name))
                    .arg(s.phase + 1)
                    .arg(phases.size())
                    .arg(groupedCount(static_cast<std::uint64_t>(s.inPhase + 1)),
                         groupedCount(static_cast<std::uint64_t>(phase.steps)));
        if (s.pixel)
            where += QStringLiteral(", pixel %1").arg(placeText(*s.pixel));
        if (s.part == "margin")
            where += QStringLiteral(", in the margin");
        where += QLatin1Char('.');
        if (at == trace->steps())
            where += QStringLiteral(" Done: the right view is the result.");
    }
    position_->setText(where);

    QStringList lines;
    if (s.value && s.pixel)
        lines << QStringLiteral("Wrote %1 at %2.").arg(rgbText(*s.value), placeText(*s.pixel));
    if (s.part == "margin")
        lines << QStringLiteral("The margin: the first rows and columns, before the place of the first source "
                                "pixel; no source pixel reaches them, so they stay black.");
    if (s.area && s.value)
        lines << QStringLiteral("Read %1 × %2 from (%3, %4).")
                     .arg(s.area->width)
                     .arg(s.area->height)
                     .arg(s.area->x)
                     .arg(s.area->y);
    // Has to come before the calls below: showIgs(), showLabels() and showDraws() overwrite this
    // text, and the equalization line is joined to it.
    state_->setText(lines.join(QStringLiteral("<br>")));
    grid_->setGrids(s.grids);
    grid_->setVisible(!s.grids.empty());
    plot_->setVisible(s.equalize.has_value());
    // The captions are switched with their lists, as all four belong to labeling alone.
    for (QWidget *w : {static_cast<QWidget *>(pairsCaption_), static_cast<QWidget *>(pairs_),
                       static_cast<QWidget *>(mergesCaption_), static_cast<QWidget *>(merges_)})
        w->setVisible(s.label.has_value());
    // The channel matters only to the carry tables and the equalization plot; for other operations
    // the choice would change nothing on screen.
    channel_->setEnabled(s.igs.has_value() || s.equalize.has_value());
    if (s.igs)
        showIgs(s);
    if (const auto &e = s.equalize) {
        // Widened to 64 bits before multiplying, since the pixel count of a large picture can
        // exceed an int.
        plot_->show(*e, channel_->currentIndex(), std::int64_t{trace->resultWidth()} * trace->resultHeight());
        const int c = channel_->currentIndex();
        QString text;
        // A negative value or entry means the step has none. Counting is told by phase 0. An entry
        // belongs to the map once mapDone has passed it, else to the cumulative counts: entry 10
        // with mapDone 11 is a map entry, with mapDone 0 a cumulative one. What remains is a pixel
        // sent through the finished table.
        if (s.phase == 0 && e->value[0] >= 0)
            text = QStringLiteral("Counted %1: %2 pixels so far; the count of %3 is now %4.")
                       .arg(rgbText(e->value), groupedCount(static_cast<std::uint64_t>(e->counted)))
                       .arg(e->value[static_cast<std::size_t>(c)])
                       .arg(e->counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(e->value[static_cast<std::size_t>(c)])]);
        else if (e->entry >= 0 && e->mapDone > e->entry)
            text = QStringLiteral("Map entry %1: %1 → %2.").arg(e->entry).arg(e->map[static_cast<std::size_t>(c)][static_cast<std::size_t>(e->entry)]);
        else if (e->entry >= 0)
            text = QStringLiteral("Cumulative count of %1: %2.")
                       .arg(e->entry)
                       .arg(static_cast<double>(e->cumulative[static_cast<std::size_t>(c)][static_cast<std::size_t>(e->entry)]), 0, 'f', 0);
        else if (e->value[0] >= 0)
            text = QStringLiteral("Mapped %1 through the table.").arg(rgbText(e->value));
        // The step's own line goes first, and the general lines about writing and reading follow
        // it.
        if (!text.isEmpty())
            state_->setText(state_->text().isEmpty() ? text : text + QStringLiteral("<br>") + state_->text());
    }
    if (s.label)
        showLabels(s);
    if (s.draw)
        showDraws(s);
}

// The carry along the row up to the cursor, for the channel chosen: what
// each pixel received, its value, the sum and the output; a reset at 240 or
// more marked.
void StepThroughDock::showIgs(const TraceState &s)
{
    const Trace &trace = *session_->trace();
    // Picks the channel for the lower table; the upper one lists all three.
    const auto c = static_cast<std::size_t>(channel_->currentIndex());
    const IgsTraceState &now = *s.igs;
    QString html = QStringLiteral("<table cellspacing=0 cellpadding=2><tr><th></th><th>R</th><th>G</th><th>B</th></tr>");
    const auto row = [&](const QString &name, const std::array<int, 3> &v) {
        html += QStringLiteral("<tr><td>%1</td><td align=right>%2</td><td align=right>%3</td><td align=right>%4</td></tr>")
                    .arg(name)
                    .arg(v[0])
                    .arg(v[1])
                    .arg(v[2]);
    };
    row(QStringLiteral("carry in"), now.carryIn);
    row(QStringLiteral("value"), now.value);
    row(QStringLiteral("sum"), now.sum);
    row(QStringLiteral("output"), now.output);
    html += QStringLiteral("</table>");
    QStringList resets;
    for (std::size_t i = 0; i < 3; ++i)
        if (now.reset[i])
            resets << QString::fromLatin1(channelName(kExplainedChannels[i])).toLower();
    if (!resets.isEmpty())
        html += QStringLiteral("<b>Reset</b> in %1: the value is 240 or more, so the sum is the value and the carry "
                               "is dropped.<br>")
                    .arg(resets.join(QStringLiteral(", ")));
    // The last few pixels of the row, the cursor's last.
    html += QStringLiteral("Along the row, %1:<table cellspacing=0 cellpadding=2><tr><th>x</th><th>carry</th>"
                           "<th>value</th><th>sum</th><th>output</th></tr>")
                .arg(QString::fromLatin1(channelName(kExplainedChannels[c])).toLower());
    const int x = s.pixel ? s.pixel->x : 0;
    // At most eight rows, and none from before the start of the picture row, as one step is one
    // pixel here: x = 3 at step 1004 starts at step 1001 and lists four, x = 100 lists eight.
    const std::int64_t first = s.done - std::min(x, 7);
    for (std::int64_t k = first; k <= s.done; ++k) {
        // The cursor's state is already at hand; the earlier ones are asked from the trace again
        // for each display.
        const TraceState earlier = k == s.done ? s : trace.state(k);
        if (!earlier.igs || !earlier.pixel)
            continue;
        const IgsTraceState &g = *earlier.igs;
        const bool cursor = k == s.done;
        html += QStringLiteral("<tr%1><td>%2</td><td align=right>%3</td><td align=right>%4</td><td align=right>%5%6</td>"
                               "<td align=right>%7</td></tr>")
                    .arg(cursor ? QStringLiteral(" style=\"font-weight:bold\"") : QString())
                    .arg(earlier.pixel->x)
                    .arg(g.carryIn[c])
                    .arg(g.value[c])
                    .arg(g.sum[c])
                    .arg(g.reset[c] ? QStringLiteral(" ↺") : QString())
                    .arg(g.output[c]);
    }
    html += QStringLiteral("</table>↺: reset at a value of 240 or more.");
    state_->setText(html);
}

// Describes the three phases of labeling: provisional labels and pairs in phase 0, resolving in
// phase 1, colouring in phase 2. The lines gather as phases pass, while those about a single label
// or pixel belong to the step just done. Both lists are rebuilt at each move and stop at kListed
// items, which bounds the widget work during fast play.
void StepThroughDock::showLabels(const TraceState &s)
{
    const LabelTraceState &l = *s.label;
    const Trace &trace = *session_->trace();
    const int width = std::max(1, trace.resultWidth());
    QStringList lines;
    lines << QStringLiteral("Labels handed out: %1. Pairs found: %2.")
                 .arg(groupedCount(static_cast<std::uint64_t>(l.handedOut)),
                      groupedCount(static_cast<std::uint64_t>(l.pairs.size())));
    if (l.provisional >= 0 && s.pixel)
        lines << QStringLiteral("%1 takes provisional label %2.").arg(placeText(*s.pixel)).arg(l.provisional);
    if (l.newPair && !l.pairs.empty())
        lines << QStringLiteral("<b>New pair</b>: %1 (left) and %2 (above) name one region.")
                     .arg(l.pairs.back().left)
                     .arg(l.pairs.back().upper);
    if (s.phase >= 1)
        lines << QStringLiteral("Resolved %1 of %2 labels; %3 merged into a smaller one.")
                     .arg(groupedCount(static_cast<std::uint64_t>(l.resolved)),
                          groupedCount(static_cast<std::uint64_t>(l.handedOut)),
                          groupedCount(static_cast<std::uint64_t>(l.merged)));
    // In this phase a step resolves one label, so the step's index in the phase is the label
    // itself.
    if (s.phase == 1 && l.finalLabel >= 0)
        lines << QStringLiteral("Label %1 → %2.").arg(s.inPhase).arg(l.finalLabel);
    if (s.phase == 2 && l.finalLabel >= 0 && s.pixel)
        lines << QStringLiteral("%1 coloured as region %2.").arg(placeText(*s.pixel)).arg(l.finalLabel);
    if (s.phase >= 1)
        lines << QStringLiteral("Regions: %1.").arg(groupedCount(static_cast<std::uint64_t>(l.regions)));
    state_->setText(lines.join(QStringLiteral("<br>")));

    pairsCaption_->setText(QStringLiteral("Pairs as found (left, above, at):"));
    pairs_->clear();
    // The comparison comes before the subtraction because the sizes are unsigned and would wrap
    // below zero. Of 100 pairs the last 40 are listed, and they keep their own numbers, 61 to 100.
    const std::size_t firstPair = l.pairs.size() > kListed ? l.pairs.size() - kListed : 0;
    for (std::size_t i = firstPair; i < l.pairs.size(); ++i) {
        const LabelPair &pair = l.pairs[i];
        // at counts pixels row by row, so the remainder is x and the quotient y: at a width of
        // 100, 250 is (50, 2). The field widths line up the columns in the fixed-width font; the
        // negative one aligns to the left.
        pairs_->addItem(QStringLiteral("%1  %2 = %3  at (%4, %5)")
                            .arg(i + 1, 6)
                            .arg(pair.left, 6)
                            .arg(pair.upper, -6)
                            .arg(pair.at % width)
                            .arg(pair.at / width));
    }
    // The newest pair is made current and brought into view, since clearing the list lost both the
    // selection and the scroll position.
    if (pairs_->count() > 0) {
        pairs_->setCurrentRow(pairs_->count() - 1);
        pairs_->scrollToBottom();
    }
    mergesCaption_->setText(QStringLiteral("Merge table (provisional → final):"));
    merges_->clear();
    // Signed here, so a plain max works: with 45 labels resolved, 5 to 44 are listed. Labels not
    // resolved yet have no final label to show and are left out.
    const std::int32_t firstMerge = std::max(0, l.resolved - kListed);
    for (std::int32_t label = firstMerge; label < l.resolved; ++label) {
        const std::int32_t to = l.resolution[static_cast<std::size_t>(label)];
        merges_->addItem(QStringLiteral("%1 → %2%3").arg(label, 6).arg(to).arg(to != label ? QStringLiteral("  merged")
                                                                                             : QString()));
    }
    if (merges_->count() > 0)
        merges_->scrollToBottom();
}

// Replaces the general text with the current draw and up to eight before it, newest first.
void StepThroughDock::showDraws(const TraceState &s)
{
    const Trace &trace = *session_->trace();
    QStringList lines;
    const NoiseDraw &d = *s.draw;
    lines << QStringLiteral("Draw %1 of %2: %3 made %4.")
                 .arg(groupedCount(static_cast<std::uint64_t>(d.index + 1)),
                      groupedCount(static_cast<std::uint64_t>(trace.steps())), placeText(d.place),
                      d.white ? QStringLiteral("white") : QStringLiteral("black"));
    lines << QStringLiteral("The draws before it:");
    // Stops at 1, because at position 0 nothing is drawn. Step 5 lists the states 4 to 1, step 20
    // those from 19 to 12.
    for (std::int64_t k = s.done - 1; k >= std::max<std::int64_t>(1, s.done - 8); --k) {
        const TraceState earlier = trace.state(k);
        if (earlier.draw)
            lines << QStringLiteral("%1: %2 %3")
                         .arg(earlier.draw->index + 1)
                         .arg(placeText(earlier.draw->place),
                              earlier.draw->white ? QStringLiteral("white") : QStringLiteral("black"));
    }
    state_->setText(lines.join(QStringLiteral("<br>")));
}

// Gives what the dock tells as plain text: the position, the state, the grid and the lists.
QString StepThroughDock::stateText() const
{
    QString text = position_->text() + QLatin1Char('\n');
    QString state = state_->text();
    // Line ends and cell gaps are put in before the remaining tags are removed; the other way
    // round, rows and cells would run together.
    state.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    state.replace(QStringLiteral("</tr>"), QStringLiteral("\n"));
    state.replace(QStringLiteral("</td>"), QStringLiteral(" "));
    state.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text += state;
    if (!grid_->empty())
        text += QLatin1Char('\n') + grid_->text();
    // isVisibleTo asks whether a list would show if the dock did, so the text is complete even
    // while the dock is hidden, unlike message().
    for (QListWidget *list : {pairs_, merges_})
        if (list->isVisibleTo(const_cast<StepThroughDock *>(this)))
            for (int i = 0; i < list->count(); ++i)
                text += QLatin1Char('\n') + list->item(i)->text();
    return text;
}

} // namespace pixtarel
