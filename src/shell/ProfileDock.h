// The Line Profile dock: the red, green and blue values, and their mean,
// along the row or the column through the pinned pixel, for the picture as
// loaded and for the right view, one plot each. The pinned pixel is marked,
// and pointing at a plot reads the values there.
#pragma once

#include "core/PixelRows.h"
#include "shell/DocumentSession.h"
#include "ops/measure/LineProfile.h"

#include <QDockWidget>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;

class PictureView;

namespace pixtarel {

// One view's profile: four curves over the pixels of the line, values 0 to
// 255 up the left edge, positions (or distances along a dragged line) along
// the bottom. Longer lines than the
// chart is wide are drawn as each device pixel column's least and greatest
// value (profileColumns).
class ProfilePlot : public QWidget {
    Q_OBJECT

public:
    ProfilePlot(const QString &title, QWidget *parent = nullptr);

    const QString &title() const { return title_; }
    // distances: of each position from the line's start, in pixels, shown
    // on the axis in place of the positions; empty for a row or column.
    void setProfile(LineProfile profile, std::optional<int> marked, std::vector<double> distances = {});
    // What an empty plot says.
    void setHint(const QString &hint);
    const LineProfile &profile() const { return profile_; }
    std::optional<int> marked() const { return marked_; }

    QRectF chartArea() const;
    // The centre of position i along the chart, and the position under x.
    double centreOf(int i) const;
    std::optional<int> positionAt(QPointF point) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void hovered(int position); // -1 when it left the chart

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString title_;
    LineProfile profile_;
    std::optional<int> marked_;
    std::vector<double> distances_;
    std::optional<int> hovered_;
    QString hint_;
};

class ProfileDock : public QDockWidget {
public:
    explicit ProfileDock(QWidget *parent = nullptr);

    // Follows the session: its picture as loaded, the values its right view
    // stands for, and its pinned pixel.
    void follow(const DocumentSession &session);
    // The tables the plots read: the picture as loaded and what the right
    // view shows (right pixels map through rightOf, for an enlargement).
    void showTables(const PixelRows &left, const PixelRows &right, std::function<QPoint(QPoint)> rightOf);
    // The pixel whose row or column is shown; none: nothing drawn.
    void follow(std::optional<QPoint> pixel);
    std::optional<QPoint> followed() const { return pixel_; }
    bool showsRows() const;
    // A line across the tables (as loaded; the right view's ends map through
    // rightOf), shown until a row or column is chosen again.
    void followLine(QPoint from, QPoint to);
    bool showsLine() const;
    std::optional<std::pair<QPoint, QPoint>> line() const { return line_; }
    // Shift and a drag across either view draws the line, shown on the
    // left view; a right view pixel stands for the table pixel tableOf gives.
    void watchViews(PictureView &left, PictureView &right, std::function<std::optional<QPoint>(QPoint)> tableOf);

    ProfilePlot *leftPlot() const { return left_; }
    ProfilePlot *rightPlot() const { return right_; }
    QString readout() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void showLine();
    void drawLineOnView();
    void showReadout(const ProfilePlot &plot, int position);

    PixelRows leftTable_;
    PixelRows rightTable_;
    std::function<QPoint(QPoint)> rightOf_;
    std::optional<QPoint> pixel_;
    std::optional<std::pair<QPoint, QPoint>> line_;
    std::vector<LinePixel> leftPixels_, rightPixels_; // of the line shown
    PictureView *leftView_ = nullptr;
    PictureView *rightView_ = nullptr;
    std::function<std::optional<QPoint>(QPoint)> tableOf_;
    std::optional<QPoint> dragFrom_;
    QComboBox *lineChoice_;
    ProfilePlot *left_;
    ProfilePlot *right_;
    QLabel *readout_;
};

} // namespace pixtarel
