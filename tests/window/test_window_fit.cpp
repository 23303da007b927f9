// The window at any scale: prompt texts show whole beside the edit box,
// values printed in enlarged cells are as sharp as the screen, the Pixel
// Inspector keeps its width, and one Escape stops a command even with the
// menu bar holding the keyboard. Run at 1x and again at 2x.
#include "WindowTestKit.h"

#include "core/Rows.h"
#include "shell/PixelInspector.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

kit::Pixel ramp(int x, int y)
{
    return {static_cast<std::uint8_t>(37 * x + 11 * y), static_cast<std::uint8_t>(200 - 13 * x),
            static_cast<std::uint8_t>(90 + 21 * y), 0xFF};
}

// A widget drawn by itself, its children left out, at the screen's resolution.
QImage renderAlone(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QImage image((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

// Device pixels in the logical rectangle that differ from the background.
int inkIn(const QImage &image, QRect logical, QColor background)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect device(QPoint(qCeil(logical.left() * ratio), qCeil(logical.top() * ratio)),
                       QPoint(qFloor((logical.right() + 1) * ratio) - 1, qFloor((logical.bottom() + 1) * ratio) - 1));
    int ink = 0;
    for (int y = std::max(device.top(), 0); y <= std::min(device.bottom(), image.height() - 1); ++y)
        for (int x = std::max(device.left(), 0); x <= std::min(device.right(), image.width() - 1); ++x)
            ink += image.pixelColor(x, y).rgb() != background.rgb();
    return ink;
}

} // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    void everyPromptTextShowsWhole_data()
    {
        QTest::addColumn<QString>("item");
        for (const char *item : {"ZeroOrder1", "FirstOrder1", "Thresholding1", "Addnoise1"})
            QTest::newRow(item) << QString::fromLatin1(item);
    }

    // No ink of the text under the edit box, or beyond it: the text ends
    // before the box begins.
    void everyPromptTextShowsWhole()
    {
        QFETCH(QString, item);
        kit::Window w;
        w.trigger(qPrintable(item));
        TStatusBar *bar = w->StatusBar1;
        renderAlone(bar); // places the edit box for the font the text is drawn in
        const QImage image = renderAlone(bar);
        const QColor background = bar->palette().color(QPalette::Window);
        const QRect text = bar->panelTextRect(2);
        const int left = w->Edit1->geometry().left();
        QVERIFY(w->Edit1->isVisible());
        // Rows inside the panel's frame.
        const int top = text.top() + 2, bottom = text.bottom() - 2;
        QVERIFY2(inkIn(image, QRect(QPoint(text.left(), top), QPoint(left - 1, bottom)), background) > 0,
                 "the prompt text is drawn");
        QCOMPARE(inkIn(image, QRect(QPoint(left, top), QPoint(text.right() - 4, bottom)), background), 0);
        QVERIFY(w->Button1->geometry().left() >= w->Edit1->geometry().right());
    }

    // At a scale above 1 the enlarged picture is doubled from its logical
    // pixels; values drawn into it would be doubled too, every aligned 2 x 2
    // block of device pixels one colour.
    void cellValuesAreDrawnAtTheScreensResolution()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(3, 2, ramp)));
        if (w->Image_Org->devicePixelRatioF() < 2)
            QSKIP("needs a screen of twice the logical resolution (QT_SCALE_FACTOR=2)");
        w->Views()->setZoom({5});
        const QImage shown = w->Image_Org->grab().toImage();
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        int sharp = 0;
        for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 3; ++cx) {
                const QRect cell = w->Image_Org->cellOf(QPoint(cx, cy)).adjusted(2, 2, -2, -2); // off the grid
                int mixed = 0;
                for (int y = 2 * cell.top(); y + 1 < 2 * (cell.bottom() + 1); y += 2)
                    for (int x = 2 * cell.left(); x + 1 < 2 * (cell.right() + 1); x += 2) {
                        const QRgb a = shown.pixel(x, y);
                        mixed += shown.pixel(x + 1, y) != a || shown.pixel(x, y + 1) != a
                            || shown.pixel(x + 1, y + 1) != a;
                    }
                sharp += mixed > 0;
            }
        QCOMPARE(sharp, 6);
    }

    // The inspector is as wide as its widest values from the start; long
    // positions wrap. The views beside it never move.
    void inspectorKeepsItsWidth()
    {
        kit::Window w;
        w->findChild<QAction *>(QStringLiteral("PixelInspector1"))->trigger();
        QTest::qWait(50);
        const auto settled = [&] {
            QCoreApplication::processEvents();
            QTest::qWait(20);
            return std::pair(w->Inspector->width(), w->Views()->geometry());
        };
        const auto empty = settled();
        w.open(w.write("in.bmp", kit::makePicture(300, 200, ramp)));
        const auto opened = settled();
        QCOMPARE(opened, empty);
        w.trigger("FirstOrder1");
        w.typeAndStart("9"); // right-view positions of four digits beside the picture's
        for (const QPoint pixel : {QPoint(0, 0), QPoint(299, 199), QPoint(150, 7)}) {
            w->Inspector->inspect(pixel);
            QCOMPARE(settled(), opened);
            w->Inspector->pin(pixel);
            QCOMPARE(settled(), opened);
        }
        w->Inspector->pin(std::nullopt);
        w->Inspector->inspect(std::nullopt);
        QCOMPARE(settled(), opened);
    }

    // Every dock open at once on a small screen (the test's screen is 800 x
    // 800, 400 x 400 at twice the scale): the docks scroll their contents
    // rather than make the window larger than the screen.
    void allDocksOpenFitTheScreen()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(300, 200, ramp)));
        w->resize(320, 240);
        for (const char *dock : {"PixelInspector1", "Regions1", "Profile1", "Steps1", "Histogram1"})
            w->findChild<QAction *>(QLatin1String(dock))->trigger();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        const QSize screen = w->screen()->availableSize();
        for (const QSize size : {w->minimumSizeHint(), w->size()})
            QVERIFY2(size.width() <= screen.width() && size.height() <= screen.height(),
                     qPrintable(QStringLiteral("%1 x %2 on a screen of %3 x %4")
                                    .arg(size.width()).arg(size.height()).arg(screen.width()).arg(screen.height())));
    }

    // A menu opened and closed from the keyboard leaves the menu bar in
    // keyboard mode, where Escape would only leave that mode.
    void oneEscapeCancelsWithTheMenuBarHoldingTheKeys()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(40, 2000, ramp)));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form()));
        pixtarel::setStepPixelsCap(1);
        const auto steps = qScopeGuard([] { pixtarel::setStepPixelsCap(0); });
        w->slowWork = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        const pixtarel::PixelRows before = kit::viewPixels(w->Image_Cur);
        bool pressed = false;
        QTimer::singleShot(200, [&] {
            QVERIFY(w->busy());
            w->menuBar()->setActiveAction(w->View1->menuAction());
            QTRY_VERIFY(w->View1->isVisible());
            QTest::keyClick(w->View1, Qt::Key_Escape);
            QTRY_VERIFY(!w->View1->isVisible());
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus == w->menuBar());
            QTest::keyClick(focus, Qt::Key_Escape);
            pressed = true;
        });
        w.trigger("Meanfilter1");
        QVERIFY(pressed);
        QVERIFY(!w->busy());
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), before)); // cancelled: nothing shown
        QVERIFY(w->document().steps().empty());
    }
};

QTEST_MAIN(WindowFitTest)
#include "test_window_fit.moc"
