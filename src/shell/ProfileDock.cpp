#include "shell/ProfileDock.h"

#include "shell/PlotStyle.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace pixtarel {

ProfilePlot::ProfilePlot(const QString &title, QWidget *parent) : QWidget(parent), title_(title)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ProfilePlot::setProfile(LineProfile profile, std::optional<int> marked)
{
    profile_ = std::move(profile);
    marked_ = marked;
    update();
}

QRectF ProfilePlot::chartArea() const
{
    const QFontMetricsF fm(font());
    const qreal line = fm.height();
    const qreal pad = line / 2;
    const qreal left = pad + fm.horizontalAdvance(QStringLiteral("255")) + pad / 2;
    const qreal right = width() - pad - fm.horizontalAdvance(QStringLiteral("00000")) / 2;
    const qreal top = line + pad;
    const qreal bottom = height() - line - pad / 2;
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

double ProfilePlot::centreOf(int i) const
{
    const QRectF chart = chartArea();
    const double n = static_cast<double>(std::max<std::size_t>(profile_.size(), 1));
    return chart.left() + (i + 0.5) * chart.width() / n;
}

std::optional<int> ProfilePlot::positionAt(QPointF point) const
{
    const QRectF chart = chartArea();
    if (profile_.size() == 0 || point.x() < chart.left() || point.x() >= chart.right())
        return std::nullopt;
    const int n = static_cast<int>(profile_.size());
    return std::clamp(static_cast<int>(std::floor((point.x() - chart.left()) * n / chart.width())), 0, n - 1);
}

QSize ProfilePlot::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.height() + fm.horizontalAdvance(QStringLiteral("255 00000")) + 128, 6 * fm.height()};
}

QSize ProfilePlot::sizeHint() const
{
    const QSize least = minimumSizeHint();
    return {least.width() + 192, least.height() * 2};
}

namespace {

// The curve of one channel: a point per position.
template <class Value>
QPolygonF curve(const QRectF &chart, std::size_t count, Value value)
{
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(count));
    const double step = chart.width() / static_cast<double>(count);
    for (std::size_t i = 0; i < count; ++i)
        points << QPointF(chart.left() + (static_cast<double>(i) + 0.5) * step,
                          chart.bottom() - value(i) / 255.0 * chart.height());
    return points;
}

// A line denser than the chart's device pixels, as each device column's span
// from least to greatest value of every curve, later curves over earlier
// ones, written straight into a layer the size of the chart: rasterising a
// line per column cost several milliseconds for a long row of noise, where
// these spans cost the chart's pixels. The layer is transparent elsewhere.
QImage denseLayer(const LineProfile &profile, const QRectF &chart, qreal ratio, const std::array<QColor, 4> &colours)
{
    const int left = static_cast<int>(std::floor(chart.left() * ratio));
    const int top = static_cast<int>(std::floor(chart.top() * ratio));
    QImage layer(static_cast<int>(std::ceil(chart.right() * ratio)) - left,
                 static_cast<int>(std::ceil(chart.bottom() * ratio)) - top, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    layer.setDevicePixelRatio(ratio);
    layer.setOffset(QPoint(left, top));
    const auto rowOf = [&](int value, int full) {
        const double y = (chart.bottom() - value * chart.height() / full) * ratio - top;
        return std::clamp(static_cast<int>(y), 0, layer.height() - 1);
    };
    std::array<int, 256> channelRow{};
    for (int v = 0; v < 256; ++v)
        channelRow[static_cast<std::size_t>(v)] = rowOf(v, 255);
    std::array<int, 766> sumRow{};
    for (int s = 0; s < 766; ++s)
        sumRow[static_cast<std::size_t>(s)] = rowOf(s, 765);
    std::array<QRgb, 4> rgb{};
    for (std::size_t k = 0; k < 4; ++k)
        rgb[k] = colours[k].rgba() | 0xFF000000u; // opaque, so already premultiplied

    QRgb *bits = reinterpret_cast<QRgb *>(layer.bits());
    const qsizetype stride = layer.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    const auto span = [&](int x, int high, int low, QRgb colour) {
        for (int y = high; y <= low; ++y)
            bits[y * stride + x] = colour;
    };
    const std::vector<ProfileColumn> columns = profileColumns(profile, layer.width());
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
        const ProfileColumn &c = columns[static_cast<std::size_t>(x)];
        span(x, channelRow[c.red[1]], channelRow[c.red[0]], rgb[0]);
        span(x, channelRow[c.green[1]], channelRow[c.green[0]], rgb[1]);
        span(x, channelRow[c.blue[1]], channelRow[c.blue[0]], rgb[2]);
        span(x, sumRow[static_cast<std::size_t>(c.sum[1])], sumRow[static_cast<std::size_t>(c.sum[0])], rgb[3]);
    }
    return layer;
}

} // namespace

void ProfilePlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    const QFontMetricsF fm(font());
    const qreal line = fm.height();
    const qreal pad = line / 2;
    const QRectF chart = chartArea();

    plot::drawTitleRow(painter, QRectF(pad, 0, width() - 2 * pad, line), title_, fm, text);
    for (int value : {0, 64, 128, 192, 255}) {
        const qreal y = chart.bottom() - value / 255.0 * chart.height();
        painter.drawText(QRectF(0, y - line / 2, chart.left() - pad / 2, line), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value));
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(chart);
    const std::size_t count = profile_.size();
    if (count == 0) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(chart, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Pin a pixel to see its row or column"));
        return;
    }
    painter.setPen(text);
    const int last = static_cast<int>(count) - 1;
    for (int i : {0, last / 4, last / 2, 3 * last / 4, last})
        plot::drawBottomLabel(painter, chart, centreOf(i), line, QString::number(i));

    if (hovered_) {
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(70);
        const qreal width = chart.width() / static_cast<double>(count);
        painter.fillRect(QRectF(centreOf(*hovered_) - width / 2, chart.top(), std::max<qreal>(width, 1), chart.height()),
                         band);
    }
    // One-pixel pens: a profile turns sharply at nearly every pixel, and
    // stroking hundreds of such turns with a wider pen costs up to a second,
    // where a one-pixel line costs microseconds.
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (static_cast<double>(count) > 2.0 * std::ceil(chart.width() * ratio)) {
        const QImage layer = denseLayer(profile_, chart, ratio,
                                        {plot::redCurve(), plot::greenCurve(), plot::blueCurve(), text});
        painter.drawImage(QPointF(layer.offset()) / ratio, layer);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        const std::array<std::pair<const std::vector<std::uint8_t> *, QColor>, 3> channels = {
            {{&profile_.red, plot::redCurve()}, {&profile_.green, plot::greenCurve()}, {&profile_.blue, plot::blueCurve()}}};
        for (const auto &[values, colour] : channels) {
            painter.setPen(QPen(colour, 0));
            painter.drawPolyline(curve(chart, count, [values = values](std::size_t i) { return double((*values)[i]); }));
        }
        painter.setPen(QPen(text, 0));
        painter.drawPolyline(curve(chart, count, [this](std::size_t i) { return profile_.mean(i); }));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (marked_ && *marked_ >= 0 && *marked_ <= last) {
        const qreal x = centreOf(*marked_);
        painter.setPen(QPen(QColor(255, 130, 0), 2));
        painter.drawLine(QPointF(x, chart.top()), QPointF(x, chart.bottom()));
    }
}

void ProfilePlot::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<int> position = positionAt(event->position());
    if (position != hovered_) {
        hovered_ = position;
        update();
        emit hovered(position.value_or(-1));
    }
    QWidget::mouseMoveEvent(event);
}

void ProfilePlot::leaveEvent(QEvent *event)
{
    if (hovered_) {
        hovered_.reset();
        update();
        emit hovered(-1);
    }
    QWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------

namespace {

const QString kProfileHint = QStringLiteral("Point at a plot to read the values there.");

} // namespace

ProfileDock::ProfileDock(QWidget *parent)
    : QDockWidget(QStringLiteral("Line Profile"), parent), line_(new QComboBox),
      left_(new ProfilePlot(QStringLiteral("As loaded"))), right_(new ProfilePlot(QStringLiteral("Right view"))),
      readout_(new QLabel(kProfileHint))
{
    setObjectName(QStringLiteral("ProfileDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    line_->setObjectName(QStringLiteral("ProfileLine"));
    line_->addItems({QStringLiteral("Row through the pinned pixel"), QStringLiteral("Column through the pinned pixel")});
    left_->setObjectName(QStringLiteral("ProfileAsLoaded"));
    right_->setObjectName(QStringLiteral("ProfileRightView"));
    readout_->setObjectName(QStringLiteral("ProfileReadout"));
    readout_->setTextFormat(Qt::PlainText);
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setWordWrap(true);
    readout_->setMinimumHeight(2 * readout_->fontMetrics().lineSpacing());
    readout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(line_);
    auto *plots = new QHBoxLayout;
    plots->addWidget(left_);
    plots->addWidget(right_);
    layout->addLayout(plots, 1);
    layout->addWidget(readout_);
    setWidget(content);

    connect(line_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    for (ProfilePlot *plot : {left_, right_})
        connect(plot, &ProfilePlot::hovered, this, [this, plot](int position) { showReadout(*plot, position); });
    connect(this, &QDockWidget::dockLocationChanged, this, [plots](Qt::DockWidgetArea area) {
        plots->setDirection(area == Qt::BottomDockWidgetArea ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    });
}

void ProfileDock::showTables(const PixelRows &left, const PixelRows &right, std::function<QPoint(QPoint)> rightOf)
{
    leftTable_ = left.share();
    rightTable_ = right.share();
    rightOf_ = std::move(rightOf);
    refresh();
}

void ProfileDock::follow(std::optional<QPoint> pixel)
{
    pixel_ = pixel;
    refresh();
}

bool ProfileDock::showsRows() const
{
    return line_->currentIndex() == 0;
}

QString ProfileDock::readout() const
{
    return readout_->text();
}

void ProfileDock::refresh()
{
    if (!pixel_) {
        left_->setProfile({}, std::nullopt);
        right_->setProfile({}, std::nullopt);
        readout_->setText(kProfileHint);
        return;
    }
    const QPoint p = *pixel_;
    const QPoint q = rightOf_ ? rightOf_(p) : p;
    if (showsRows()) {
        left_->setProfile(rowProfile(leftTable_, p.y()), p.x());
        right_->setProfile(rowProfile(rightTable_, q.y()), q.x());
    } else {
        left_->setProfile(columnProfile(leftTable_, p.x()), p.y());
        right_->setProfile(columnProfile(rightTable_, q.x()), q.y());
    }
}

void ProfileDock::showReadout(const ProfilePlot &plot, int position)
{
    const LineProfile &profile = plot.profile();
    if (position < 0 || static_cast<std::size_t>(position) >= profile.size() || !pixel_) {
        readout_->setText(kProfileHint);
        return;
    }
    const auto i = static_cast<std::size_t>(position);
    const QPoint through = &plot == right_ && rightOf_ ? rightOf_(*pixel_) : *pixel_;
    const QString where = showsRows() ? QStringLiteral("row %1, x %2").arg(through.y()).arg(position)
                                      : QStringLiteral("column %1, y %2").arg(through.x()).arg(position);
    readout_->setText(QStringLiteral("%1, %2: R %3  G %4  B %5  mean %6")
                          .arg(plot.title(), where)
                          .arg(profile.red[i])
                          .arg(profile.green[i])
                          .arg(profile.blue[i])
                          .arg(QString::number(profile.mean(i), 'f', 1)));
}

} // namespace pixtarel
