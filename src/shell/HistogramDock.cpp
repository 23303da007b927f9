#include "shell/HistogramDock.h"

#include "platform/TBitmap.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pixtarel {

QString groupedCount(std::uint64_t count)
{
    QString digits = QString::number(count);
    for (auto at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

QString binReadout(const QString &title, int value, const ChannelHistograms &counts)
{
    const auto v = static_cast<std::size_t>(value);
    // The mean in tenths, rounded half up; whole when the sum divides by 3.
    const std::uint64_t sum = counts.channelSum(value);
    const std::uint64_t tenths = (20 * sum + 3) / 6;
    QString mean = groupedCount(tenths / 10);
    if (sum % 3 != 0)
        mean += QLatin1Char('.') + QString::number(tenths % 10);
    return QStringLiteral("%1, value %2: R %3  G %4  B %5  mean %6")
        .arg(title)
        .arg(value)
        .arg(groupedCount(counts.red[v]), groupedCount(counts.green[v]), groupedCount(counts.blue[v]), mean);
}

namespace {

constexpr int kBins = 256;

// The counts of a view's bitmap, nullopt for a bitmap without pixels.
std::optional<ChannelHistograms> countsOf(const TBitmap &bitmap)
{
    if (bitmap.Empty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return std::nullopt;
    ChannelCounter counter;
    for (int y = 0; y < bitmap.Height(); ++y)
        counter.addRow(bitmap.ScanLine(y), bitmap.Width());
    return counter.totals();
}

const QColor kRedCurve(215, 35, 35);
const QColor kGreenCurve(20, 150, 40);
const QColor kBlueCurve(35, 75, 225);

} // namespace

// ---------------------------------------------------------------------------

HistogramPlot::HistogramPlot(const QString &title, QWidget *parent) : QWidget(parent), title_(title)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

const QColor &HistogramPlot::markerColour()
{
    static const QColor orange(255, 130, 0);
    return orange;
}

void HistogramPlot::setCounts(std::optional<ChannelHistograms> counts)
{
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

QRectF HistogramPlot::chartArea() const
{
    const QFontMetricsF fm(font());
    const qreal line = fm.height();
    const qreal pad = line / 2;
    const qreal left = pad + fm.horizontalAdvance(maxLabel()) + pad / 2;
    const qreal top = line + pad;
    // Room for half of the last value's label beyond the chart.
    const qreal right = width() - pad - fm.horizontalAdvance(QStringLiteral("255")) / 2;
    const qreal bottom = height() - line - pad / 2;
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

double HistogramPlot::centreOf(int value) const
{
    const QRectF chart = chartArea();
    return chart.left() + (value + 0.5) * chart.width() / kBins;
}

std::optional<int> HistogramPlot::valueAt(QPointF point) const
{
    const QRectF chart = chartArea();
    if (point.x() < chart.left() || point.x() >= chart.right())
        return std::nullopt;
    const int value = static_cast<int>(std::floor((point.x() - chart.left()) * kBins / chart.width()));
    return std::clamp(value, 0, kBins - 1);
}

QSize HistogramPlot::minimumSizeHint() const
{
    // Room for a logical pixel per bin, the largest possible count as the
    // scale's label, and a chart at least four lines tall.
    const QFontMetrics fm(font());
    const int line = fm.height();
    return {line + fm.horizontalAdvance(QStringLiteral("000 000 000")) + kBins, 6 * line};
}

QSize HistogramPlot::sizeHint() const
{
    const QSize least = minimumSizeHint();
    return {least.width() + 64, least.height() * 2};
}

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

    painter.setPen(text);
    const QRectF titleRow(pad, 0, width() - 2 * pad, line);
    painter.drawText(titleRow, Qt::AlignLeft | Qt::AlignVCenter, title_);
    // The legend, right-aligned in the title row: each name in its curve's colour.
    const std::array<std::pair<QString, QColor>, 4> legend = {{{QStringLiteral("R"), kRedCurve},
                                                               {QStringLiteral("G"), kGreenCurve},
                                                               {QStringLiteral("B"), kBlueCurve},
                                                               {QStringLiteral("mean"), text}}};
    qreal legendRight = titleRow.right();
    for (auto entry = legend.rbegin(); entry != legend.rend(); ++entry) {
        const qreal advance = fm.horizontalAdvance(entry->first);
        painter.setPen(entry->second);
        painter.drawText(QRectF(legendRight - advance, 0, advance, line), Qt::AlignLeft | Qt::AlignVCenter,
                         entry->first);
        legendRight -= advance + pad;
    }
    painter.setPen(text);
    // The scale: the largest count at the top, 0 at the bottom, and a few
    // values along the bottom.
    const QRectF gutter(0, chart.top() - line / 2, chart.left() - pad / 2, chart.height() + line);
    painter.drawText(gutter, Qt::AlignRight | Qt::AlignTop, maxLabel());
    painter.drawText(gutter, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    for (int value : {0, 64, 128, 192, 255}) {
        const QRectF under(centreOf(value) - 2 * line, chart.bottom(), 4 * line, line);
        painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, QString::number(value));
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(chart);

    if (!counts_) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(chart, Qt::AlignCenter, QStringLiteral("No picture"));
    } else {
        if (hovered_) {
            QColor band = palette().color(QPalette::Highlight);
            band.setAlpha(70);
            painter.fillRect(QRectF(chart.left() + *hovered_ * binWidth, chart.top(), std::max<qreal>(binWidth, 1),
                                    chart.height()),
                             band);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        const double scale = chart.height() / static_cast<double>(std::max<std::uint64_t>(largest_, 1));
        const std::array<const BinCounts *, 3> channels = {&counts_->red, &counts_->green, &counts_->blue};
        const std::array<QColor, 3> colours = {kRedCurve, kGreenCurve, kBlueCurve};
        const auto curve = [&](auto height) {
            QPolygonF points(kBins);
            for (int v = 0; v < kBins; ++v)
                points[v] = QPointF(chart.left() + (v + 0.5) * binWidth, chart.bottom() - height(v));
            return points;
        };
        for (std::size_t c = 0; c < channels.size(); ++c) {
            painter.setPen(QPen(colours[c], 1.25));
            painter.drawPolyline(curve([&](int v) { return (*channels[c])[v] * scale; }));
        }
        painter.setPen(QPen(text, 2));
        painter.drawPolyline(curve([&](int v) { return counts_->mean(v) * scale; }));

        if (cumulative_) {
            // Every channel counts every pixel once, so all share one total.
            std::uint64_t total = 0;
            for (std::uint64_t n : counts_->red)
                total += n;
            const double share = chart.height() / static_cast<double>(std::max<std::uint64_t>(total, 1));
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
            painter.drawPolyline(curve([&](int v) {
                sum += counts_->channelSum(v);
                return static_cast<double>(sum) * share / 3;
            }));
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    if (marker_) {
        // Solid and unblended, so that it stands out from the curves.
        const qreal x = centreOf(*marker_);
        painter.setPen(QPen(markerColour(), 2));
        painter.drawLine(QPointF(x, chart.top()), QPointF(x, chart.bottom()));
        const QString label = QString::number(*marker_);
        const qreal labelWidth = fm.horizontalAdvance(label);
        const qreal labelLeft = x + pad / 2 + labelWidth <= chart.right() ? x + pad / 2 : x - pad / 2 - labelWidth;
        painter.drawText(QRectF(labelLeft, chart.top(), labelWidth, line), Qt::AlignLeft | Qt::AlignTop, label);
    }
}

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
    hover(std::nullopt);
    QWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------

namespace {

const QString kReadoutHint = QStringLiteral("Point at a plot to read the counts of a value.");

} // namespace

HistogramDock::HistogramDock(QWidget *parent)
    : QDockWidget(QStringLiteral("Histogram"), parent),
      left_(new HistogramPlot(QStringLiteral("As loaded"))),
      right_(new HistogramPlot(QStringLiteral("Result"))),
      cumulative_(new QCheckBox(QStringLiteral("Cumulative"))),
      readout_(new QLabel(kReadoutHint)),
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
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long counts wrap; two lines are kept so that the plots do not jump.
    readout_->setWordWrap(true);
    readout_->setMinimumHeight(2 * readout_->fontMetrics().lineSpacing());
    readout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(cumulative_);
    plots_->addWidget(left_);
    plots_->addWidget(right_);
    layout->addLayout(plots_, 1);
    layout->addWidget(readout_);
    setWidget(content);

    connect(cumulative_, &QCheckBox::toggled, this, [this](bool on) {
        left_->setCumulative(on);
        right_->setCumulative(on);
    });
    for (HistogramPlot *plot : {left_, right_})
        connect(plot, &HistogramPlot::hovered, this, [this, plot](int value) { showReadout(*plot, value); });
    connect(this, &QDockWidget::dockLocationChanged, this, &HistogramDock::followArea);
}

void HistogramDock::showViews(const TBitmap &left, const TBitmap &right)
{
    left_->setCounts(countsOf(left));
    showRight(right);
}

void HistogramDock::showLeft(const TBitmap &left)
{
    left_->setCounts(countsOf(left));
    if (readoutPlot_)
        showReadout(*readoutPlot_, readoutValue_);
}

void HistogramDock::showRight(const TBitmap &right)
{
    right_->setCounts(countsOf(right));
    if (readoutPlot_)
        showReadout(*readoutPlot_, readoutValue_);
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

void HistogramDock::showReadout(const HistogramPlot &plot, int value)
{
    // Leaving one plot for the other may be told after entering the other.
    if (value < 0 && readoutPlot_ != &plot)
        return;
    readoutPlot_ = value < 0 ? nullptr : &plot;
    readoutValue_ = value;
    if (value < 0)
        readout_->setText(kReadoutHint);
    else if (!plot.counts())
        readout_->setText(plot.title() + QStringLiteral(": no picture"));
    else
        readout_->setText(binReadout(plot.title(), value, *plot.counts()));
}

void HistogramDock::followArea(Qt::DockWidgetArea area)
{
    // Side by side below the views, one above the other beside them.
    plots_->setDirection(area == Qt::BottomDockWidgetArea ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace pixtarel
