// The Histogram dock: the red, green and blue histograms of both views, and
// their mean, so that one can see what equalization and thresholding do.
// The counts are taken once per showViews; pointing at a plot only reads them.
#pragma once

#include "ops/histogram/ChannelHistogram.h"
#include "ops/histogram/ChannelStatistics.h"

#include <QDockWidget>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;

namespace pixtarel {

class DocumentSession;

// "1 234 567": digits in groups of three, as the dock shows counts.
QString groupedCount(std::uint64_t count);

// The line the dock shows for one value of one plot, e.g.
// "Result, value 128: R 1 234  G 567  B 89  mean 630"; the mean to one
// decimal when it is not whole.
QString binReadout(const QString &title, int value, const ChannelHistograms &counts);

// The running counts up to value, and their share of the pixels, e.g.
// "at or below 128: R 1 234 (48.2%)  G 567 (22.1%)  B 89 (3.5%)".
QString cumulativeReadout(int value, const ChannelHistograms &counts);

// One line per channel: "R  min 0  max 255  mean 127.50  sd 73.90  median 127.5".
QString statisticsLines(const ChannelHistograms &counts);

// One view's histograms: four 256-bin curves from 0 at the bottom to the
// largest channel count at the top, on a linear or a logarithmic scale, with
// counts along the left edge and values along the bottom; the cumulative
// curves have their own axis in percent along the right edge.
class HistogramPlot : public QWidget {
    Q_OBJECT

public:
    enum class Scale { Linear, Log };

    HistogramPlot(const QString &title, QWidget *parent = nullptr);

    const QString &title() const { return title_; }
    void setTitle(const QString &title);
    // nullopt: no picture, nothing drawn.
    void setCounts(std::optional<ChannelHistograms> counts);
    const std::optional<ChannelHistograms> &counts() const { return counts_; }
    // No counts yet: the picture's are being counted.
    void setCounting();
    bool counting() const { return counting_; }
    // What stands in the counts' place: "no picture" or "counting…".
    QString absence() const;
    // Overlays each channel's share of pixels at or below every value.
    void setCumulative(bool on);
    bool cumulative() const { return cumulative_; }
    // Log: a count c stands at log(1 + c) / log(1 + largest) of the height,
    // so that a few huge bins do not flatten the rest.
    void setScale(Scale scale);
    Scale scale() const { return scale_; }
    // The height, 0 to 1 of the chart, at which a count stands.
    double heightOf(double count) const;
    // The counts marked along the left edge, each with its label.
    std::vector<std::pair<double, QString>> countTicks() const;
    // The plot as it is drawn, to the clipboard.
    void copyImage();
    void setMarker(std::optional<int> value);
    const std::optional<int> &marker() const { return marker_; }

    // The rectangle the curves fill, in this widget's logical coordinates;
    // value v occupies 1/256 of its width, its centre at centreOf(v).
    QRectF chartArea() const;
    double centreOf(int value) const;
    // The value whose bin lies under x, nullopt beside the chart.
    std::optional<int> valueAt(QPointF point) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    static const QColor &markerColour();

signals:
    // The value under the mouse, -1 when it left the chart.
    void hovered(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Reached with Tab, the arrows read value after value (Shift by 16,
    // Home and End the ends), as the pointer does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString maxLabel() const;
    void hover(std::optional<int> value);

    QString title_;
    std::optional<ChannelHistograms> counts_;
    bool counting_ = false;
    std::uint64_t largest_ = 0; // the top of the scale
    bool cumulative_ = false;
    Scale scale_ = Scale::Linear;
    std::optional<int> marker_;
    std::optional<int> hovered_;
};

class HistogramDock : public QDockWidget {
    Q_OBJECT

public:
    explicit HistogramDock(QWidget *parent = nullptr);

    // Shows the session's picture as loaded on the left and what the right
    // view shows on the right, as they change.
    void follow(DocumentSession &session);
    // The counts shown: left the picture as loaded, right the result; none:
    // no histogram.
    void showCounts(std::optional<ChannelHistograms> left, std::optional<ChannelHistograms> right);
    void showLeftCounts(std::optional<ChannelHistograms> left);
    void showRightCounts(std::optional<ChannelHistograms> right);
    // A vertical line at value in both plots; nullopt takes it away.
    void setThresholdMarker(std::optional<int> value);

    HistogramPlot *leftPlot() const { return left_; }
    HistogramPlot *rightPlot() const { return right_; }
    // The counts of the value pointed at; the cumulative counts below it.
    QString readout() const;
    QString cumulativeText() const;
    QString statisticsText() const;

private:
    // The plot shows the counts of table, or that they are being counted:
    // never the counts of another table.
    void showCountsOf(HistogramPlot &plot, const DocumentSession &session, const PixelRows &table);
    void countsShown();
    void showReadout(const HistogramPlot &plot, int value);
    void showStatistics();
    void followArea(Qt::DockWidgetArea area);

    HistogramPlot *left_;
    HistogramPlot *right_;
    QCheckBox *cumulative_;
    QComboBox *scale_;
    QLabel *readout_;
    QLabel *cumulativeReadout_;
    QLabel *statistics_;
    QBoxLayout *plots_;
    // The plot and value the readout shows, to follow a recount.
    const HistogramPlot *readoutPlot_ = nullptr;
    int readoutValue_ = -1;
    // The counts each plot shows (null: none, or being counted), so that a
    // count landing for one plot leaves the other as it is.
    std::shared_ptr<const ChannelHistograms> leftShown_, rightShown_;
};

} // namespace pixtarel
