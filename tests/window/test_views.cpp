// The views at every zoom: where they sit, which pixel is under the cursor,
// what they paint, and what the Pixel Inspector reports.
#include "WindowTestKit.h"

#include "ops/histogram/ChannelHistogram.h"
#include "ops/segment/LabelRegions.h"
#include "shell/HistogramDock.h"
#include "shell/KernelGrid.h"
#include "shell/view/ViewArea.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// Every pixel a different colour, so a wrong mapping shows.
PixelRows pattern(int width, int height)
{
    return kit::makePicture(width, height, [](int x, int y) -> kit::Pixel {
        return {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 13 + x / 3),
                static_cast<std::uint8_t>(x * y + 40), 0};
    });
}

QRgb pictureColour(const PixelRows &picture, int x, int y)
{
    const std::uint8_t *p = picture[y] + 4 * x;
    return qRgb(p[2], p[1], p[0]);
}

// A grid line: half the pixel, half middle grey.
QRgb gridded(QRgb colour)
{
    return qRgb(qRed(colour) / 2 + 64, qGreen(colour) / 2 + 64, qBlue(colour) / 2 + 64);
}

QRgb tableColour(const PixelRows &table, QPoint p)
{
    return pictureColour(table, p.x(), p.y());
}

QRgb viewColour(PictureView *view, QPoint p)
{
    const TColor c = kit::Canvas(view).Pixel(p.x(), p.y());
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The numbers a label shows, in order.
QList<int> numbers(const QWidget &form, const char *label)
{
    auto *found = form.findChild<QLabel *>(QString::fromLatin1(label));
    if (!found)
        qFatal("no label %s", label);
    QList<int> values;
    for (const QString &word : found->text().split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts))
        values.append(word.toInt());
    return values;
}

QList<int> rgbOf(QRgb c)
{
    return {qRed(c), qGreen(c), qBlue(c)};
}

QString labelText(const QWidget &form, const char *label)
{
    return form.findChild<QLabel *>(QString::fromLatin1(label))->text();
}

// Both views wholly inside the area, each showing a part of its picture
// that exists, the right one after the left.
void checkInSight(kit::Window &w, const char *when)
{
    const QRect client = w->ClientArea()->rect();
    for (PictureView *view : {w->Image_Org, w->Image_Cur}) {
        QVERIFY2(view->isVisible(), when);
        QVERIFY2(!view->geometry().isEmpty(), when);
        QVERIFY2(client.contains(view->geometry()), when);
        const QSize extent = view->zoomedSize();
        QVERIFY2(view->pan().x() >= 0 && view->pan().x() + view->width() <= extent.width(), when);
        QVERIFY2(view->pan().y() >= 0 && view->pan().y() + view->height() <= extent.height(), when);
    }
    QVERIFY2(w->Image_Cur->x() >= w->Image_Org->geometry().right() + ViewArea::kGap, when);
}

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

private slots:
    // After every Open, also the first, and after an enlargement followed by
    // a smaller picture, both views are in sight and the scroll position
    // shows them.
    void bothViewsAreAlwaysInSight()
    {
        kit::Window w;
        ViewArea *area = w->Views();
        for (QSize size : {QSize(64, 48), QSize(640, 480), QSize(3000, 40), QSize(40, 3000), QSize(1, 1)}) {
            w.open(w.write(QStringLiteral("p.bmp"), pattern(size.width(), size.height())));
            checkInSight(w, "after Open");
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            checkInSight(w, "scrolled to the far end");
            QCOMPARE(w->Image_Org->pan(), w->Image_Cur->pan()); // in step
        }

        w.open(w.write(QStringLiteral("small.bmp"), pattern(64, 48)));
        w.trigger("ZeroOrder1");
        w.typeAndStart(QStringLiteral("16"));
        QVERIFY(w->Image_Cur->Width() > 1000);
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        checkInSight(w, "after the enlargement, scrolled");
        w.open(w.write(QStringLiteral("small.bmp"), pattern(64, 48)));
        checkInSight(w, "after a smaller Open");
        QCOMPARE(w->Image_Cur->pan(), QPoint(0, 0));

        // At actual size, pictures that fit sit as they always have, whole.
        QVERIFY(area->sideBySide());
        QCOMPARE(w->Image_Org->geometry(), QRect(0, 0, 64, 48));
        QCOMPARE(w->Image_Cur->geometry(), QRect(64 + 20, 0, 64, 48));
        QCOMPARE(w->Image_Cur->Left(), 64 + 20);
    }

    // Pictures too wide to sit side by side share the width and scroll in
    // step: the same place of both stays in sight, also when the right one
    // is an enlargement.
    void theViewsScrollInStep()
    {
        kit::Window w;
        ViewArea *area = w->Views();
        w.open(w.write(QStringLiteral("wide.bmp"), pattern(2000, 30)));
        w.trigger("ActualSize1"); // it opened zoomed out to fit
        QVERIFY(!area->sideBySide());
        area->horizontalScrollBar()->setValue(700);
        QCOMPARE(w->Image_Org->pan().x(), 700);
        QCOMPARE(w->Image_Cur->pan().x(), 700);

        w.open(w.write(QStringLiteral("small.bmp"), pattern(300, 20)));
        w.trigger("ZeroOrder1");
        w.typeAndStart(QStringLiteral("4"));
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 2);
        const auto centreFraction = [](PictureView *view) {
            return (view->pan().x() + view->width() / 2.0) / view->zoomedSize().width();
        };
        QVERIFY(std::abs(centreFraction(w->Image_Org) - centreFraction(w->Image_Cur)) < 0.01);
    }

    // At every zoom, the pixel a point of either view shows is the pixel
    // the cursor there reports, also when scrolled.
    void theCursorFindsThePixelUnderIt()
    {
        kit::Window w;
        w.open(w.write(QStringLiteral("p.bmp"), pattern(50, 30)));
        ViewArea *area = w->Views();
        for (int step = Zoom::kMinStep; step <= Zoom::kMaxStep; ++step) {
            area->setZoom({step});
            QCOMPARE(area->zoom().step, step);
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 3);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 3);
            const int block = step < 0 ? 1 << -step : 1;
            for (PictureView *view : {w->Image_Org, w->Image_Cur}) {
                for (QPoint p : {QPoint(0, 0), QPoint(17, 9), QPoint(48, 28), QPoint(49, 29)}) {
                    const QPoint shown(p.x() / block * block, p.y() / block * block);
                    const QRect cell = view->cellOf(shown);
                    if (!view->rect().contains(cell.center()))
                        continue; // scrolled out of sight
                    for (QPoint corner : {cell.center(), cell.topLeft(), cell.bottomRight()})
                        if (view->rect().contains(corner) && (step > 0 || corner == cell.topLeft()))
                            QCOMPARE(view->pixelAt(corner), std::optional<QPoint>(shown));
                }
            }
        }
        area->setZoom({0});
        QCOMPARE(w->Image_Org->pixelAt(QPoint(50, 0)), std::nullopt);
    }

    // A picture enlarged on screen shows each pixel as a whole square, in
    // its own colour; a reduced one shows the first pixel of each block.
    void zoomedPaintingIsNearestNeighbour()
    {
        kit::Window w;
        const PixelRows nine = pattern(3, 3);
        w.open(w.write(QStringLiteral("nine.bmp"), nine));
        for (int step = 0; step <= 4; ++step) {
            w->Views()->setZoom({step});
            const QImage shot = w->Image_Org->grab().toImage();
            const int cell = 1 << step;
            QCOMPARE(shot.size(), QSize(3 * cell, 3 * cell));
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb colour = pictureColour(nine, x / cell, y / cell);
                    const bool grid = step >= 3 && (x % cell == 0 || y % cell == 0);
                    QCOMPARE(shot.pixel(x, y) | 0xFF000000, grid ? gridded(colour) : colour);
                }
        }

        // Scrolled by an odd amount, the runs at both edges are cut.
        const PixelRows wide = pattern(700, 300);
        w.open(w.write(QStringLiteral("wide.bmp"), wide));
        for (int step : {1, 2, 4}) {
            w->Views()->setZoom({step});
            w->Views()->horizontalScrollBar()->setValue(333);
            w->Views()->verticalScrollBar()->setValue(77);
            const QImage shot = w->Image_Cur->grab().toImage();
            const QPoint pan = w->Image_Cur->pan();
            QVERIFY(pan.x() % (1 << step) != 0);
            for (int y = 0; y < shot.height(); y += 3)
                for (int x = 0; x < shot.width(); ++x) {
                    const int vx = x + pan.x(), vy = y + pan.y();
                    const QRgb colour = pictureColour(wide, vx >> step, vy >> step);
                    const bool grid = step >= 3 && (vx % (1 << step) == 0 || vy % (1 << step) == 0);
                    QCOMPARE(shot.pixel(x, y) | 0xFF000000, grid ? gridded(colour) : colour);
                }
        }

        const PixelRows sixteen = pattern(16, 13);
        w.open(w.write(QStringLiteral("sixteen.bmp"), sixteen));
        for (int step : {-1, -2, -3, -4}) {
            w->Views()->setZoom({step});
            const QImage shot = w->Image_Cur->grab().toImage();
            const int block = 1 << -step;
            QCOMPARE(shot.size(), QSize((16 + block - 1) / block, (13 + block - 1) / block));
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    QCOMPARE(shot.pixel(x, y) | 0xFF000000, pictureColour(sixteen, x * block, y * block));
        }
    }

    // A view keeps what it made between repaints and moves it when scrolled:
    // whatever way it got there, it shows what a view painting afresh shows,
    // also after its picture or its size changed.
    void keptPaintingMatchesAFreshView()
    {
        kit::Window w;
        ViewArea *area = w->Views();
        w.open(w.write(QStringLiteral("wide.bmp"), pattern(700, 300)));
        const auto checkFresh = [&](const char *when) {
            PictureView *view = w->Image_Cur;
            const QImage shot = view->grab().toImage();
            PictureView fresh(nullptr, "Fresh", QRect());
            fresh.Picture()->Bitmap()->Share(view->Picture()->Bitmap()->image());
            fresh.setFont(view->font());
            fresh.setZoom(view->zoom());
            fresh.setPan(view->pan());
            fresh.resize(view->size());
            QVERIFY2(shot == fresh.grab().toImage(), qPrintable(QStringLiteral("%1 at zoom step %2, pan %3, %4")
                                                                     .arg(QLatin1String(when))
                                                                     .arg(view->zoom().step)
                                                                     .arg(view->pan().x())
                                                                     .arg(view->pan().y())));
        };
        QScrollBar *h = area->horizontalScrollBar();
        QScrollBar *v = area->verticalScrollBar();
        for (int step : {-2, 1, 3, 5}) {
            area->setZoom({step});
            checkFresh("zoomed");
            // Right, down, left, up, diagonally both ways, then out of reach of
            // what was made, by amounts that cut cells.
            for (QPoint by : {QPoint(37, 0), QPoint(0, 23), QPoint(-61, 0), QPoint(0, -9), QPoint(45, 31),
                              QPoint(-13, -29), QPoint(100000, 100000)}) {
                h->setValue(h->value() + by.x());
                v->setValue(v->value() + by.y());
                checkFresh("scrolled");
            }
        }
        w.trigger("Complement1");
        checkFresh("after a command");
        w->resize(w->size() + QSize(150, 90));
        checkFresh("in a larger window");
        w->resize(w->size() - QSize(300, 180));
        checkFresh("in a smaller window");
    }

    // From 32 times, each cell prints its values in black on a light pixel
    // and in white on a dark one.
    void valuesArePrintedInAContrastingColour()
    {
        kit::Window w;
        const PixelRows two = kit::makePicture(2, 1, [](int x, int) -> kit::Pixel {
            return x == 0 ? kit::Pixel{240, 240, 240, 0} : kit::Pixel{10, 20, 30, 0};
        });
        w.open(w.write(QStringLiteral("two.bmp"), two));
        w->Views()->setZoom({5});
        const QImage shot = w->Image_Org->grab().toImage();
        const auto count = [&](int cellX, auto isText) {
            int n = 0;
            for (int y = 1; y < 32; ++y)
                for (int x = 1; x < 32; ++x)
                    n += isText(qGray(shot.pixel(cellX * 32 + x, y)));
            return n;
        };
        QVERIFY(count(0, [](int grey) { return grey < 60; }) > 20);
        QVERIFY(count(1, [](int grey) { return grey > 200; }) > 20);
    }

    // Ctrl and the wheel zoom about the cursor: the pixel under it stays.
    void theWheelZoomsAboutTheCursor()
    {
        kit::Window w;
        w.open(w.write(QStringLiteral("p.bmp"), pattern(200, 150)));
        ViewArea *area = w->Views();
        area->setZoom({1});
        const QPoint at = w->Image_Cur->geometry().topLeft() + QPoint(61, 33);
        const std::optional<QPoint> before = w->Image_Cur->pixelAt(at - w->Image_Cur->pos());
        QVERIFY(before);
        QWheelEvent wheel(QPointF(at), QPointF(area->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
        QCOMPARE(area->zoom().step, 3);
        QCOMPARE(w->Image_Cur->pixelAt(at - w->Image_Cur->pos()), before);
    }

    void theKeysZoom()
    {
        kit::Window w;
        w.open(w.write(QStringLiteral("p.bmp"), pattern(20, 10)));
        ViewArea *area = w->Views();
        QTest::keyClick(&w.form(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(area->zoom().step, 1);
        QTest::keyClick(&w.form(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(&w.form(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(area->zoom().step, -1);
        QTest::keyClick(&w.form(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(area->zoom().step, 0);
        w.trigger("ZoomToFit1");
        QCOMPARE(area->zoom(), area->fittingZoom());
        QVERIFY(area->sideBySide());
        QVERIFY(w->Image_Org->width() == w->Image_Org->zoomedSize().width());
        area->setZoom({Zoom::kMaxStep});
        QVERIFY(!w->ZoomIn1->isEnabled());
        w.trigger("ZoomIn1");
        QCOMPARE(area->zoom().step, Zoom::kMaxStep);
    }

    // The right view's line names what it shows and from which picture.
    void theInspectorSaysWhatTheRightViewShows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("story");
        QTest::newRow("median") << "Mediamfilter1" << "" << "Median filter of the image as loaded";
        QTest::newRow("mean") << "Meanfilter1" << "" << "Mean filter of the working image";
        QTest::newRow("complement") << "Complement1" << "" << "Complement of the working image";
        QTest::newRow("threshold") << "Thresholding1" << "128" << "Thresholding at 128 of the working image";
        QTest::newRow("noise") << "Addnoise1" << "5" << "Impulse noise, 5 points of the working image";
        QTest::newRow("zero order") << "ZeroOrder1" << "3" << "Zero order ×3 of the working image";
        QTest::newRow("first order") << "FirstOrder1" << "2" << "First order ×2 of the working image";
        QTest::newRow("IGS") << "IGSquantization1" << "" << "IGS quantization of the image as loaded";
        QTest::newRow("equalize") << "Histogramequalization1" << "" << "Histogram equalization of the working image";
        QTest::newRow("prewitt") << "Prewitt1" << "" << "Prewitt edges of the working image";
    }
    void theInspectorSaysWhatTheRightViewShows()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(QString, story);
        kit::Window w;
        w.open(w.write(QStringLiteral("p.bmp"), pattern(9, 7)));
        QCOMPARE(w->Inspector->state().story, QStringLiteral("the image as loaded"));
        w.trigger(item.toLatin1().constData());
        if (!typed.isEmpty())
            w.typeAndStart(typed);
        QCOMPARE(w->Inspector->state().story, story);
    }

    // The three buffers and the neighbourhood the last command read, after
    // commands that follow each buffer rule.
    void theInspectorShowsEveryBuffer()
    {
        kit::Window w;
        const PixelRows picture = pattern(9, 7);
        w.open(w.write(QStringLiteral("p.bmp"), picture));
        w.trigger("PixelInspector1");
        QVERIFY(w->Inspector->isVisible());
        const PixelRows &loaded = FormInspector::org(w.form());
        const PixelRows &working = FormInspector::cur(w.form());

        const auto checkAt = [&](QPoint p, const PixelRows &read) {
            w->Inspector->inspect(p);
            QCOMPARE(numbers(w.form(), "InspectorLoaded"), rgbOf(tableColour(loaded, p)));
            QCOMPARE(numbers(w.form(), "InspectorWorking"), rgbOf(tableColour(working, p)));
            const QPoint q = w->Inspector->rightPixelOf(p);
            QCOMPARE(numbers(w.form(), "InspectorRight"), rgbOf(viewColour(w->Image_Cur, q)));
            QCOMPARE(numbers(w.form(), "InspectorCentre"), rgbOf(viewColour(w->Image_Cur, q)));
            // A filter's window is drawn as its grid, one channel at a time;
            // otherwise the 3 x 3 around the pixel shows all three.
            const bool grid = !w->Inspector->grid().empty();
            for (int i = 0; i < 9; ++i) {
                const QPoint n = p + QPoint(i % 3 - 1, i / 3 - 1);
                const QByteArray name = QStringLiteral("Neighbour%1%2").arg(i / 3).arg(i % 3).toLatin1();
                QCOMPARE(w.form().findChild<QLabel *>(QLatin1String(name))->isVisibleTo(w->Inspector), !grid);
                if (!grid)
                    QCOMPARE(numbers(w.form(), name.constData()), rgbOf(tableColour(read, n)));
            }
            int cells = 0; // each cell of the grid: the red value read at its place
            const QRegularExpression cell(QStringLiteral("\\((\\d+), (\\d+)\\) (\\d+)"));
            for (auto found = cell.globalMatch(w->Inspector->gridText()); found.hasNext(); ++cells) {
                const QRegularExpressionMatch m = found.next();
                const QPoint at(m.captured(1).toInt(), m.captured(2).toInt());
                QCOMPARE(m.captured(3).toInt(), rgbOf(tableColour(read, at))[0]);
            }
            QCOMPARE(cells > 0, grid);
        };

        // Before any command, the 3 x 3 is not said to be read by one.
        checkAt(QPoint(2, 2), loaded);
        QCOMPARE(labelText(w.form(), "InspectorNeighbourhood"), QStringLiteral("3 × 3 of the image as loaded:"));

        w.trigger("Thresholding1");
        w.typeAndStart(QStringLiteral("100"));
        w.trigger("Mediamfilter1"); // reads the image as loaded, shows only
        checkAt(QPoint(4, 3), loaded);
        QVERIFY(labelText(w.form(), "InspectorNeighbourhood").contains(QStringLiteral("image as loaded")));

        w.trigger("Histogramequalization1"); // reads the working image, shows only
        checkAt(QPoint(1, 1), working);
        QVERIFY(labelText(w.form(), "InspectorNeighbourhood").contains(QStringLiteral("which the last command read")));

        // Complement rewrites the picture it read; the 3 x 3 shows it as read.
        const PixelRows before = working.share();
        w.trigger("Complement1");
        QVERIFY(!kit::sameBytes(before, working));
        checkAt(QPoint(7, 5), before);
        QVERIFY(labelText(w.form(), "InspectorNeighbourhood").contains(QStringLiteral("as the last command read it")));

        w.trigger("Labelingbinary1");
        const int regions = pixtarel::labelRegions(loaded).regionCount();
        QCOMPARE(w->Inspector->state().story,
                 QStringLiteral("Labeling of the image as loaded: %1 regions").arg(regions));
        checkAt(QPoint(2, 5), loaded);

        w.trigger("ZeroOrder1");
        w.typeAndStart(QStringLiteral("3"));
        QCOMPARE(w->Inspector->rightPixelOf(QPoint(2, 1)), QPoint(8, 5)); // past the margin of 2
        checkAt(QPoint(2, 1), working);
        // Hovering the enlarged view inspects the pixel it was enlarged from.
        const QPoint over = w->Image_Cur->cellOf(QPoint(10, 7)).center();
        QTest::mouseMove(w->Image_Cur, over);
        QCOMPARE(w->Inspector->inspected(), std::optional<QPoint>(QPoint(2, 1)));
    }

    // Over an enlarged right view every cell reports its own value and the
    // source pixel the enlargement took it from, past the margin of
    // factor - 1 rows and columns that belongs to no source pixel; a click
    // marks the very cell clicked.
    void theInspectorFollowsEveryCellOfAnEnlargement_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("factor");
        for (const char *item : {"ZeroOrder1", "FirstOrder1"})
            for (int factor : {2, 3, 5})
                QTest::addRow("%s x%d", item, factor) << QString::fromLatin1(item) << factor;
    }
    void theInspectorFollowsEveryCellOfAnEnlargement()
    {
        QFETCH(QString, item);
        QFETCH(int, factor);
        kit::Window w;
        w.open(w.write(QStringLiteral("p.bmp"), pattern(3, 2)));
        w.trigger("PixelInspector1");
        w.trigger(item.toLatin1().constData());
        w.typeAndStart(QString::number(factor));
        w->resize(2400, 1400); // every cell in sight at 32x
        QCoreApplication::processEvents();
        w->Views()->setZoom({5});
        const PixelRows &working = FormInspector::cur(w.form());
        const int a = factor;
        QCOMPARE(w->Image_Cur->Picture()->Bitmap()->Width(), 4 * a - 1);
        for (int y = 0; y < 3 * a - 1; ++y) {
            for (int x = 0; x < 4 * a - 1; ++x) {
                const QPoint cell(x, y);
                QTest::mouseMove(w->Image_Cur, w->Image_Cur->cellOf(cell).center());
                const QString where = QStringLiteral("cell %1, %2").arg(x).arg(y);
                QVERIFY2(w->Inspector->inspectedRight() == cell, qPrintable(where));
                QVERIFY2(numbers(w.form(), "InspectorRight") == rgbOf(viewColour(w->Image_Cur, cell)),
                         qPrintable(where));
                if (x < a - 1 || y < a - 1) {
                    QVERIFY2(!w->Inspector->inspected(), qPrintable(where));
                    QVERIFY2(viewColour(w->Image_Cur, cell) == qRgb(0, 0, 0), qPrintable(where));
                    continue;
                }
                const QPoint source((x - a + 1) / a, (y - a + 1) / a);
                QVERIFY2(w->Inspector->inspected() == source, qPrintable(where));
                // Zero order copies the source pixel everywhere in its block;
                // first order shows it unblended at its own place.
                const bool copied = item == QLatin1String("ZeroOrder1") || w->Inspector->rightPixelOf(source) == cell;
                if (copied)
                    QVERIFY2(viewColour(w->Image_Cur, cell) == tableColour(working, source), qPrintable(where));
            }
        }
        const QPoint clicked(3 * a, 2 * a);
        QTest::mouseClick(w->Image_Cur, Qt::LeftButton, {}, w->Image_Cur->cellOf(clicked).center());
        QCOMPARE(w->Image_Cur->markedPixel(), std::optional<QPoint>(clicked));
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(2, 1)));
        QCOMPARE(w->Image_Org->markedPixel(), std::optional<QPoint>(QPoint(2, 1)));
    }

    // "How it was computed" follows the pixel inspected, ends in the value the
    // right view shows, and says plainly where there is no value to explain.
    void theInspectorExplainsThePixel()
    {
        kit::Window w;
        w.trigger("PixelInspector1");
        const auto explanation = [&] { return w->Inspector->explanationText(); };
        QVERIFY(explanation().contains(QStringLiteral("No picture is open")));

        w.open(w.write(QStringLiteral("p.bmp"), pattern(6, 5)));
        w->resize(2400, 1400); // the enlarged right view in sight at 32x
        QCoreApplication::processEvents();
        w->Views()->setZoom({5});
        const auto hover = [&](QPoint cell) {
            QTest::mouseMove(w->Image_Cur, w->Image_Cur->cellOf(cell).center());
            return explanation();
        };
        QVERIFY(hover(QPoint(2, 2)).contains(QStringLiteral("No command has run")));

        w.trigger("Meanfilter1");
        const QString mean = hover(QPoint(2, 3));
        QCOMPARE(mean, QString::fromStdString(pixtarel::explanationText(w.form().document().explain(2, 3))));
        const QList<int> shown = rgbOf(viewColour(w->Image_Cur, QPoint(2, 3)));
        QVERIFY2(mean.endsWith(QStringLiteral("Result: R %1, G %2, B %3\n").arg(shown[0]).arg(shown[1]).arg(shown[2])),
                 qPrintable(mean));
        QVERIFY(mean.contains(QStringLiteral("× 0.11")));
        const QString border = hover(QPoint(0, 3));
        QVERIFY(border.contains(QStringLiteral("border")));

        // Ctrl+C in the explanation copies it, not the picture.
        auto *text = w.form().findChild<QPlainTextEdit *>(QStringLiteral("InspectorExplanation"));
        text->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), border);

        w.trigger("FirstOrder1");
        w.typeAndStart(QStringLiteral("3"));
        QVERIFY(hover(QPoint(1, 7)).contains(QStringLiteral("lies in the margin")));
        w.trigger("Meanfilter1");
        const QString leftOver = hover(QPoint(10, 12));
        QVERIFY2(
            leftOver.contains(QStringLiteral("Left over from First order ×3 of the working image; Mean filter painted "
                                             "only the top-left 6 × 5; Save writes the whole right view (20 × 17)")),
            qPrintable(leftOver));
        QVERIFY(leftOver.contains(QStringLiteral("Result:")));
    }

    // Noise of many points is explained only when asked: the replay of its
    // draws runs with the window's progress and ends in the pixel's value.
    void aLongNoiseReplayWaitsForItsButton()
    {
        kit::Window w;
        w.trigger("PixelInspector1");
        w.open(w.write(QStringLiteral("p.bmp"), pattern(3, 2)));
        w.trigger("Addnoise1");
        w.typeAndStart(QStringLiteral("1100000"));
        w->Views()->setZoom({5});
        QTest::mouseClick(w->Image_Cur, Qt::LeftButton, {}, w->Image_Cur->cellOf(QPoint(2, 1)).center());
        QVERIFY(w->Inspector->explanationText().contains(QStringLiteral("press Replay the draws")));
        auto *replay = w.form().findChild<QPushButton *>(QStringLiteral("InspectorReplay"));
        QVERIFY(replay && replay->isVisible());
        replay->click();
        const QString replayed = w->Inspector->explanationText();
        const QList<int> shown = rgbOf(viewColour(w->Image_Cur, QPoint(2, 1)));
        QVERIFY2(replayed.endsWith(QStringLiteral("Result: R %1, G %2, B %3\n").arg(shown[0]).arg(shown[1]).arg(shown[2])),
                 qPrintable(replayed));
        QVERIFY(replayed.contains(QStringLiteral("1100000 points drawn from seed")));
        QVERIFY(!replay->isVisible());
    }

    // The histograms follow every command while shown, and the threshold
    // typed so far is marked while the threshold prompt is open.
    void theHistogramsFollowTheViews()
    {
        kit::Window w;
        const PixelRows picture = pattern(31, 17);
        w.open(w.write(QStringLiteral("p.bmp"), picture));
        w.trigger("Histogram1");
        QVERIFY(w->Histograms->isVisible());
        const auto counted = [](PictureView *view) {
            return pixtarel::channelHistograms(kit::viewPixels(view)).red;
        };
        QCOMPARE(w->Histograms->leftPlot()->counts()->red, counted(w->Image_Org));
        w.trigger("Complement1");
        QCOMPARE(w->Histograms->rightPlot()->counts()->red, counted(w->Image_Cur));
        QVERIFY(w->Histograms->rightPlot()->counts()->red != w->Histograms->leftPlot()->counts()->red);

        QCOMPARE(w->Histograms->rightPlot()->marker(), std::nullopt);
        w.trigger("Thresholding1");
        w->Edit1->setText(QStringLiteral("97"));
        QCOMPARE(w->Histograms->rightPlot()->marker(), std::optional<int>(97));
        QCOMPARE(w->Histograms->leftPlot()->marker(), std::optional<int>(97));
        w->Edit1->setText(QStringLiteral("9x"));
        QCOMPARE(w->Histograms->rightPlot()->marker(), std::nullopt);
        w.typeAndStart(QStringLiteral("120"));
        QCOMPARE(w->Histograms->rightPlot()->marker(), std::nullopt); // the prompt closed
        QCOMPARE(w->Histograms->rightPlot()->counts()->red, counted(w->Image_Cur));

        // Another picture: the left view is counted again, only now.
        w.open(w.write(QStringLiteral("q.bmp"), pattern(13, 40)));
        QCOMPARE(w->Histograms->leftPlot()->counts()->red, counted(w->Image_Org));
        QCOMPARE(w->Histograms->rightPlot()->counts()->red, counted(w->Image_Cur));
    }

    // A click pins a pixel, marked in both views; the arrow keys move it and
    // Escape lets it go.
    void aClickPinsAPixel()
    {
        kit::Window w;
        w.open(w.write(QStringLiteral("p.bmp"), pattern(9, 7)));
        w.trigger("PixelInspector1");
        w->Views()->setZoom({3});
        QTest::mouseClick(w->Image_Org, Qt::LeftButton, {}, w->Image_Org->cellOf(QPoint(3, 2)).center());
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(3, 2)));
        QTest::mouseMove(w->Image_Org, w->Image_Org->cellOf(QPoint(6, 6)).center());
        QCOMPARE(w->Inspector->inspected(), std::optional<QPoint>(QPoint(3, 2))); // pinned holds
        QTest::keyClick(w->Image_Org, Qt::Key_Right);
        QTest::keyClick(w->Image_Org, Qt::Key_Down);
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(4, 3)));
        QVERIFY(labelText(w.form(), "InspectorPosition").startsWith(QStringLiteral("x 4, y 3")));
        // The mark: a white ring around the pinned cell in both views.
        for (PictureView *view : {w->Image_Org, w->Image_Cur}) {
            const QImage shot = view->grab().toImage();
            const QRect cell = view->cellOf(QPoint(4, 3));
            QCOMPARE(shot.pixel(cell.left() - 2, cell.center().y()) | 0xFF000000, qRgb(255, 255, 255));
        }
        QTest::keyClick(w->Image_Org, Qt::Key_Escape);
        QCOMPARE(w->Inspector->pinned(), std::nullopt);
    }
};

QTEST_MAIN(ViewsTest)
#include "test_views.moc"
