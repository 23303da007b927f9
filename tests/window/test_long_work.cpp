// Commands run off the window's thread: the window paints and answers
// meanwhile, the commands that touch the pictures are off, and a command
// refused for want of memory changes nothing.
#include "WindowTestKit.h"

#include "core/Rows.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <thread>
#include <utility>

using namespace pixtarel;

namespace {

kit::Pixel gradient(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 17), static_cast<std::uint8_t>(x ^ y), 0xFF};
}

// What a command must leave as it was when it does not run.
struct Snapshot {
    PixelRows org, cur, left, right;
    QStringList panels;
    bool promptShown = false;

    static Snapshot of(kit::Window &w)
    {
        Snapshot s{FormInspector::org(w.form()).clone(), std::as_const(FormInspector::cur(w.form())).clone(),
                   kit::viewPixels(w->Image_Org), kit::viewPixels(w->Image_Cur), {}, w->Edit1->isVisible()};
        for (int i = 0; i < 3; ++i)
            s.panels << w->StatusBar1->Panels(i)->Text();
        return s;
    }
    bool operator==(const Snapshot &o) const
    {
        return kit::sameBytes(org, o.org) && kit::sameBytes(cur, o.cur) && kit::sameColours(left, o.left)
            && kit::sameColours(right, o.right) && panels == o.panels && promptShown == o.promptShown;
    }
};

} // namespace

class LongWorkTest : public QObject {
    Q_OBJECT

private slots:
    // Labeling's one-second wait no longer holds the window: it repaints,
    // and until the wait is over the commands stay off (the menus stay), and
    // so does Open by a dropped file.
    void theWindowPaintsDuringLabelingsWaitWithItsCommandsOff()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(12, 9, gradient), 24));
        w->labelingPause = std::chrono::milliseconds(300);
        kit::PaintCounter counter(w->Image_Cur);
        bool checked = false;
        QTimer::singleShot(150, [&] {
            checked = true;
            QVERIFY(w.form().busy());
            for (const char *item : {"Nopen", "Meanfilter1", "Labelingbinary1", "Thresholding1"})
                QVERIFY2(!w->findChild<QAction *>(item)->isEnabled(), item);
            QVERIFY(w->Save1->isEnabled());
            QVERIFY(w->N4->menuAction()->isEnabled()); // the menus stay readable
            QMimeData dropped; // nor does a dropped picture open
            dropped.setUrls({QUrl::fromLocalFile(w.path("in.bmp"))});
            QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            enter.setAccepted(false);
            QApplication::sendEvent(&w.form(), &enter);
            QVERIFY(!enter.isAccepted());
            counter.paints = 0;
            w->Image_Cur->update();
        });
        w.trigger("Labelingbinary1");
        QVERIFY(checked);
        QVERIFY(counter.paints > 0);
        QVERIFY(!w.form().busy());
        QVERIFY(w->Meanfilter1->isEnabled());
        QVERIFY(w->Nopen->isEnabled());
    }

    // A command that lasts shows its rows, a Cancel button where Start sits
    // and a busy cursor; Escape stops it and every table, view, panel and
    // field is as it was. Run again, it completes.
    void escapeCancelsALongCommandAndNothingChanges_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("showsRows");
        QTest::newRow("complement, which rewrites the working image") << "Complement1" << QString() << true;
        QTest::newRow("noise, prompted") << "Addnoise1" << "20000000" << true;
        QTest::newRow("mean filter, shown only") << "Meanfilter1" << QString() << true;
        QTest::newRow("first order, resizing the view") << "FirstOrder1" << "3" << true;
        QTest::newRow("labeling, whose bar keeps its classic steps") << "Labelingbinary1" << QString() << false;
    }

    void escapeCancelsALongCommandAndNothingChanges()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(bool, showsRows);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(40, 200, gradient), 24));
        w.trigger("Thresholding1"); // a working image of its own, and a prompt to keep
        w.typeAndStart("100");
        const auto start = [&] {
            if (typed.isEmpty()) {
                w.trigger(item.toLatin1().constData());
            } else {
                w.trigger(item.toLatin1().constData());
                w.typeAndStart(typed);
            }
        };
        if (!typed.isEmpty()) {
            w.trigger(item.toLatin1().constData());
            w->Edit1->setText(typed);
        }
        const Snapshot before = Snapshot::of(w);

        // Every row a step of its own, each taking a while.
        setStepPixelsCap(1);
        const auto steps = qScopeGuard([] { setStepPixelsCap(0); });
        w->slowWork = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        bool looked = false;
        QTimer::singleShot(300, [&] {
            looked = true;
            QVERIFY(w->CancelButton->isVisible());
            QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor);
            QCOMPARE(w->ProgressBar1->Position() > 0, showsRows);
            QTest::keyClick(&w.form(), Qt::Key_Escape);
        });
        if (typed.isEmpty())
            w.trigger(item.toLatin1().constData());
        else
            w->Button1->click();
        QVERIFY(looked);
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(Snapshot::of(w) == before);
        QCOMPARE(w->ProgressBar1->Position(), 0);
        QVERIFY(!w->CancelButton->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w->Meanfilter1->isEnabled());

        w->slowWork = nullptr;
        start();
        QVERIFY(!(Snapshot::of(w) == before));
    }

    // Refused before it starts when the system cannot give what it needs:
    // the message says so and everything stays as it was, the prompt open.
    void aCommandWithoutTheMemoryItNeedsIsRefused_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("mean filter") << "Meanfilter1" << QString()
                                     << "Not enough memory for Mean filter of the working image: it needs 1 MB, and 0 MB are free.";
        QTest::newRow("labeling: labels and colours")
            << "Labelingbinary1" << QString()
            << "Not enough memory for Labeling of the image as loaded: it needs 1 MB, and 0 MB are free.";
        QTest::newRow("first order by 100: the result's size")
            << "FirstOrder1" << "100"
            << "Not enough memory for First order ×100 of the working image: it needs 6 MB, and 0 MB are free.";
    }

    void aCommandWithoutTheMemoryItNeedsIsRefused()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(12, 9, gradient), 24));
        // A table of this picture takes 432 bytes; labeling makes two.
        w->freeMemory = [&item] { return std::uint64_t{item == "Labelingbinary1" ? 500u : 400u}; };
        if (!typed.isEmpty()) {
            w.trigger(item.toLatin1().constData());
            w->Edit1->setText(typed);
        }
        const Snapshot before = Snapshot::of(w);
        if (!typed.isEmpty())
            w->Button1->click();
        else
            w.trigger(item.toLatin1().constData());
        QCOMPARE(w.takeMessages(), QStringList{message});
        QVERIFY(Snapshot::of(w) == before);

        w->freeMemory = [] { return UINT64_MAX; }; // and the window goes on as before
        if (!typed.isEmpty())
            w->Button1->click();
        else
            w.trigger(item.toLatin1().constData());
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(!kit::sameColours(kit::viewPixels(w->Image_Cur), before.right));
    }
};

QTEST_MAIN(LongWorkTest)
#include "test_long_work.moc"
