/*
 * Plots red, green, blue and mean values along a row, a column or a dragged line, for two tables
 * side by side, and reads out the values under the pointer. ProfileDock keeps the tables, the
 * pinned pixel, the line and the choice between them, and refresh() turns that state into a
 * profile for each of its two ProfilePlot widgets. A plot paints what it was last given and
 * reports the hovered position, which showReadout() puts into words. Drags reach the dock through
 * an event filter, so watchViews() has to run before a drag can draw a line.
 */
#include "shell/ProfileDock.h"

#include "shell/view/PictureView.h"
#include "shell/DockBody.h"
#include "shell/PlotStyle.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace pixtarel {

ProfilePlot::ProfilePlot(const QString &title, QWidget *parent) : QWidget(parent), title_(title)
{
    // Without tracking, move events come only while a button is held, and hovering would read
    // nothing.
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so paintEvent() has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The distances take effect only when there is one for each sample; with any other number
// paintEvent() labels the axis by position.
void ProfilePlot::setProfile(LineProfile profile, std::optional<int> marked, std::vector<double> distances)
{
    profile_ = std::move(profile);
    marked_ = marked;
    distances_ = std::move(distances);
    update();
}

void ProfilePlot::setHint(const QString &hint)
{
    hint_ = hint;
    update();
}

// Worked out afresh from the font and the widget's size, so painting and hit testing share one
// geometry. The left margin holds the value labels, and the right one leaves room for half of a
// five-digit label past the chart's edge.
QRectF ProfilePlot::chartArea() const
{
    const QFontMetricsF fm(font());
    const qreal line = fm.height();
    const qreal pad = line / 2;
    const qreal left = pad + fm.horizontalAdvance(QStringLiteral("255")) + pad / 2;
    const qreal right = width() - pad - fm.horizontalAdvance(QStringLiteral("00000")) / 2;
    const qreal top = line + pad;
    const qreal bottom = height() - line - pad / 2;
    // In a tiny widget the margins can exceed the space; a chart at least one pixel wide keeps the
    // divisions by its width valid.
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

// Each sample owns an equal slot and is drawn in its middle. With the chart's left at 40, a width
// of 200 and 4 samples, a slot is 50 wide and position 1 lies at 40 + 1.5 * 50 = 115. An empty
// profile counts as one sample, which avoids dividing by zero.
double ProfilePlot::centreOf(int i) const
{
    const QRectF chart = chartArea();
    const double n = static_cast<double>(std::max<std::size_t>(profile_.size(), 1));
    return chart.left() + (i + 0.5) * chart.width() / n;
}

// The inverse of centreOf(): with the same chart, x = 115 gives 75 * 4 / 200 = 1.5, rounded down
// to position 1. Height is not tested, so pointing above or below the chart still counts. The
// right edge is excluded.
std::optional<int> ProfilePlot::positionAt(QPointF point) const
{
    const QRectF chart = chartArea();
    if (profile_.size() == 0 || point.x() < chart.left() || point.x() >= chart.right())
        return std::nullopt;
    const int n = static_cast<int>(profile_.size());
    // The clamp keeps a rounding error at the chart's edge from naming a sample past the last.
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
    // paintEvent() returns early for an empty profile, so count is at least 1 here.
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
    // The layer is measured in device pixels, rounded outwards so that it covers the chart. At a
    // ratio of 1.5, a chart from x 40.3 to 240.3 spans 60.45 to 360.45, giving a left of 60 and a
    // width of 301.
    const int left = static_cast<int>(std::floor(chart.left() * ratio));
    const int top = static_cast<int>(std::floor(chart.top() * ratio));
    QImage layer(static_cast<int>(std::ceil(chart.right() * ratio)) - left,
                 static_cast<int>(std::ceil(chart.bottom() * ratio)) - top, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the spans below cover only part of it.
    layer.fill(Qt::transparent);
    // With the ratio set, one layer pixel lands on one device pixel instead of being scaled up.
    layer.setDevicePixelRatio(ratio);
    // The offset carries the layer's place back to paintEvent(), which divides it by the ratio to
    // get widget coordinates.
    layer.setOffset(QPoint(left, top));
    // Turns a value into a layer row, counted from the top. For a chart from y 20 to 120 at ratio
    // 1, the full value gives row 0, while 0 gives row 100, one past the end, which the clamp
    // brings back to 99.
    const auto rowOf = [&](int value, int full) {
        const double y = (chart.bottom() - value * chart.height() / full) * ratio - top;
        return std::clamp(static_cast<int>(y), 0, layer.height() - 1);
    };
    // Rows are tabled once per possible value, so that drawing a column takes lookups and no
    // arithmetic.
    std::array<int, 256> channelRow{};
    for (int v = 0; v < 256; ++v)
        channelRow[static_cast<std::size_t>(v)] = rowOf(v, 255);
    // Three channels sum to at most 3 * 255 = 765, hence 766 entries. Scaling by 765 puts a sum at
    // the height of its mean without dividing: a sum of 300 lies where a channel value of 100
    // does.
    std::array<int, 766> sumRow{};
    for (int s = 0; s < 766; ++s)
        sumRow[static_cast<std::size_t>(s)] = rowOf(s, 765);
    std::array<QRgb, 4> rgb{};
    for (std::size_t k = 0; k < 4; ++k)
        rgb[k] = colours[k].rgba() | 0xFF000000u; // opaque, so already premultiplied

    QRgb *bits = reinterpret_cast<QRgb *>(layer.bits());
    // Scan lines are stepped by their length in bytes, converted to pixels, as a line may be
    // padded.
    const qsizetype stride = layer.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    // Both ends are included, so a column whose least and greatest values agree still gets one
    // pixel.
    const auto span = [&](int x, int high, int low, QRgb colour) {
        for (int y = high; y <= low; ++y)
            bits[y * stride + x] = colour;
    };
    const std::vector<ProfileColumn> columns = profileColumns(profile, layer.width());
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
        // Index 1 is the greatest value and index 0 the least. Rows grow downwards, so the
        // greatest value starts the span. The sum comes last and covers the channels where they
        // meet.
        const ProfileColumn &c = columns[static_cast<std::size_t>(x)];
        span(x, channelRow[c.red[1]], channelRow[c.red[0]], rgb[0]);
        span(x, channelRow[c.green[1]], channelRow[c.green[0]], rgb[1]);
        span(x, channelRow[c.blue[1]], channelRow[c.blue[0]], rgb[2]);
        span(x, sumRow[static_cast<std::size_t>(c.sum[1])], sumRow[static_cast<std::size_t>(c.sum[0])], rgb[3]);
    }
    return layer;
}

} // namespace

// Paints from back to front: background, labels and frame, hover band, curves, then the mark, so
// that the mark stays visible over dense curves.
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
    // The code below divides by count and uses the last position, so an empty profile stops here
    // with its hint.
    if (count == 0) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(chart, Qt::AlignCenter | Qt::TextWordWrap, hint_);
        return;
    }
    painter.setPen(text);
    const int last = static_cast<int>(count) - 1;
    // Round numbers along the bottom (a step of 1, 2 or 5 times a power of
    // ten, at most seven of them), each where the profile passes it: a
    // line's distances fall between its pixels.
    const bool alongLine = distances_.size() == count;
    // The axis ends at the line's length in pixels, or at the last position for a row or column.
    const double extent = alongLine ? distances_.back() : last;
    // Takes the first step that leaves at most six intervals. For an extent of 639, a step of 100
    // gives 6.39 and is refused, while 200 gives 3.2, so the ticks are 0, 200, 400 and 600. An
    // extent of 0 gives a step of 1 and a single tick.
    const double step = [extent] {
        for (double decade = 1;; decade *= 10)
            for (const double m : {1.0, 2.0, 5.0})
                if (extent / (m * decade) <= 6)
                    return m * decade;
    }();
    for (double tick = 0; tick <= extent + 1e-9; tick += step) {
        double at = tick; // in samples
        if (alongLine) {
            // Finds the first sample at or beyond the tick and interpolates from the one before.
            // On a diagonal with distances 0, 1.41 and 2.83, tick 2 falls between samples 1 and 2,
            // at 1 + (2 - 1.41) / 1.41, about 1.41 samples. The small floor prevents a division by
            // zero between equal distances.
            const auto next = std::lower_bound(distances_.begin(), distances_.end(), tick);
            const auto i = static_cast<std::size_t>(next - distances_.begin());
            at = i == 0 ? 0
                        : static_cast<double>(i - 1)
                              + (tick - distances_[i - 1]) / std::max(distances_[i] - distances_[i - 1], 1e-9);
        }
        // Samples become x by the spacing of their centres. A single sample has no spacing, and
        // dividing by last would be dividing by zero.
        const double x = centreOf(0) + at * (count > 1 ? (centreOf(last) - centreOf(0)) / last : 0);
        plot::drawBottomLabel(painter, chart, x, line, QString::number(tick));
    }

    if (hovered_) {
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(70);
        // The band fills the hovered sample's slot, widened to one pixel where slots are narrower.
        const qreal width = chart.width() / static_cast<double>(count);
        painter.fillRect(QRectF(centreOf(*hovered_) - width / 2, chart.top(), std::max<qreal>(width, 1), chart.height()),
                         band);
    }
    // One-pixel pens: a profile turns sharply at nearly every pixel, and
    // stroking hundreds of such turns with a wider pen costs up to a second,
    // where a one-pixel line costs microseconds.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // More than two samples per device column go to the layer: for a chart 200 device pixels wide,
    // 400 samples are still drawn as polylines and 401 are not.
    if (static_cast<double>(count) > 2.0 * std::ceil(chart.width() * ratio)) {
        const QImage layer = denseLayer(profile_, chart, ratio,
                                        {plot::redCurve(), plot::greenCurve(), plot::blueCurve(), text});
        painter.drawImage(QPointF(layer.offset()) / ratio, layer);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        const std::array<std::pair<const std::vector<std::uint8_t> *, QColor>, 3> channels = {
            {{&profile_.red, plot::redCurve()}, {&profile_.green, plot::greenCurve()}, {&profile_.blue, plot::blueCurve()}}};
        for (const auto &[values, colour] : channels) {
            // A width of 0 makes a cosmetic pen, one device pixel wide at any scale.
            painter.setPen(QPen(colour, 0));
            painter.drawPolyline(curve(chart, count, [values = values](std::size_t i) { return double((*values)[i]); }));
        }
        painter.setPen(QPen(text, 0));
        painter.drawPolyline(curve(chart, count, [this](std::size_t i) { return profile_.mean(i); }));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The mark may lie outside this profile, for instance when the table is smaller than the
    // pinned position; then none is drawn.
    if (marked_ && *marked_ >= 0 && *marked_ <= last) {
        const qreal x = centreOf(*marked_);
        painter.setPen(QPen(QColor(255, 130, 0), 2));
        painter.drawLine(QPointF(x, chart.top()), QPointF(x, chart.bottom()));
    }
}

void ProfilePlot::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<int> position = positionAt(event->position());
    // Movement within one sample's slot neither repaints nor signals, so listeners hear only of
    // changes.
    if (position != hovered_) {
        hovered_ = position;
        update();
        emit hovered(position.value_or(-1));
    }
    QWidget::mouseMoveEvent(event);
}

// No move event follows once the pointer is outside, so the band and the readout are cleared here.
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
const QString kPinHint = QStringLiteral("Pin a pixel to see its row or column");
const QString kDragHint = QStringLiteral("Hold Shift and drag across a view to draw a line");

// Straight-line distances from the first pixel: one 3 across and 4 down is 5 away. With no pixels
// the loop never runs, so front() is not reached.
std::vector<double> distancesAlong(const std::vector<LinePixel> &pixels)
{
    std::vector<double> distances;
    distances.reserve(pixels.size());
    for (const LinePixel &p : pixels)
        distances.push_back(std::hypot(p.x - pixels.front().x, p.y - pixels.front().y));
    return distances;
}

} // namespace

ProfileDock::ProfileDock(QWidget *parent)
    : QDockWidget(QStringLiteral("Line Profile"), parent), lineChoice_(new QComboBox),
      left_(new ProfilePlot(QStringLiteral("As loaded"))), right_(new ProfilePlot(QStringLiteral("Right view"))),
      readout_(new QLabel(kProfileHint))
{
    // QMainWindow::saveState() identifies a dock by its object name.
    setObjectName(QStringLiteral("ProfileDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    lineChoice_->setObjectName(QStringLiteral("ProfileLine"));
    // The order matters: showsRows() tests for index 0, and showsLine() and followLine() use index
    // 2. The items are added before the signal is connected, so filling the box does not call
    // refresh().
    lineChoice_->addItems({QStringLiteral("Row through the pinned pixel"),
                           QStringLiteral("Column through the pinned pixel"),
                           QStringLiteral("Line dragged with Shift in a view")});
    left_->setObjectName(QStringLiteral("ProfileAsLoaded"));
    right_->setObjectName(QStringLiteral("ProfileRightView"));
    readout_->setObjectName(QStringLiteral("ProfileReadout"));
    readout_->setTextFormat(Qt::PlainText);
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setWordWrap(true);
    // Two lines are reserved so that the plots do not shift when a longer readout wraps.
    readout_->setMinimumHeight(2 * readout_->fontMetrics().lineSpacing());
    readout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (ProfilePlot *plot : {left_, right_})
        plot->setHint(kPinHint);

    // The widgets were made without parents; the layouts hand them to content, which then owns
    // them.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(lineChoice_);
    auto *plots = new QHBoxLayout;
    plots->addWidget(left_);
    plots->addWidget(right_);
    layout->addLayout(plots, 1);
    layout->addWidget(readout_);
    setWidget(scrolledBody(content));

    connect(lineChoice_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    for (ProfilePlot *plot : {left_, right_})
        connect(plot, &ProfilePlot::hovered, this, [this, plot](int position) { showReadout(*plot, position); });
    // Side by side suits the wide bottom area; in a side area the plots are stacked.
    connect(this, &QDockWidget::dockLocationChanged, this, [plots](Qt::DockWidgetArea area) {
        plots->setDirection(area == Qt::BottomDockWidgetArea ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    });
}

// An empty rightOf means that the right table uses the same coordinates as the left.
void ProfileDock::showTables(const PixelRows &left, const PixelRows &right, std::function<QPoint(QPoint)> rightOf)
{
    leftTable_ = left.share();
    rightTable_ = right.share();
    rightOf_ = std::move(rightOf);
    refresh();
}

// The session is captured by reference in the visibility handler and in the stored rightOf_, so it
// has to outlive the dock's use of it. Nothing is read during this call; the first tables come
// with a signal.
void ProfileDock::follow(const DocumentSession &session)
{
    // Reading rows costs only when shown.
    const auto tables = [this, &session] {
        if (isVisible())
            showTables(session.document().loaded(), session.rightValues(),
                       [&session](QPoint p) { return session.rightPixelOf(p); });
    };
    connect(&session, &DocumentSession::rightChanged, this, tables);
    // Makes up for changes to the right view that were skipped while the dock was hidden.
    connect(this, &QDockWidget::visibilityChanged, this, [tables](bool visible) {
        if (visible)
            tables();
    });
    connect(&session, &DocumentSession::pinChanged, this, [this](std::optional<QPoint> pixel) { follow(pixel); });
}

void ProfileDock::follow(std::optional<QPoint> pixel)
{
    pixel_ = pixel;
    refresh();
}

bool ProfileDock::showsRows() const
{
    return lineChoice_->currentIndex() == 0;
}

QString ProfileDock::readout() const
{
    return readout_->text();
}

// Choosing the line entry signals a change, which calls refresh(). If it is already chosen the box
// stays silent, so refresh() is called directly. The line has to be stored before either.
void ProfileDock::followLine(QPoint from, QPoint to)
{
    line_ = {from, to};
    if (showsLine())
        refresh();
    else
        lineChoice_->setCurrentIndex(2);
}

bool ProfileDock::showsLine() const
{
    return lineChoice_->currentIndex() == 2;
}

// Rebuilds the pixel lists together with the profiles, because showReadout() uses a plot position
// as an index into them. Without a line both lists stay empty and the plots show their hints.
void ProfileDock::showLine()
{
    leftPixels_.clear();
    rightPixels_.clear();
    if (line_) {
        const auto [from, to] = *line_;
        leftPixels_ = linePixels(from.x(), from.y(), to.x(), to.y());
        // Only the ends are mapped, and the line is traced anew between them, so the right line
        // can have a different number of pixels from the left one.
        const QPoint a = rightOf_ ? rightOf_(from) : from, b = rightOf_ ? rightOf_(to) : to;
        rightPixels_ = linePixels(a.x(), a.y(), b.x(), b.y());
    }
    // The pinned pixel is marked where the line passes through it.
    const auto markOf = [this](const std::vector<LinePixel> &pixels) -> std::optional<int> {
        for (std::size_t i = 0; pixel_ && i < pixels.size(); ++i)
            if (pixels[i] == LinePixel{pixel_->x(), pixel_->y()})
                return static_cast<int>(i);
        return std::nullopt;
    };
    left_->setProfile(segmentProfile(leftTable_, leftPixels_), markOf(leftPixels_), distancesAlong(leftPixels_));
    right_->setProfile(segmentProfile(rightTable_, rightPixels_), std::nullopt, distancesAlong(rightPixels_));
}

void ProfileDock::watchViews(PictureView &left, PictureView &right, std::function<std::optional<QPoint>(QPoint)> tableOf)
{
    leftView_ = &left;
    rightView_ = &right;
    tableOf_ = std::move(tableOf);
    for (PictureView *view : {leftView_, rightView_})
        view->installEventFilter(this);
}

// Returning true keeps an event from the view; returning false lets it through. While the dock is
// hidden the views behave as if it were not there.
bool ProfileDock::eventFilter(QObject *watched, QEvent *event)
{
    // Compared, never cast: events also arrive while a view is being destroyed.
    const bool overView = watched == leftView_ || watched == rightView_;
    const auto type = event->type();
    if (!overView || !isVisible()
        || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress
        && (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ShiftModifier)))
        return false;
    // Moves and releases belong to the line only after a press that found a pixel. Shift is not
    // checked again, so it may be let go during the drag.
    if (type != QEvent::MouseButtonPress && !dragFrom_)
        return false;
    PictureView *view = watched == leftView_ ? leftView_ : rightView_;
    std::optional<QPoint> pixel = view->pixelAt(mouse->position().toPoint());
    // The line is kept in table coordinates, so a right view pixel is translated first, which may
    // yield none.
    if (pixel && view == rightView_)
        pixel = tableOf_ ? tableOf_(*pixel) : pixel;
    // A press off the picture stores no start, and the moves after it go to the view. During a
    // drag, positions off the picture are skipped and the line keeps its last end.
    if (type == QEvent::MouseButtonPress)
        dragFrom_ = pixel;
    else if (pixel)
        followLine(*dragFrom_, *pixel);
    if (type == QEvent::MouseButtonRelease)
        dragFrom_.reset();
    // The press is the line's, not a pin for the inspector.
    return true;
}

// Half a pixel is added so that the line runs through pixel centres: pixel (3, 4) becomes (3.5,
// 4.5). When no line is shown, the empty path removes the earlier one.
void ProfileDock::drawLineOnView()
{
    if (!leftView_)
        return;
    QPainterPath path;
    if (showsLine() && line_) {
        path.moveTo(QPointF(line_->first) + QPointF(0.5, 0.5));
        path.lineTo(QPointF(line_->second) + QPointF(0.5, 0.5));
    }
    leftView_->setOutline(path);
}

void ProfileDock::refresh()
{
    for (ProfilePlot *plot : {left_, right_})
        plot->setHint(showsLine() ? kDragHint : kPinHint);
    // Done before the branches, so that switching to a row or column also takes the line off the
    // view.
    drawLineOnView();
    if (showsLine()) {
        showLine();
        return;
    }
    if (!pixel_) {
        left_->setProfile({}, std::nullopt);
        right_->setProfile({}, std::nullopt);
        readout_->setText(kProfileHint);
        return;
    }
    const QPoint p = *pixel_;
    const QPoint q = rightOf_ ? rightOf_(p) : p;
    // A row profile is indexed by x and a column profile by y, so the mark is the other
    // coordinate. For a pin at (12, 30) the left plot shows row 30 marked at 12, or column 12
    // marked at 30.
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
    // Position -1 means that the pointer left the chart, and it is tested before the cast to an
    // unsigned type.
    if (position < 0 || static_cast<std::size_t>(position) >= profile.size() || (!pixel_ && !showsLine())) {
        readout_->setText(kProfileHint);
        return;
    }
    const auto i = static_cast<std::size_t>(position);
    const QString values = QStringLiteral("R %1  G %2  B %3  mean %4")
                               .arg(profile.red[i])
                               .arg(profile.green[i])
                               .arg(profile.blue[i])
                               .arg(QString::number(profile.mean(i), 'f', 1));
    if (showsLine()) {
        // Profile and pixel list share an index, so position i names the pixel that gave the
        // value.
        const std::vector<LinePixel> &pixels = &plot == right_ ? rightPixels_ : leftPixels_;
        const LinePixel at = pixels[i];
        const double along = std::hypot(at.x - pixels.front().x, at.y - pixels.front().y);
        readout_->setText(QStringLiteral("%1, line at x %2, y %3, %4 px along: %5")
                              .arg(plot.title())
                              .arg(at.x)
                              .arg(at.y)
                              .arg(QString::number(along, 'f', 1), values));
        return;
    }
    // The right plot names its row or column in right view coordinates. If rightOf_ maps a pin at
    // (12, 30) to (24, 60), the left plot reads row 30 and the right one row 60.
    const QPoint through = &plot == right_ && rightOf_ ? rightOf_(*pixel_) : *pixel_;
    const QString where = showsRows() ? QStringLiteral("row %1, x %2").arg(through.y()).arg(position)
                                      : QStringLiteral("column %1, y %2").arg(through.x()).arg(position);
    readout_->setText(QStringLiteral("%1, %2: %3").arg(plot.title(), where, values));
}

} // namespace pixtarel
