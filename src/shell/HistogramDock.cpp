/*
 * Draws two 256-bin plots of red, green, blue and mean counts, one for the picture as loaded and
 * one for the right view, with text readouts and statistics below them. The session's signals lead
 * to showCountsOf, which hands a plot its counts or marks it as counting, and then countsShown
 * brings the text up to date. In the other direction, mouse and keys change a plot's hovered
 * value, and its hovered signal makes the dock rewrite the readouts. Painting and pointing both
 * take their geometry from chartArea, so a position and its bin agree.
 */
#include "shell/HistogramDock.h"

#include "shell/DocumentSession.h"
#include "shell/DockBody.h"
#include "shell/PlotStyle.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pixtarel {

// Spaces go in from the right, so the positions still to come are not shifted: 1234567 gets one at
// 4, then at 1, and reads 1 234 567. Stopping at 0 keeps a leading space off 123456.
QString groupedCount(std::uint64_t count)
{
    QString digits = QString::number(count);
    for (auto at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

// The value indexes the bins directly, so it must lie in 0 to 255; showReadout turns the -1 for
// "no value" away before it calls this.
QString binReadout(const QString &title, int value, const ChannelHistograms &counts)
{
    const auto v = static_cast<std::size_t>(value);
    // The mean in tenths, rounded half up; whole when the sum divides by 3.
    const std::uint64_t sum = counts.channelSum(value);
    // Integer form of 10 * sum / 3 + 1/2, rounded down. A sum of 5 gives 103 / 6 = 17, shown as
    // 1.7; a sum of 3 gives 63 / 6 = 10, shown as plain 1 because the decimal is left out below.
    const std::uint64_t tenths = (20 * sum + 3) / 6;
    QString mean = groupedCount(tenths / 10);
    if (sum % 3 != 0)
        mean += QLatin1Char('.') + QString::number(tenths % 10);
    return QStringLiteral("%1, value %2: R %3  G %4  B %5  mean %6")
        .arg(title)
        .arg(value)
        .arg(groupedCount(counts.red[v]), groupedCount(counts.green[v]), groupedCount(counts.blue[v]), mean);
}

// For each channel, the pixels in bins 0 to value and their share of that channel's own total.
// With 30 of 120 pixels at or below the value the channel reads 30 (25.0%).
QString cumulativeReadout(int value, const ChannelHistograms &counts)
{
    QString line = QStringLiteral("at or below %1:").arg(value);
    const std::array<std::pair<const char *, const BinCounts *>, 3> channels = {
        {{"R", &counts.red}, {"G", &counts.green}, {"B", &counts.blue}}};
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const BinCounts &bins = *channels[c].second;
        std::uint64_t below = 0, total = 0;
        for (std::size_t v = 0; v < bins.size(); ++v) {
            total += bins[v];
            if (v <= static_cast<std::size_t>(value))
                below += bins[v];
        }
        // A channel without any pixels reads 0.0 instead of dividing by zero.
        const double percent = total ? 100.0 * static_cast<double>(below) / static_cast<double>(total) : 0.0;
        line += QStringLiteral("%1%2 %3 (%4%)")
                    .arg(c == 0 ? QStringLiteral(" ") : QStringLiteral("  "), QLatin1String(channels[c].first),
                         groupedCount(below), QString::number(percent, 'f', 1));
    }
    return line;
}

// One line per channel. The field widths fit the longest values, such as 255 in three places,
// 255.00 in six and 255.0 in five, so the columns line up when the label uses a fixed-width font.
QString statisticsLines(const ChannelHistograms &counts)
{
    QStringList lines;
    const std::array<std::pair<const char *, const BinCounts *>, 3> channels = {
        {{"R", &counts.red}, {"G", &counts.green}, {"B", &counts.blue}}};
    for (const auto &[name, bins] : channels) {
        const ChannelStatistics s = channelStatistics(*bins);
        lines << QStringLiteral("%1  min %2  max %3  mean %4  sd %5  median %6")
                     .arg(QLatin1String(name))
                     .arg(s.min, 3)
                     .arg(s.max, 3)
                     .arg(s.mean, 6, 'f', 2)
                     .arg(s.deviation, 6, 'f', 2)
                     .arg(QString::number(s.median, 'f', 1), 5);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

constexpr int kBins = 256;

// 1, 2 or 5 times a power of ten, at least `least`.
double roundStep(double least)
{
    // Starting at 1 means the step is never a fraction of a pixel count: a least of 0.25 still
    // gives 1.
    double power = 1;
    while (power * 10 <= least)
        power *= 10;
    // The loop above leaves power * 10 greater than least, so one of the factors fits. For 300 the
    // power is 100 and the answer 500; for 700 only the factor 10 is enough, giving 1000.
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= least)
            return factor * power;
    return 10 * power;
}



} // namespace

// ---------------------------------------------------------------------------

HistogramPlot::HistogramPlot(const QString &title, QWidget *parent) : QWidget(parent), title_(title)
{
    auto *copy = new QAction(QStringLiteral("Copy as Image"), this);
    copy->setObjectName(QStringLiteral("HistogramCopyImage"));
    connect(copy, &QAction::triggered, this, &HistogramPlot::copyImage);
    addAction(copy);
    // With this policy Qt builds the context menu from the widget's actions, so adding the action
    // above is all the menu needs.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Without tracking, move events would come only while a button is held, and pointing would
    // show nothing.
    setMouseTracking(true);
    // The arrow keys reach keyPressEvent only with focus, which this lets the plot take by Tab as
    // well as by click.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    // Qt then no longer clears the background, so paintEvent has to fill the whole rectangle
    // itself before it draws anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

const QColor &HistogramPlot::markerColour()
{
    static const QColor orange(255, 130, 0);
    return orange;
}

void HistogramPlot::setTitle(const QString &title)
{
    title_ = title;
    update();
}

// The flag is set after setCounts because setCounts clears it. The repaint that setCounts asks for
// runs later from the event loop and so finds the flag set.
void HistogramPlot::setCounting()
{
    setCounts(std::nullopt);
    counting_ = true;
}

// The wording for a line of text after the plot's title and a colon; it only makes sense while
// there are no counts.
QString HistogramPlot::absence() const
{
    return counting_ ? QStringLiteral("counting…") : QStringLiteral("no picture");
}

// One maximum is taken over all three channels, so their curves share a scale and can be compared
// by height. Without counts it stays 0, which heightOf and countTicks both allow for.
void HistogramPlot::setCounts(std::optional<ChannelHistograms> counts)
{
    counting_ = false;
    counts_ = std::move(counts);
    largest_ = 0;
    if (counts_)
        for (const BinCounts *channel : {&counts_->blue, &counts_->green, &counts_->red})
            largest_ = std::max(largest_, *std::max_element(channel->begin(), channel->end()));
    update();
}

void HistogramPlot::setCumulative(bool on)
{
    cumulative_ = on;
    update();
}

void HistogramPlot::setScale(Scale scale)
{
    scale_ = scale;
    update();
}

// Maps a count to a share of the chart's height, 0 at the bottom and 1 for the largest bin. With a
// largest count of 999, a count of 9 stands at 0.009 on the linear scale but at ln 10 / ln 1000, a
// third, on the logarithmic one. Using log1p lets a count of 0 map to 0.
double HistogramPlot::heightOf(double count) const
{
    // At least 1, so that a plot without pixels divides by neither 0 nor the logarithm of 1.
    const double top = static_cast<double>(std::max<std::uint64_t>(largest_, 1));
    if (scale_ == Scale::Linear)
        return count / top;
    return std::log1p(count) / std::log1p(top);
}

// Ticks in rising order with the largest count last; paintEvent relies on that order to space the
// labels and to recognise the top one. For a largest count of 1200 the linear step is
// roundStep(300) = 500, giving 0, 500, 1000 and 1200, while the logarithmic scale gives 0, 1, 10,
// 100, 1000 and 1200.
std::vector<std::pair<double, QString>> HistogramPlot::countTicks() const
{
    std::vector<std::pair<double, QString>> ticks{{0.0, QStringLiteral("0")}};
    const double top = static_cast<double>(largest_);
    if (scale_ == Scale::Log) {
        for (double power = 1; power < top; power *= 10)
            ticks.emplace_back(power, groupedCount(static_cast<std::uint64_t>(power)));
    } else if (largest_ > 0) {
        const double step = roundStep(top / 4);
        for (double count = step; count < top; count += step)
            ticks.emplace_back(count, groupedCount(static_cast<std::uint64_t>(count)));
    }
    if (largest_ > 0)
        ticks.emplace_back(top, maxLabel());
    return ticks;
}

void HistogramPlot::copyImage()
{
    QGuiApplication::clipboard()->setImage(grab().toImage());
}

// An empty value removes the marker; any other is brought into 0 to 255, so the line is drawn
// within the chart.
void HistogramPlot::setMarker(std::optional<int> value)
{
    if (value)
        value = std::clamp(*value, 0, kBins - 1);
    marker_ = value;
    update();
}

QString HistogramPlot::maxLabel() const
{
    return groupedCount(largest_);
}

// The one source of the chart's geometry for painting, centreOf and valueAt. The left margin
// follows the width of the largest count's label, so the chart can shift when new counts arrive,
// and the rectangle must be asked for afresh, not kept.
QRectF HistogramPlot::chartArea() const
{
    const QFontMetricsF fm(font());
    const qreal line = fm.height();
    const qreal pad = line / 2;
    const qreal left = pad + fm.horizontalAdvance(maxLabel()) + pad / 2;
    const qreal top = line + pad;
    // Room for half of the last value's label beyond the chart, or for the
    // cumulative curves' percent axis.
    const qreal beyond = cumulative_ ? pad / 2 + fm.horizontalAdvance(QStringLiteral("100%"))
                                     : fm.horizontalAdvance(QStringLiteral("255")) / 2;
    const qreal right = width() - pad - beyond;
    const qreal bottom = height() - line - pad / 2;
    // In a very small widget the margins could meet or cross; one pixel each way keeps the
    // rectangle valid and valueAt's division by the width defined.
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

// The middle of the value's bin, where the curves have their points: in a chart 512 wide, value 3
// lies 3.5 * 2 = 7 to the right of the left edge.
double HistogramPlot::centreOf(int value) const
{
    const QRectF chart = chartArea();
    return chart.left() + (value + 0.5) * chart.width() / kBins;
}

// The inverse of centreOf. In a chart 512 wide, a point 7 from the left edge gives 3.5, rounded
// down to 3. Only the horizontal position counts, so the title row and bottom labels also answer;
// points beside the chart give no value.
std::optional<int> HistogramPlot::valueAt(QPointF point) const
{
    const QRectF chart = chartArea();
    if (point.x() < chart.left() || point.x() >= chart.right())
        return std::nullopt;
    const int value = static_cast<int>(std::floor((point.x() - chart.left()) * kBins / chart.width()));
    // Guards against rounding just inside the right edge, where the division could reach 256.
    return std::clamp(value, 0, kBins - 1);
}

QSize HistogramPlot::minimumSizeHint() const
{
    // Room for a logical pixel per bin, the largest possible count as the
    // scale's label, and a chart at least four lines tall.
    const QFontMetrics fm(font());
    const int line = fm.height();
    return {line + fm.horizontalAdvance(QStringLiteral("000 000 000")) + fm.horizontalAdvance(QStringLiteral("100%"))
                + kBins,
            6 * line};
}

QSize HistogramPlot::sizeHint() const
{
    const QSize least = minimumSizeHint();
    return {least.width() + 64, least.height() * 2};
}

// Paints from back to front: background, axes and frame, the hovered band, the curves, then the
// marker. A change in this order lets the translucent band or the curves cover what should stay
// readable.
void HistogramPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    const QFontMetricsF fm(font());
    const qreal line = fm.height();
    const qreal pad = line / 2;
    const QRectF chart = chartArea();
    const qreal binWidth = chart.width() / kBins;

    plot::drawTitleRow(painter, QRectF(pad, 0, width() - 2 * pad, line), title_, fm, text);
    // The counts along the left edge, from 0 up to the largest at the top,
    // each with a faint line across; those too close to one drawn are left out.
    QColor gridColour = palette().color(QPalette::Mid);
    gridColour.setAlpha(60);
    const auto ticks = countTicks();
    // Starting a full line below the chart gives the 0 at the bottom the room it needs to be
    // drawn.
    qreal lastY = chart.bottom() + line;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const qreal y = chart.bottom() - heightOf(ticks[i].first) * chart.height();
        const bool top = i + 1 == ticks.size();
        // The last tick, the largest count, is drawn in any case; the others must keep a line's
        // height from both the last label drawn and the top. With a largest count of 1200 in a
        // chart 120 high, 1000 lies 20 below the top and is skipped if a line is taller than that.
        if (!top && (lastY - y < line || y - chart.top() < line))
            continue;
        lastY = y;
        painter.setPen(text);
        painter.drawText(QRectF(0, y - line / 2, chart.left() - pad / 2, line), Qt::AlignRight | Qt::AlignVCenter,
                         ticks[i].second);
        painter.setPen(gridColour);
        painter.drawLine(QPointF(chart.left(), y), QPointF(chart.right(), y));
    }
    painter.setPen(text);
    if (cumulative_) {
        // The cumulative curves' axis: the share of the pixels at or below a value.
        for (int percent = 0; percent <= 100; percent += 25) {
            // This axis is linear whichever scale the counts use, as the cumulative curves bypass
            // heightOf.
            const qreal y = chart.bottom() - percent / 100.0 * chart.height();
            painter.drawText(QRectF(chart.right() + pad / 2, y - line / 2, width() - chart.right(), line),
                             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1%").arg(percent));
        }
    }
    for (int value : {0, 64, 128, 192, 255}) {
        plot::drawBottomLabel(painter, chart, centreOf(value), line, QString::number(value));
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(chart);

    if (!counts_) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(chart, Qt::AlignCenter, counting_ ? QStringLiteral("Counting…") : QStringLiteral("No picture"));
    } else {
        if (hovered_) {
            QColor band = palette().color(QPalette::Highlight);
            band.setAlpha(70);
            // The band spans the whole bin, from its left edge, and stays at least one pixel wide
            // when the bins are narrower than that.
            painter.fillRect(QRectF(chart.left() + *hovered_ * binWidth, chart.top(), std::max<qreal>(binWidth, 1),
                                    chart.height()),
                             band);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        const double scale = chart.height();
        const std::array<const BinCounts *, 3> channels = {&counts_->red, &counts_->green, &counts_->blue};
        const std::array<QColor, 3> colours = {plot::redCurve(), plot::greenCurve(), plot::blueCurve()};
        // Turns a function from value to height in pixels into a line through the bin centres. It
        // calls the function once per value in rising order, and the cumulative curves depend on
        // this because they add up as they are called.
        const auto curve = [&](auto height) {
            QPolygonF points(kBins);
            for (int v = 0; v < kBins; ++v)
                points[v] = QPointF(chart.left() + (v + 0.5) * binWidth, chart.bottom() - height(v));
            return points;
        };
        for (std::size_t c = 0; c < channels.size(); ++c) {
            painter.setPen(QPen(colours[c], 1.25));
            painter.drawPolyline(curve([&](int v) { return heightOf(static_cast<double>((*channels[c])[v])) * scale; }));
        }
        painter.setPen(QPen(text, 2));
        // Drawn after the channels and thicker, so the mean stays visible where the curves
        // overlap.
        painter.drawPolyline(curve([&](int v) { return heightOf(counts_->mean(v)) * scale; }));

        if (cumulative_) {
            // Every channel counts every pixel once, so all share one total.
            std::uint64_t total = 0;
            for (std::uint64_t n : counts_->red)
                total += n;
            // Chart height per pixel counted, so a full running sum reaches the 100% line; at
            // least 1 in the divisor covers a table of empty bins.
            const double share = chart.height() / static_cast<double>(std::max<std::uint64_t>(total, 1));
            // The running sum is local to each call, so every channel starts again from 0.
            const auto cumulativeCurve = [&](auto count) {
                std::uint64_t sum = 0;
                return curve([&](int v) {
                    sum += count(v);
                    return static_cast<double>(sum) * share;
                });
            };
            for (std::size_t c = 0; c < channels.size(); ++c) {
                painter.setPen(QPen(colours[c], 1.25, Qt::DashLine));
                painter.drawPolyline(cumulativeCurve([&](int v) { return (*channels[c])[v]; }));
            }
            std::uint64_t sum = 0;
            painter.setPen(QPen(text, 2, Qt::DashLine));
            // channelSum adds the three channels, so the sum ends at three times the total, and
            // dividing by 3 brings the curve's end to the 100% line.
            painter.drawPolyline(curve([&](int v) {
                sum += counts_->channelSum(v);
                return static_cast<double>(sum) * share / 3;
            }));
        }
        // Off again for the marker, whose line would otherwise be blended with what lies under it.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    if (marker_) {
        // Solid and unblended, so that it stands out from the curves.
        const qreal x = centreOf(*marker_);
        painter.setPen(QPen(markerColour(), 2));
        painter.drawLine(QPointF(x, chart.top()), QPointF(x, chart.bottom()));
        const QString label = QString::number(*marker_);
        const qreal labelWidth = fm.horizontalAdvance(label);
        // The label goes to the right of the line, or to the left when it would run past the
        // chart's right edge, as it does for values near 255.
        const qreal labelLeft = x + pad / 2 + labelWidth <= chart.right() ? x + pad / 2 : x - pad / 2 - labelWidth;
        painter.drawText(QRectF(labelLeft, chart.top(), labelWidth, line), Qt::AlignLeft | Qt::AlignTop, label);
    }
}

// The single place where the hovered value changes. Mouse moves within one bin stop at the
// comparison, so they cause no repaint and no signal; listeners are told -1 when there is no
// value.
void HistogramPlot::hover(std::optional<int> value)
{
    if (value == hovered_)
        return;
    hovered_ = value;
    update();
    emit hovered(value.value_or(-1));
}

void HistogramPlot::mouseMoveEvent(QMouseEvent *event)
{
    hover(valueAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void HistogramPlot::leaveEvent(QEvent *event)
{
    // While the plot has focus the value may have been chosen by key, so it outlives the pointer;
    // focusOutEvent clears it later.
    if (!hasFocus())
        hover(std::nullopt);
    QWidget::leaveEvent(event);
}

// Left and Right start at 0 when no value is hovered, then move by 1, or by 16 with Shift. The
// result is clamped at the ends: Shift+Right from 250 gives 266 and so 255. Keys without a meaning
// here go on to the base class.
void HistogramPlot::keyPressEvent(QKeyEvent *event)
{
    const int step = event->modifiers() & Qt::ShiftModifier ? 16 : 1;
    int value = hovered_.value_or(-1);
    switch (event->key()) {
    case Qt::Key_Left: value = hovered_ ? value - step : 0; break;
    case Qt::Key_Right: value = hovered_ ? value + step : 0; break;
    case Qt::Key_Home: value = 0; break;
    case Qt::Key_End: value = 255; break;
    case Qt::Key_Escape: hover(std::nullopt); return;
    default: QWidget::keyPressEvent(event); return;
    }
    hover(std::clamp(value, 0, 255));
}

void HistogramPlot::focusOutEvent(QFocusEvent *event)
{
    hover(std::nullopt);
    QWidget::focusOutEvent(event);
}

// ---------------------------------------------------------------------------

namespace {

const QString kReadoutHint = QStringLiteral("Point at a plot to read the counts of a value.");

} // namespace

// The plots, labels and boxes are created without a parent and get one when they are put into the
// layouts below. The signals are connected last, after showStatistics has filled in the text for
// plots that have no counts yet.
HistogramDock::HistogramDock(QWidget *parent)
    : QDockWidget(QStringLiteral("Histogram"), parent),
      left_(new HistogramPlot(QStringLiteral("As loaded"))),
      right_(new HistogramPlot(QStringLiteral("Result"))),
      cumulative_(new QCheckBox(QStringLiteral("Cumulative"))),
      scale_(new QComboBox),
      readout_(new QLabel(kReadoutHint)),
      cumulativeReadout_(new QLabel),
      statistics_(new QLabel),
      plots_(new QBoxLayout(QBoxLayout::TopToBottom))
{
    setObjectName(QStringLiteral("HistogramDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    left_->setObjectName(QStringLiteral("HistogramAsLoaded"));
    right_->setObjectName(QStringLiteral("HistogramResult"));
    cumulative_->setObjectName(QStringLiteral("HistogramCumulative"));
    cumulative_->setToolTip(QStringLiteral("Overlay each channel's running share of the pixels, "
                                           "the curve equalization makes straight"));
    readout_->setObjectName(QStringLiteral("HistogramReadout"));
    readout_->setTextFormat(Qt::PlainText);
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long counts wrap; two lines are kept so that the plots do not jump.
    readout_->setWordWrap(true);
    readout_->setMinimumHeight(2 * readout_->fontMetrics().lineSpacing());
    readout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cumulativeReadout_->setObjectName(QStringLiteral("HistogramCumulativeReadout"));
    statistics_->setObjectName(QStringLiteral("HistogramStatistics"));
    for (QLabel *label : {cumulativeReadout_, statistics_}) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    cumulativeReadout_->setWordWrap(true);
    cumulativeReadout_->setMinimumHeight(2 * cumulativeReadout_->fontMetrics().lineSpacing());
    // statisticsLines pads its numbers with spaces, which line up only in a font of fixed width.
    statistics_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    scale_->setObjectName(QStringLiteral("HistogramScale"));
    scale_->addItems({QStringLiteral("Linear scale"), QStringLiteral("Logarithmic scale")});
    scale_->setToolTip(QStringLiteral("Logarithmic: counts of very different sizes all show, "
                                      "however tall the tallest bin"));
    auto *copy = new QPushButton(QStringLiteral("Copy as Image"));
    copy->setObjectName(QStringLiteral("HistogramCopy"));
    copy->setToolTip(QStringLiteral("Both plots, as shown, to the clipboard"));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *options = new QHBoxLayout;
    options->addWidget(cumulative_);
    options->addWidget(scale_);
    options->addStretch(1);
    options->addWidget(copy);
    layout->addLayout(options);
    auto *plotArea = new QWidget;
    plotArea->setObjectName(QStringLiteral("HistogramPlots"));
    plots_->setContentsMargins(0, 0, 0, 0);
    // The two plots get a widget of their own so that the copy button can grab both without the
    // options and the text, and so that followArea can turn their layout alone.
    plotArea->setLayout(plots_);
    plots_->addWidget(left_);
    plots_->addWidget(right_);
    layout->addWidget(plotArea, 1);
    layout->addWidget(readout_);
    layout->addWidget(cumulativeReadout_);
    layout->addWidget(statistics_);
    setWidget(scrolledBody(content));
    showStatistics();

    // The index follows the order of addItems above: 0 is linear and 1 logarithmic.
    connect(scale_, &QComboBox::currentIndexChanged, this, [this](int index) {
        for (HistogramPlot *plot : {left_, right_})
            plot->setScale(index == 1 ? HistogramPlot::Scale::Log : HistogramPlot::Scale::Linear);
    });
    connect(copy, &QPushButton::clicked, this,
            [plotArea] { QGuiApplication::clipboard()->setImage(plotArea->grab().toImage()); });

    connect(cumulative_, &QCheckBox::toggled, this, [this](bool on) {
        left_->setCumulative(on);
        right_->setCumulative(on);
    });
    // The plot is captured along with the dock because the signal carries only the value, and the
    // readout needs to know whose counts to read.
    for (HistogramPlot *plot : {left_, right_})
        connect(plot, &HistogramPlot::hovered, this, [this, plot](int value) { showReadout(*plot, value); });
    connect(this, &QDockWidget::dockLocationChanged, this, &HistogramDock::followArea);
}

void HistogramDock::showCounts(std::optional<ChannelHistograms> left, std::optional<ChannelHistograms> right)
{
    left_->setCounts(std::move(left));
    showRightCounts(std::move(right));
}

// These counts are handed in directly, so the remembered session counts no longer describe the
// plot. Forgetting them makes the next showCountsOf compare afresh and replace what is shown here.
void HistogramDock::showLeftCounts(std::optional<ChannelHistograms> left)
{
    left_->setCounts(std::move(left));
    leftShown_.reset();
    countsShown();
}

void HistogramDock::showRightCounts(std::optional<ChannelHistograms> right)
{
    right_->setCounts(std::move(right));
    rightShown_.reset();
    countsShown();
}

// New counts can land while the pointer rests on a plot, without any move event to follow; the
// readout is therefore written again for the plot and value it last showed.
void HistogramDock::countsShown()
{
    showStatistics();
    if (readoutPlot_)
        showReadout(*readoutPlot_, readoutValue_);
}

// The plot ends in one of three states: counts, counting when a non-empty table has none yet, or
// no picture when the table is empty. Comparing pointers is enough to spot new counts, since the
// remembered shared pointer keeps the old ones alive and their address from being used again.
void HistogramDock::showCountsOf(HistogramPlot &plot, const DocumentSession &session, const PixelRows &table)
{
    std::shared_ptr<const ChannelHistograms> &shown = &plot == left_ ? leftShown_ : rightShown_;
    const std::shared_ptr<const ChannelHistograms> counts = session.countsOf(table);
    const bool counting = !counts && !table.empty();
    // A count that landed for the other plot leaves this one unpainted.
    if (counts != shown || counting != plot.counting() || (!counts && plot.counts())) {
        if (counting)
            plot.setCounting();
        else
            plot.setCounts(counts ? std::optional<ChannelHistograms>(*counts) : std::nullopt);
        shown = counts;
    }
    countsShown();
}

// Counting is the one cost that grows with the picture: only while shown,
// each table once (the session keeps the counts with the table), and beside
// the window, which shows them when they land.
void HistogramDock::follow(DocumentSession &session)
{
    // Both slots hold the session by reference, and the dock's own visibility signal calls them
    // too, so the session must exist for as long as the dock can be shown or hidden.
    const auto left = [this, &session] {
        if (isVisible())
            showCountsOf(*left_, session, session.document().loaded());
    };
    const auto right = [this, &session] {
        if (!isVisible())
            return;
        // Over the difference, the plot counts the grey shown, and says so.
        right_->setTitle(session.differenceShown() ? QStringLiteral("Difference shown") : QStringLiteral("Result"));
        showCountsOf(*right_, session, session.shownRight());
    };
    connect(&session, &DocumentSession::loadedChanged, this, left);
    connect(&session, &DocumentSession::rightChanged, this, right);
    // The signal does not tell which table was counted, so both plots look; showCountsOf repaints
    // only the one that changed.
    connect(&session, &DocumentSession::countsMade, this, [left, right] {
        left();
        right();
    });
    // While hidden, the slots above return at once and the plots fall behind, so showing the dock
    // runs both to catch up with the session's present tables.
    connect(this, &QDockWidget::visibilityChanged, this, [left, right, &session](bool visible) {
        session.setCountsWanted(visible);
        if (!visible)
            return;
        left();
        right();
    });
}

void HistogramDock::setThresholdMarker(std::optional<int> value)
{
    left_->setMarker(value);
    right_->setMarker(value);
}

QString HistogramDock::readout() const
{
    return readout_->text();
}

QString HistogramDock::cumulativeText() const
{
    return cumulativeReadout_->text();
}

QString HistogramDock::statisticsText() const
{
    return statistics_->text();
}

// A plot with counts gives its title and three channel lines; one without gives a single line such
// as "Result: no picture".
void HistogramDock::showStatistics()
{
    QStringList text;
    for (const HistogramPlot *plot : {left_, right_})
        text << plot->title() + (plot->counts() ? QStringLiteral("\n") + statisticsLines(*plot->counts())
                                                : QStringLiteral(": ") + plot->absence());
    statistics_->setText(text.join(QLatin1Char('\n')));
}

// Called with -1 when a plot loses its value. If the right plot has already reported 40, a late -1
// from the left one is ignored, because the readout now belongs to the right.
void HistogramDock::showReadout(const HistogramPlot &plot, int value)
{
    // Leaving one plot for the other may be told after entering the other.
    if (value < 0 && readoutPlot_ != &plot)
        return;
    readoutPlot_ = value < 0 ? nullptr : &plot;
    readoutValue_ = value;
    // Cleared first because only the branch with counts fills it; otherwise the hint would stand
    // above an old cumulative line.
    cumulativeReadout_->clear();
    if (value < 0) {
        readout_->setText(kReadoutHint);
    } else if (!plot.counts()) {
        readout_->setText(plot.title() + QStringLiteral(": ") + plot.absence());
    } else {
        readout_->setText(binReadout(plot.title(), value, *plot.counts()));
        cumulativeReadout_->setText(cumulativeReadout(value, *plot.counts()));
    }
    // A screen reader on the plot hears what the readout says.
    HistogramPlot *told = &plot == left_ ? left_ : right_;
    told->setAccessibleDescription(value < 0 ? QString() : readout_->text());
}

void HistogramDock::followArea(Qt::DockWidgetArea area)
{
    // Side by side below the views, one above the other beside them.
    plots_->setDirection(area == Qt::BottomDockWidgetArea ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace pixtarel
