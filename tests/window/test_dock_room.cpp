// The docks beside the views at the size of a real screen: Step Through, the
// Pixel Inspector and Regions open at once, each shows its first lines
// without scrolling, and the views keep Step Through's cursor in sight as
// the docks take their room. Run on a 1600 x 1000 screen at twice the scale
// and on a 1280 x 800 screen as well as on the test's own.
#include "WindowTestKit.h"

#include "shell/StepThroughDock.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

kit::Pixel bands(int x, int y)
{
    const std::uint8_t v = (x / 7 + y / 5) % 2 ? 255 : 0;
    return {v, v, v, 0xFF};
}

} // namespace

class DockRoomTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        kit::useTestSettings();
    }

    void firstLinesShowWithoutScrolling()
    {
        kit::Window w;
        w->labelingPause = std::chrono::milliseconds(0);
        w.open(w.write("bands.bmp", kit::makePicture(300, 200, bands)));
        w.trigger("Labelingbinary1");
        for (const char *dock : {"PixelInspector1", "Regions1"})
            w->findChild<QAction *>(QLatin1String(dock))->trigger();
        w.trigger("StepThrough1");
        QTRY_VERIFY(w->session().stepping());
        QCoreApplication::processEvents();
        QTest::qWait(100);
        const QString screen = QStringLiteral("on a screen of %1 x %2 at %3 times")
                                   .arg(w->screen()->size().width())
                                   .arg(w->screen()->size().height())
                                   .arg(w->screen()->devicePixelRatio());

        const auto shownWhole = [&](QScrollArea *scroll, const char *name) {
            QVERIFY2(scroll, name);
            auto *widget = scroll->widget()->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(widget && widget->isVisible(), name);
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);
            const QRect at(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            QVERIFY2(scroll->viewport()->rect().contains(at),
                     qPrintable(QStringLiteral("%1 at %2, %3 (%4 x %5) in a dock %6 tall, %7")
                                    .arg(QLatin1String(name))
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(at.width())
                                    .arg(at.height())
                                    .arg(scroll->viewport()->height())
                                    .arg(screen)));
        };
        auto *stepper = qobject_cast<QScrollArea *>(w->Stepper->widget());
        for (const char *name : {"StepTitle", "StepPlay", "StepSlider", "StepPosition"})
            shownWhole(stepper, name);
        QVERIFY(w->Stepper->findChild<QWidget *>(QStringLiteral("StepPosition"))->property("text").toString().startsWith(
            QStringLiteral("At the start: nothing computed yet. Next: first pass, at (0, 0).")));
        auto *inspector = w->Inspector->findChild<QScrollArea *>(QStringLiteral("InspectorScroll"));
        for (const char *name : {"InspectorStory", "InspectorPosition", "InspectorLoaded", "InspectorRight"})
            shownWhole(inspector, name);
    }

    // Go to Pixel opens the inspector beside Step Through; its dock takes
    // room from the views once the layout settles, and the cursor stays in
    // sight after that.
    void goToPixelKeepsTheCursorInSight()
    {
        kit::Window w;
        w.open(w.write("bands.bmp", kit::makePicture(40, 30, bands)));
        w.trigger("IGSquantization1");
        w->Views()->setZoom({3});
        w->Inspector->hide();
        w.trigger("StepThrough1");
        QTRY_VERIFY(w->session().stepping());
        for (const QPoint p : {QPoint(30, 20), QPoint(39, 12), QPoint(0, 29), QPoint(20, 5)}) {
            w->Inspector->hide();
            QCoreApplication::processEvents();
            QTest::qWait(50);
            w->askPixel = [p] { return QStringLiteral("%1, %2").arg(p.x()).arg(p.y()); };
            w.trigger("GoToPixel1");
            QCoreApplication::processEvents();
            QTest::qWait(100);
            QVERIFY(w->Inspector->isVisible());
            QCOMPARE(w->session().stepCursor(), std::optional<QPoint>(p));
            const QRect cell = w->Image_Cur->cellOf(p);
            QVERIFY2(w->Image_Cur->rect().contains(cell),
                     qPrintable(QStringLiteral("(%1, %2) at %3, %4 in a view %5 x %6")
                                    .arg(p.x())
                                    .arg(p.y())
                                    .arg(cell.x())
                                    .arg(cell.y())
                                    .arg(w->Image_Cur->width())
                                    .arg(w->Image_Cur->height())));
        }
    }
};

QTEST_MAIN(DockRoomTest)
#include "test_dock_room.moc"
