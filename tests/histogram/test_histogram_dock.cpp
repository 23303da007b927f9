// The Histogram dock by itself: what it counts, what pointing at a plot
// reads, the threshold marker and pictures without pixels. Pixel checks go
// through the device pixel ratio, so they hold at any scale factor.
#include "shell/HistogramDock.h"

#include "platform/TBitmap.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <functional>

using pixtarel::ChannelHistograms;
using pixtarel::HistogramDock;
using pixtarel::HistogramPlot;

namespace {

using Paint = std::function<std::array<std::uint8_t, 4>(int x, int y)>; // blue, green, red, fourth

// Sizes the bitmap first, then asks paint for each pixel, row by row. Pixels are written four
// bytes apart, so the bitmap has to hold 32 bits a pixel.
void fill(TBitmap &bitmap, int width, int height, const Paint &paint)
{
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto pixel = paint(x, y);
            std::copy(pixel.begin(), pixel.end(), bitmap.ScanLine(y) + 4 * x);
        }
}

// The middle of value's bin, halfway down the chart.
QPoint pointAt(const HistogramPlot &plot, int value)
{
    return QPoint(static_cast<int>(std::floor(plot.centreOf(value))), static_cast<int>(plot.chartArea().center().y()));
}

// A mouse move over plot, given straight to it: at twice the scale the
// offscreen screen is smaller than the dock, and moves beyond it get lost.
// The counts of a bitmap as the dock is given them; none for a bitmap
// without pixels.
std::optional<ChannelHistograms> countsOf(const TBitmap &bitmap)
{
    // An empty result is how a missing picture reaches the dock, which is different from counts
    // that are all zero.
    if (bitmap.Empty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return std::nullopt;
    // The rows are handed over by pointer through the lambda, so the bitmap is counted in place,
    // without first copying it into a table of pixels.
    return pixtarel::channelHistograms(bitmap.Width(), bitmap.Height(), [&](int y) { return bitmap.ScanLine(y); });
}

void showBitmaps(HistogramDock &dock, const TBitmap &left, const TBitmap &right)
{
    dock.showCounts(countsOf(left), countsOf(right));
}

// sendEvent delivers the move before it returns, so a test can compare the readout on the next
// line without running the event loop.
void moveTo(HistogramPlot &plot, QPoint point)
{
    QMouseEvent move(QEvent::MouseMove, point, plot.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plot, &move);
}

// How many device pixels in the chart's column at value hold the marker's colour.
int markerPixels(HistogramPlot &plot, int value)
{
    const QImage image = plot.grab().toImage();
    // The grabbed image is in device pixels while chartArea() and centreOf() are in the widget's
    // own units, so positions are multiplied by the ratio before they index the image.
    const qreal ratio = image.devicePixelRatio();
    const QRectF chart = plot.chartArea();
    const int x = static_cast<int>(std::floor(plot.centreOf(value) * ratio));
    int found = 0;
    // Starts one device pixel below the chart's top and stops before its bottom. The columns on
    // either side of x are tried too, since rounding can put the line one pixel off.
    for (int y = static_cast<int>(chart.top() * ratio) + 1; y < static_cast<int>(chart.bottom() * ratio); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(x + dx, y) == HistogramPlot::markerColour()) {
                // One hit ends the row, so the result counts rows and can be compared with the
                // chart's height however thick the line is.
                ++found;
                break;
            }
    return found;
}

// A dock that is shown and laid out, for the tests that grab pixels or point at bins; tests that
// only read counts or texts use a bare HistogramDock. The references from left() and right()
// belong to the dock and end with this object.
struct Shown {
    HistogramDock dock;
    Shown()
    {
        dock.resize(500, 700);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }
    HistogramPlot &left() { return *dock.leftPlot(); }
    HistogramPlot &right() { return *dock.rightPlot(); }
};

} // namespace

// Each private slot is one test, except readoutLines_data, which supplies the rows for
// readoutLines. As the class has Q_OBJECT and stands in a .cpp file, the .moc file has to be
// included after it.
class HistogramDockTest : public QObject {
    Q_OBJECT

private slots:
    // Object names are looked up at run time with findChild, here and in the tests below, so
    // renaming one still compiles and only shows up as a null pointer. The plot titles also begin
    // the readout lines compared further down.
    void isTheDockTheWindowLooksFor()
    {
        HistogramDock dock;
        QCOMPARE(dock.objectName(), QStringLiteral("HistogramDock"));
        QCOMPARE(dock.windowTitle(), QStringLiteral("Histogram"));
        QCOMPARE(dock.allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
        QCOMPARE(dock.leftPlot()->title(), QStringLiteral("As loaded"));
        QCOMPARE(dock.rightPlot()->title(), QStringLiteral("Result"));
        QVERIFY(dock.findChild<QCheckBox *>(QStringLiteral("HistogramCumulative")));
    }

    void countsBothViews()
    {
        // Left: 1100 pixels, blue 200, green 10 or 11, red 7; the fourth byte varies.
        TBitmap left, right;
        // The width of 550 makes the fourth byte run through its whole range twice and start
        // again; had it leaked into a colour, the counts would spread out. Each row holds 550
        // pixels, hence green 10 and 11 with 550 each and 1100 for blue and red.
        fill(left, 550, 2, [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {200, static_cast<std::uint8_t>(10 + y), 7, static_cast<std::uint8_t>(x)};
        });
        fill(right, 1, 3, [](int, int y) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(y), 0, 255, 0};
        });
        HistogramDock dock;
        showBitmaps(dock, left, right);

        ChannelHistograms expected;
        expected.blue[200] = 1100, expected.green[10] = 550, expected.green[11] = 550, expected.red[7] = 1100;
        QVERIFY(dock.leftPlot()->counts() == expected);
        // Cleared first, or the left picture's bins would stay in the expectation for the right
        // one.
        expected = {};
        expected.blue[0] = expected.blue[1] = expected.blue[2] = 1, expected.green[0] = 3, expected.red[255] = 3;
        QVERIFY(dock.rightPlot()->counts() == expected);
    }

    void readoutLines_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("line");
        // The mean is taken over the three channels: (1234567 + 0 + 2) / 3 is exactly 411523 and
        // shows no decimals, while 1 / 3 and 2 / 3 in the next rows are rounded to one.
        QTest::newRow("grouped counts") << 7 << QStringLiteral("As loaded, value 7: R 1 234 567  G 0  B 2  mean 411 523");
        QTest::newRow("a third over") << 9 << QStringLiteral("As loaded, value 9: R 0  G 1  B 0  mean 0.3");
        QTest::newRow("two thirds over") << 10 << QStringLiteral("As loaded, value 10: R 0  G 1  B 1  mean 0.7");
        QTest::newRow("nothing") << 255 << QStringLiteral("As loaded, value 255: R 0  G 0  B 0  mean 0");
    }

    void readoutLines()
    {
        QFETCH(int, value);
        QFETCH(QString, line);
        ChannelHistograms counts;
        // One set of counts serves all the rows, since each row reads a different bin and 255 is
        // left at zero.
        counts.red[7] = 1234567, counts.blue[7] = 2, counts.green[9] = 1, counts.green[10] = counts.blue[10] = 1;
        QCOMPARE(pixtarel::binReadout(QStringLiteral("As loaded"), value, counts), line);
    }

    void pointingAtAPlotReadsItsCounts()
    {
        TBitmap left, right;
        // 16 pixels: green and red all at 128, blue 0 to 3 with four pixels each. At 128 the mean
        // is (16 + 16 + 0) / 3 = 10.7, at 3 it is 4 / 3 = 1.3.
        fill(left, 4, 4, [](int x, int) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(x), 128, 128, 0};
        });
        fill(right, 2, 1, [](int, int) -> std::array<std::uint8_t, 4> { return {0, 0, 128, 0}; });
        Shown s;
        showBitmaps(s.dock, left, right);

        moveTo(s.left(), pointAt(s.left(), 128));
        QCOMPARE(s.dock.readout(), QStringLiteral("As loaded, value 128: R 16  G 16  B 0  mean 10.7"));
        moveTo(s.left(), pointAt(s.left(), 3));
        QCOMPARE(s.dock.readout(), QStringLiteral("As loaded, value 3: R 0  G 0  B 4  mean 1.3"));
        moveTo(s.right(), pointAt(s.right(), 128));
        QCOMPARE(s.dock.readout(), QStringLiteral("Result, value 128: R 2  G 0  B 0  mean 0.7"));

        // A recount shows the new counts of the value still pointed at.
        showBitmaps(s.dock, right, left);
        // The pictures have changed sides and no mouse move was sent in between, so the dock has
        // to remember both the plot and the value pointed at.
        QCOMPARE(s.dock.readout(), QStringLiteral("Result, value 128: R 16  G 16  B 0  mean 10.7"));

        // Beside the chart, over the scale's label, nothing is read.
        moveTo(s.right(), QPoint(1, pointAt(s.right(), 0).y()));
        // Every line for a bin contains ": R ", so this only requires that no bin is read and
        // leaves open what is shown instead.
        QVERIFY(!s.dock.readout().contains(QStringLiteral(": R ")));
    }

    void theBinsCoverTheChartEdgeToEdge()
    {
        Shown s;
        HistogramPlot &plot = s.left();
        const QRectF chart = plot.chartArea();
        // At 256 or wider, each byte value has at least one unit of width to itself and can be
        // pointed at.
        QVERIFY(chart.width() >= 256);
        // The chart's left edge belongs to value 0, but its right edge is already outside: a
        // hundredth before it still reads 255, the edge itself reads nothing.
        QCOMPARE(plot.valueAt(QPointF(chart.left(), 10)), std::optional<int>(0));
        QCOMPARE(plot.valueAt(QPointF(chart.right() - 0.01, 10)), std::optional<int>(255));
        QCOMPARE(plot.valueAt(QPointF(chart.left() - 1, 10)), std::nullopt);
        QCOMPARE(plot.valueAt(QPointF(chart.right(), 10)), std::nullopt);
        for (int value : {0, 1, 127, 254, 255})
            QCOMPARE(plot.valueAt(QPointF(plot.centreOf(value), 10)), std::optional<int>(value));
    }

    void theThresholdMarkerComesAndGoesInBothPlots()
    {
        TBitmap picture;
        fill(picture, 8, 8, [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 30), 90, 0};
        });
        Shown s;
        // The right view gets no picture, so the checks on both plots also show that the marker
        // does not depend on counts.
        showBitmaps(s.dock, picture, TBitmap());
        // The chart's height in device pixels, the same unit in which markerPixels counts rows.
        const int tall = static_cast<int>(s.left().chartArea().height() * s.left().grab().devicePixelRatio());
        // Makes sure that nothing else in this column has the marker's colour, without which the
        // counts below would prove nothing.
        for (HistogramPlot *plot : {&s.left(), &s.right()})
            QCOMPARE(markerPixels(*plot, 100), 0);

        s.dock.setThresholdMarker(100);
        for (HistogramPlot *plot : {&s.left(), &s.right()}) {
            QCOMPARE(plot->marker(), std::optional<int>(100));
            // Three quarters of the rows are enough, so the test does not depend on each last row
            // being in the exact colour. The check at 200 shows that the line stands at its value
            // only.
            QVERIFY2(markerPixels(*plot, 100) > tall * 3 / 4, qPrintable(plot->title()));
            QCOMPARE(markerPixels(*plot, 200), 0);
        }
        s.dock.setThresholdMarker(200);
        // Moving the marker must also wipe the old line, not just draw a second one.
        QCOMPARE(markerPixels(s.left(), 100), 0);
        QVERIFY(markerPixels(s.left(), 200) > tall * 3 / 4);

        s.dock.setThresholdMarker(std::nullopt);
        for (HistogramPlot *plot : {&s.left(), &s.right()}) {
            QCOMPARE(plot->marker(), std::nullopt);
            QCOMPARE(markerPixels(*plot, 200), 0);
        }

        // Values beyond the bytes' range stand at the nearer end.
        s.dock.setThresholdMarker(-5);
        QCOMPARE(s.left().marker(), std::optional<int>(0));
        s.dock.setThresholdMarker(1000);
        QCOMPARE(s.right().marker(), std::optional<int>(255));
        // At 255 the line stands in the last bin, close to the chart's right edge, and must still
        // be drawn there at nearly full height.
        QVERIFY(markerPixels(s.right(), 255) > tall * 3 / 4);
    }

    void sideBySideBelowTheViewsStackedBesideThem()
    {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        // On the heap because the window becomes its parent and deletes it; the same goes for the
        // central widget.
        auto *dock = new HistogramDock;
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(dock->leftPlot()->y(), dock->rightPlot()->y());
        QVERIFY(dock->leftPlot()->x() < dock->rightPlot()->x());

        // Adding a dock that the window already has moves it to the new area. The new layout may
        // come only with later events, so they are processed before the positions are read.
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        QApplication::processEvents();
        QCOMPARE(dock->leftPlot()->x(), dock->rightPlot()->x());
        QVERIFY(dock->leftPlot()->y() < dock->rightPlot()->y());
    }

    void theCumulativeOptionDrawsOverBothPlots()
    {
        TBitmap picture;
        fill(picture, 16, 16, [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 8), 40, 0};
        });
        Shown s;
        showBitmaps(s.dock, picture, picture);
        // Kept to compare with the picture after the second click: switching the option off has to
        // restore the plot pixel for pixel.
        const QImage plain = s.right().grab().toImage();
        auto *option = s.dock.findChild<QCheckBox *>(QStringLiteral("HistogramCumulative"));
        option->click();
        QVERIFY(s.left().cumulative() && s.right().cumulative());
        QVERIFY(s.right().grab().toImage() != plain);
        option->click();
        QVERIFY(!s.left().cumulative() && !s.right().cumulative());
        QCOMPARE(s.right().grab().toImage(), plain);
    }

    void emptyBitmapsShowNoHistogram()
    {
        TBitmap picture, none;
        fill(picture, 3, 1, [](int, int) -> std::array<std::uint8_t, 4> { return {1, 2, 3, 4}; });
        Shown s;
        showBitmaps(s.dock, picture, none);
        // The left side has counts first, so that the second call below tests that they are
        // dropped and not merely that none ever arrived.
        QVERIFY(s.left().counts().has_value());
        QVERIFY(!s.right().counts().has_value());

        moveTo(s.right(), pointAt(s.right(), 50));
        QCOMPARE(s.dock.readout(), QStringLiteral("Result: no picture"));

        // A picture taken away again, and a bitmap sized to nothing.
        TBitmap sizedToNothing;
        // Different from the untouched bitmap: this one was given a size, of zero by zero.
        // countsOf turns both into no counts.
        sizedToNothing.SetSize(0, 0);
        showBitmaps(s.dock, none, sizedToNothing);
        QVERIFY(!s.left().counts() && !s.right().counts());
        moveTo(s.left(), pointAt(s.left(), 50));
        QCOMPARE(s.dock.readout(), QStringLiteral("As loaded: no picture"));
        s.dock.setThresholdMarker(50);
        QVERIFY(markerPixels(s.left(), 50) > 0);
    }

    // 9 999 black pixels and one red: on the linear scale the red bin lies
    // flat on the axis, on the logarithmic one it stands clear of it.
    void theLogScaleLiftsSmallCounts()
    {
        TBitmap picture;
        fill(picture, 100, 100, [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {0, 0, static_cast<std::uint8_t>(x == 42 && y == 7 ? 200 : 0), 0};
        });
        Shown s;
        showBitmaps(s.dock, picture, picture);
        HistogramPlot &plot = s.left();
        // Counts reddish device pixels in the column of value 200, leaving out the lowest share of
        // the chart. The colour is tested by ranges, since a thin bar may be blended with what
        // lies behind it. Up to three pixels a row are counted, so the result only tells none from
        // some.
        const auto redAbove = [&](double share) {
            const QImage image = plot.grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRectF chart = plot.chartArea();
            const int x = static_cast<int>(std::floor(plot.centreOf(200) * ratio));
            int found = 0;
            for (int y = static_cast<int>(chart.top() * ratio) + 1;
                 y < static_cast<int>((chart.bottom() - share * chart.height()) * ratio); ++y)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QColor c = image.pixelColor(x + dx, y);
                    found += c.red() > 150 && c.green() < 110 && c.blue() < 110;
                }
            return found;
        };
        // One pixel against 10 000 is a ten-thousandth of the height on the linear scale, far
        // below the two hundredths left out here.
        QCOMPARE(redAbove(0.02), 0);
        auto *scale = s.dock.findChild<QComboBox *>(QStringLiteral("HistogramScale"));
        // Chosen by position, so the entry for the logarithmic scale has to stay second in the
        // list; the next line would catch a change of order.
        scale->setCurrentIndex(1);
        QCOMPARE(plot.scale(), HistogramPlot::Scale::Log);
        QVERIFY(redAbove(0.04) > 0);

        // Its axis counts in powers of ten, up to the largest count.
        QStringList labels;
        for (const auto &tick : plot.countTicks())
            labels << tick.second;
        // Red alone would reach just 9 999, as one of its pixels is at 200.
        QCOMPARE(labels, (QStringList{"0", "1", "10", "100", "1 000", "10 000"})); // blue and green at 0
    }

    void theLinearAxisCountsInRoundSteps()
    {
        TBitmap picture;
        // All 7000 pixels share one value, so the largest count is 7000. The steps are 2000 wide,
        // and the largest count is labelled as well, although it lies only half a step above 6000.
        fill(picture, 1000, 7, [](int, int) -> std::array<std::uint8_t, 4> { return {5, 5, 5, 0}; });
        HistogramDock dock;
        showBitmaps(dock, picture, picture);
        QStringList labels;
        for (const auto &tick : dock.leftPlot()->countTicks())
            labels << tick.second;
        QCOMPARE(labels, (QStringList{"0", "2 000", "4 000", "6 000", "7 000"}));
    }

    // The running counts and shares against a plain count of the pixels.
    void theReadoutGivesCumulativeCountsAndShares()
    {
        TBitmap picture;
        // Kept as a function because it is used twice: to fill the bitmap and, below, to count the
        // same pixels without the dock.
        const auto paint = [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(x * 13 % 256), static_cast<std::uint8_t>((x + y) * 7 % 256),
                    static_cast<std::uint8_t>(y * 40), 0};
        };
        fill(picture, 37, 5, paint);
        Shown s;
        showBitmaps(s.dock, picture, picture);
        // Red takes only 0, 40, 80, 120 and 160, one for each row of 37 pixels. So 39 stops just
        // short of the second step, with 37 of 185 or 20.0%, and 160 reaches the last, with
        // 100.0%.
        for (int value : {0, 39, 160, 255}) {
            std::uint64_t at[3] = {}; // red, green, blue at or below value
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x) {
                    const auto p = paint(x, y);
                    // The pixel's bytes run blue, green, red but the text runs red, green, blue,
                    // so the indices are crossed. Each comparison adds 0 or 1.
                    at[0] += p[2] <= value, at[1] += p[1] <= value, at[2] += p[0] <= value;
                }
            const auto part = [](std::uint64_t n) {
                // 185 is 37 x 5, the size of the picture filled above, and has to change with it.
                return QStringLiteral("%1 (%2%)").arg(n).arg(QString::number(100.0 * n / 185, 'f', 1));
            };
            moveTo(s.right(), pointAt(s.right(), value));
            QCOMPARE(s.dock.cumulativeText(), QStringLiteral("at or below %1: R %2  G %3  B %4")
                                                  .arg(value)
                                                  .arg(part(at[0]), part(at[1]), part(at[2])));
        }
        // This corner lies outside the chart, and leaving the bins must clear the text, not keep
        // the last one.
        moveTo(s.right(), QPoint(1, 1));
        QCOMPARE(s.dock.cumulativeText(), QString());
    }

    // Min, max, mean, deviation and median of each channel of each view,
    // from the pixels themselves.
    void statisticsOfEachViewAndChannel()
    {
        TBitmap left, right;
        fill(left, 3, 2, [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - y), 9};
        });
        HistogramDock dock;
        showBitmaps(dock, left, right);
        // Red: 255 255 255 254 254 254; green 0 1 2 1 2 3; blue 0 10 20 0 10 20.
        QCOMPARE(dock.statisticsText(), QStringLiteral("As loaded\n"
                                                       "R  min 254  max 255  mean 254.50  sd   0.50  median 254.5\n"
                                                       "G  min   0  max   3  mean   1.50  sd   0.96  median   1.5\n"
                                                       "B  min   0  max  20  mean  10.00  sd   8.16  median  10.0\n"
                                                       "Result: no picture"));
    }

    void copiesThePlotsAsAnImage()
    {
        TBitmap picture;
        fill(picture, 8, 8, [](int x, int y) -> std::array<std::uint8_t, 4> {
            return {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 30), 60, 0};
        });
        Shown s;
        showBitmaps(s.dock, picture, picture);
        // Emptied first, so that an image left from before cannot pass for the copy.
        QGuiApplication::clipboard()->clear();
        s.dock.findChild<QPushButton *>(QStringLiteral("HistogramCopy"))->click();
        const QImage both = QGuiApplication::clipboard()->image();
        QWidget *plots = s.dock.findChild<QWidget *>(QStringLiteral("HistogramPlots"));
        // The copy covers both plots at the screen's full resolution: the widget's size times the
        // pixel ratio, rounded to whole pixels.
        QCOMPARE(both.size(), (QSizeF(plots->size()) * plots->devicePixelRatioF()).toSize());

        QAction *one = s.right().findChild<QAction *>(QStringLiteral("HistogramCopyImage"));
        QVERIFY(s.right().actions().contains(one));
        one->trigger();
        // Images in different formats compare as unequal even when they look the same, so both are
        // brought to RGB32 first.
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 s.right().grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    void staysReadableAtItsSmallestSize()
    {
        Shown s;
        // The resize reaches the plots through the layout, so pending events are processed before
        // they are measured.
        s.dock.resize(s.dock.minimumSizeHint());
        QApplication::processEvents();
        for (HistogramPlot *plot : {&s.left(), &s.right()}) {
            QVERIFY(plot->width() >= plot->minimumSizeHint().width());
            QVERIFY(plot->chartArea().width() >= 256);
            // Measured in lines of text, so that the limit grows with the font.
            QVERIFY(plot->chartArea().height() >= 3 * plot->fontMetrics().height());
        }
    }
};

QTEST_MAIN(HistogramDockTest)
#include "test_histogram_dock.moc"
