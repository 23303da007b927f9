// The window as it starts: caption, menu, status bar and its controls.
#include "WindowTestKit.h"

#include <QMenuBar>
#include <QTest>

// Checks the main window as a user first meets it: caption, menus, prompts, status bar layout,
// closing and error messages. Each test builds its own kit::Window, so no state passes from one to
// the next, and a function ending in _data supplies the rows on which its namesake is run once per
// row. Items are mostly triggered by object name through the kit, after which the window's
// controls, the messages collected by the kit and the form's buffers seen through FormInspector
// are compared. The worker test runs two windows side by side, one driven through the controls and
// one by direct calls.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsMaximizedWithItsCaption()
    {
        kit::Window w;
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixtarel"));
        QVERIFY(w->isMaximized());
        // No picture has been opened yet, so the form must report itself as not loaded, with width
        // 0 and prompt mode 0.
        QVERIFY(!FormInspector::loaded(w.form()));
        QCOMPARE(FormInspector::width(w.form()), 0);
        QCOMPARE(FormInspector::promptMode(w.form()), 0);
    }

    void menuCaptionsInOrder()
    {
        kit::Window w;
        // An action without text, such as a separator, adds an empty string, so the position of
        // separators is checked along with the captions.
        const auto captions = [](QMenu *menu) {
            QStringList list;
            for (QAction *action : menu->actions())
                list << action->text();
            return list;
        };
        QStringList top;
        for (QAction *action : w->menuBar()->actions())
            top << action->text();
        QCOMPARE(top, (QStringList{"File", "Preprocess", "Edge detection", "Segmentation", "Edit", "View"}));
        // The classic items keep their order; the additions sit where desktops put them.
        QCOMPARE(captions(w->Nfile), (QStringList{"Open", "Open Recent", "Compare With…", "", "Save", "Save Steps…",
                                                  "Export Regions…", "", "Close"}));
        // The comparison is exact, spelling included: a caption changed in the menu has to be
        // changed here too.
        QCOMPARE(captions(w->N4), (QStringList{"Add gausian noise", "IGS quantization", "Uniform quantization",
                                               "Complement", "Mean filter", "Midpoint filiter", "Mediam filter",
                                               "Enlargement", "Thresholding", "Histogram equalization"}));
        QCOMPARE(captions(w->Enlargement1), (QStringList{"Zero Order", "First Order"}));
        QCOMPARE(captions(w->Edgedetection1), QStringList{"Prewitt"});
        QCOMPARE(captions(w->Segmentation1), QStringList{"Binary Image Labeling"});
    }

    // The prompts as the window shows them; other tests take them from the
    // command table, so this is where a changed text is caught.
    void promptTexts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("Zero Order") << "ZeroOrder1" << QStringLiteral("輸入倍數大小:");
        QTest::newRow("First Order") << "FirstOrder1" << QStringLiteral("輸入倍數大小:");
        QTest::newRow("Thresholding") << "Thresholding1" << QStringLiteral("輸入分界值:");
        QTest::newRow("Add gausian noise") << "Addnoise1" << QStringLiteral("輸入雜訊點數:");
    }

    void promptTexts()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        kit::Window w;
        // No picture is opened first, so this also shows that the prompt appears in the third
        // panel (index 2) as soon as the item is triggered.
        w.trigger(qPrintable(item));
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), text);
        QCOMPARE(kit::promptText(qPrintable(item)), text);
    }

    void everyItemIsReachableByName_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Nopen", "Save1", "N3", "Addnoise1", "IGSquantization1", "Generalquantization",
                                 "Complement1", "Meanfilter1", "Midpointfiliter1", "Mediamfilter1", "ZeroOrder1",
                                 "FirstOrder1", "Thresholding1", "Histogramequalization1", "Prewitt1",
                                 "Labelingbinary1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyItemIsReachableByName()
    {
        QFETCH(QString, name);
        kit::Window w;
        // findChild matches the object name and the type, and returns null when either differs.
        // QVERIFY leaves the function on failure, so isEnabled() is not reached with a null item.
        auto *item = w->findChild<QAction *>(name);
        QVERIFY(item);
        QVERIFY(item->isEnabled());
    }

    // Start hands the typed number to the worker of the armed mode; each
    // worker, called by itself with that value, must give the same pictures.
    void workersDoWhatStartDoes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        // The number selects a case of the switch in workersDoWhatStartDoes(); a new row needs a
        // matching case there, or no worker is called.
        QTest::addColumn<int>("worker");
        QTest::newRow("zero order") << "ZeroOrder1" << "3" << 0;
        QTest::newRow("first order") << "FirstOrder1" << "3" << 1;
        QTest::newRow("threshold") << "Thresholding1" << "100" << 2;
        QTest::newRow("noise") << "Addnoise1" << "40" << 3;
    }

    void workersDoWhatStartDoes()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(int, worker);
        // The largest bytes in this 7 by 5 picture are 30 * 6 = 180, 40 * 4 = 160 and 6 * 4 * 9 =
        // 216, so no colour wraps round and neighbouring pixels differ.
        const PixelRows picture = kit::makePicture(7, 5, [](int x, int y) -> kit::Pixel {
            return {static_cast<std::uint8_t>(30 * x), static_cast<std::uint8_t>(40 * y),
                    static_cast<std::uint8_t>(x * y * 9), 0};
        });
        kit::Window started;
        started.open(started.write("in.bmp", picture));
        started.trigger(qPrintable(item));
        // The text takes the whole route of a user's input: the item arms the mode, then the
        // number is typed and Start pressed. The order matters, since Start acts on the mode armed
        // before it.
        started.typeAndStart(typed);
        QVERIFY(started.takeMessages().isEmpty());

        kit::Window called;
        called.open(called.write("in.bmp", picture));
        const int n = typed.toInt();
        TApplication::Call([&] {
            switch (worker) {
            case 0: called->EnlargeZeroOrder(n); break;
            case 1: called->EnlargeFirstOrder(static_cast<float>(n)); break;
            case 2: called->ThresholdImage(n); break;
            case 3: called->AddImpulseNoise(n); break;
            }
        });
        // Checked before the pictures, so that an error reported during the direct call shows up
        // as its message and not just as a difference in pixels.
        QCOMPARE(called.takeMessages(), QStringList());
        // Both the working image and the right view are compared, because a worker could update
        // one and not the other. For the noise row this also demands that two fresh windows given
        // 40 produce identical noise.
        QVERIFY(kit::sameBytes(FormInspector::cur(called.form()), FormInspector::cur(started.form())));
        QVERIFY(kit::sameBytes(kit::viewPixels(called->Image_Cur), kit::viewPixels(started->Image_Cur)));
    }

    void statusBarPanelsAndPromptControls()
    {
        kit::Window w;
        // QTRY_VERIFY runs the event loop while it waits, so the progress bar may be moved into
        // the status bar after construction. The positions below are relative to that parent, so
        // this has to come first.
        QTRY_VERIFY(w->ProgressBar1->parentWidget() == w->StatusBar1);
        QCOMPARE(w->StatusBar1->height(), 29);
        const QRect panel1 = w->StatusBar1->panelRect(1);
        QCOMPARE(w->StatusBar1->panelRect(0).width(), 150);
        QCOMPARE(panel1.left(), 150);
        QCOMPARE(panel1.width(), 158);
        // QRect::right() is left + width - 1, hence the + 1: the third panel must reach exactly to
        // the end of the bar.
        QCOMPARE(w->StatusBar1->panelRect(2).right() + 1, w->StatusBar1->width());
        // With panel 1 starting at 150, the bar stands at 152, the edit field at 413 and the
        // button at 536. The field is 121 wide and ends at 534, which leaves 2 pixels before the
        // button.
        QCOMPARE(w->ProgressBar1->x(), panel1.left() + 2);
        QCOMPARE(w->Edit1->x(), panel1.left() + 263);
        QCOMPARE(w->Button1->x(), panel1.left() + 386);
        QCOMPARE(w->ProgressBar1->height(), panel1.height());
        QCOMPARE(w->Edit1->height(), panel1.height());
        QCOMPARE(w->ProgressBar1->width(), 150);
        QCOMPARE(w->Edit1->width(), 121);
        QCOMPARE(w->Button1->width(), 75);
        QCOMPARE(w->ProgressBar1->Position(), 0);
        // This is the range before any picture is open; opening one sets it to the number of
        // pixels.
        QCOMPARE(w->ProgressBar1->Max(), 1000);
        QVERIFY(!w->Edit1->Visible());
        QVERIFY(!w->Button1->Visible());
        QVERIFY(w->ProgressBar1->Visible());
        QCOMPARE(w->Button1->text(), QStringLiteral("Start"));
        QCOMPARE(w->StatusBar1->FontSize(), 12);
        for (int i = 0; i < 3; ++i)
            QVERIFY(w->StatusBar1->Panels(i)->Text().isEmpty());
    }

    void controlsFollowPanelOneOnResize()
    {
        kit::Window w;
        // The window starts maximized, so it is put back to normal before a size is asked for.
        w->showNormal();
        w->resize(900, 500);
        QTest::qWait(50);
        // Only Edit1 is polled; Button1 is then checked once, which relies on both being placed in
        // the same pass.
        QTRY_COMPARE(w->Edit1->x(), w->StatusBar1->panelRect(1).left() + 263);
        QCOMPARE(w->Button1->x(), w->StatusBar1->panelRect(1).left() + 386);
    }

    void closeEndsWithoutAQuestion()
    {
        kit::Window w;
        w.trigger("N3");
        QVERIFY(!w->isVisible());
        QVERIFY(w.takeMessages().isEmpty());
    }

    void errorsInHandlersAreShownAndTheWindowGoesOn()
    {
        kit::Window w;
        w->Thresholding1->trigger();
        w.typeAndStart(QStringLiteral("abc"));
        // The message quotes the typed text. The window must still be visible afterwards, so a
        // failed conversion ends the handler but not the program.
        QCOMPARE(w.takeMessages(), QStringList{"'abc' is not a valid integer value"});
        QVERIFY(w->isVisible());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here,
// after the class, for its slots to be known to Qt.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
