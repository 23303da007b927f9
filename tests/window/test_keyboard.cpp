// The window from the keyboard: shortcuts, the menu bar, and the prompt,
// which can be answered without the mouse.
#include "WindowTestKit.h"

#include "document/Document.h"
#include "shell/HistogramDock.h"
#include "shell/RegionsDock.h"
#include "shell/PixelInspector.h"

#include <QLabel>
#include <QDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Gives each pixel of the 6 × 4 picture a colour of its own, so a moved or altered pixel shows up
// in a comparison. The casts keep the low eight bits: in the 30 × 20 picture the first value at x
// = 29 is 30 * 29 = 870, stored as 102.
kit::Pixel ramp(int x, int y)
{
    return {static_cast<std::uint8_t>(30 * x), static_cast<std::uint8_t>(50 * y), static_cast<std::uint8_t>(x * y), 0};
}

// A shown window with a picture, ready for keys.
void ready(kit::Window &w)
{
    w.open(w.write("in.bmp", kit::makePicture(6, 4, ramp)));
    // hasFocus() is true only in the active window, so the tests that check focus need the
    // activation to be over before the first key is sent.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
}

} // namespace

// Each test builds its own kit::Window, so no state passes from one slot to the next and their
// order does not matter. Shortcuts go to the form with keySequence(); keys meant for one control
// go straight to that widget with keyClick(). Where focus or a menu changes through the event
// loop, a QTRY_ check waits for it, since the next key would otherwise reach the wrong place. A
// slot ending in _data supplies the rows for the slot of the same name.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // The item column holds the action's object name, by which fileShortcuts() finds it and
    // decides which of the three effects to expect.
    void fileShortcuts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Open") << "Nopen" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("Save") << "Save1" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("Close") << "N3" << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }

    // Each row checks all three effects, so a key must do its own job and neither of the others:
    // Ctrl+S has to raise the save count by one, leave the open count alone and keep the window
    // visible.
    void fileShortcuts()
    {
        QFETCH(QString, item);
        QFETCH(QKeySequence, keys);
        kit::Window w;
        ready(w);
        QCOMPARE(w->findChild<QAction *>(item)->shortcut(), keys);
        // The counts are compared as differences, so a dialog run during ready() would not be
        // mistaken for one the key caused.
        const int opens = w.openDialogRuns();
        const int saves = w.saveDialogRuns();
        QTest::keySequence(&w.form(), keys);
        QCOMPARE(w.openDialogRuns() - opens, item == "Nopen" ? 1 : 0);
        QCOMPARE(w.saveDialogRuns() - saves, item == "Save1" ? 1 : 0);
        QCOMPARE(w->isVisible(), item != "N3");
    }

    // Walks the command table instead of a list of names, so a command added later is covered too.
    // Entries that read nothing are skipped; an action of any other entry that gains a shortcut
    // fails here, with its item name in the message.
    void theOtherCommandsHaveNoShortcut()
    {
        kit::Window w;
        for (const pixtarel::Command &command : pixtarel::commands())
            if (command.reads != pixtarel::Reads::Nothing)
                QVERIFY2(w->findChild<QAction *>(command.item)->shortcuts().isEmpty(), command.item);
    }

    void f10OpensTheFirstMenu()
    {
        kit::Window w;
        ready(w);
        QVERIFY(!w->Nfile->isVisible());
        QTest::keyClick(&w.form(), Qt::Key_F10);
        QTRY_VERIFY(w->Nfile->isVisible());
        // The active action shows that the menu was opened through the menu bar, which the Right
        // key in aWholeExerciseByKeysOnly() depends on to reach the next menu.
        QCOMPARE(w->menuBar()->activeAction(), w->Nfile->menuAction());
        QTest::keyClick(w->Nfile, Qt::Key_Escape);
        QTRY_VERIFY(!w->Nfile->isVisible());
    }

    // Qt's own way, kept working: Alt alone, then Down, opens File.
    void altReachesTheMenuBar()
    {
        kit::Window w;
        ready(w);
        // Press and release are sent apart because Qt moves to the menu bar on the release of Alt,
        // provided no other key came between.
        QTest::keyPress(&w.form(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(&w.form(), Qt::Key_Alt);
        QTRY_VERIFY(w->menuBar()->hasFocus());
        QTest::keyClick(w->menuBar(), Qt::Key_Down);
        QTRY_VERIFY(w->Nfile->isVisible());
        QTest::keyClick(w->Nfile, Qt::Key_Escape);
    }

    // Arming takes the focus and selects the last value, which typing then
    // replaces; the program itself never changes the text.
    void theArmedPromptTakesTheFocus()
    {
        kit::Window w;
        ready(w);
        w->Edit1->setText(QStringLiteral("128"));
        w.trigger("Thresholding1");
        QTRY_VERIFY(w->Edit1->hasFocus());
        QCOMPARE(w->Edit1->text(), QStringLiteral("128"));
        QCOMPARE(w->Edit1->selectedText(), QStringLiteral("128"));
        // Nothing is cleared first: with 128 selected the typed 90 replaces it, while without the
        // selection it would be added to the old text.
        QTest::keyClicks(w->Edit1, QStringLiteral("90"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("90"));
    }

    // Qt gives the main Return key and the keypad's Enter different codes, so each needs its own
    // row.
    void returnPressesStart_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    // Runs the same threshold of 40 in two windows on equal pictures, one through typeAndStart()
    // and one through the key, then compares the resulting bytes. The expected result is therefore
    // never written out here.
    void returnPressesStart()
    {
        QFETCH(int, key);
        kit::Window w;
        ready(w);
        kit::Window clicked;
        clicked.open(clicked.write("in.bmp", kit::makePicture(6, 4, ramp)));
        clicked.trigger("Thresholding1");
        clicked.typeAndStart(QStringLiteral("40"));

        w.trigger("Thresholding1");
        QTest::keyClicks(w->Edit1, QStringLiteral("40"));
        QTest::keyClick(w->Edit1, Qt::Key(key));
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), FormInspector::cur(clicked.form())));
        QVERIFY(!w->Edit1->Visible());
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());
    }

    void returnWithARefusedValueKeepsThePrompt()
    {
        kit::Window w;
        ready(w);
        // Copied before the command is armed, so the last check covers arming as well as the
        // refused start.
        const PixelRows before = FormInspector::cur(w.form()).clone();
        w.trigger("Addnoise1");
        QTest::keyClicks(w->Edit1, QStringLiteral("lots"));
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        QCOMPARE(w.takeMessages(), QStringList{"'lots' is not a valid integer value"});
        QVERIFY(w->Edit1->Visible());
        // The prompt's text must still be in the panel after the refusal, so the user can correct
        // the value without choosing the command again.
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), kit::promptText("Addnoise1"));
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), before));
    }

    void tabGoesFromTheBoxToStart()
    {
        kit::Window w;
        ready(w);
        w.trigger("ZeroOrder1");
        QTRY_VERIFY(w->Edit1->hasFocus());
        QTest::keyClicks(w->Edit1, QStringLiteral("2"));
        QTest::keyClick(w->Edit1, Qt::Key_Tab);
        QTRY_VERIFY(w->Button1->hasFocus());
        QTest::keyClick(w->Button1, Qt::Key_Return); // Start, as a click
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(!w->Button1->Visible());
        // A factor f turns a width w into f * (w + 1) - 1. Here 2 * (6 + 1) - 1 = 13, not the 12
        // that plain doubling would give.
        QCOMPARE(w->Image_Cur->Picture()->Bitmap()->Width(), 2 * (6 + 1) - 1);
    }

    // Escape closes the prompt as a finished command does, and runs nothing.
    void escapeClosesThePrompt_data()
    {
        QTest::addColumn<bool>("fromStart");
        QTest::newRow("in the edit box") << false;
        QTest::newRow("on Start") << true;
    }

    void escapeClosesThePrompt()
    {
        QFETCH(bool, fromStart);
        kit::Window w;
        ready(w);
        const PixelRows before = FormInspector::cur(w.form()).clone();
        w.trigger("Thresholding1");
        QTest::keyClicks(w->Edit1, QStringLiteral("100"));
        // Held as a plain QWidget so that the same Escape and the same checks serve both rows,
        // whether the focus is in the box or on Start.
        QWidget *target = w->Edit1;
        if (fromStart) {
            QTest::keyClick(w->Edit1, Qt::Key_Tab);
            QTRY_VERIFY(w->Button1->hasFocus());
            target = w->Button1;
        }
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!w->Edit1->Visible());
        QVERIFY(!w->Button1->Visible());
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), before));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), before));
        // Closing hides the box but keeps what was typed, which is the value the next arming will
        // select.
        QCOMPARE(w->Edit1->text(), QStringLiteral("100"));
        QVERIFY(w.takeMessages().isEmpty());
    }

    void tooltipsSayWhatToType_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("begins");
        QTest::newRow("Zero Order") << "ZeroOrder1" << "Factor: a whole number, 2 or more, to enlarge by";
        QTest::newRow("First Order") << "FirstOrder1" << "Factor: a whole number, 2 or more, to enlarge by";
        QTest::newRow("Thresholding") << "Thresholding1" << "Threshold: a whole number;";
        QTest::newRow("Add gausian noise") << "Addnoise1" << "Impulse noise: how many points to set to black or white";
    }

    void tooltipsSayWhatToType()
    {
        QFETCH(QString, item);
        QFETCH(QString, begins);
        kit::Window w;
        // Two other prompts are armed first, so a tooltip left over from an earlier command would
        // be noticed. No picture is opened: arming alone has to set the tooltip.
        w.trigger("Thresholding1");
        w.trigger("Addnoise1");
        w.trigger(qPrintable(item)); // the last armed command's tooltip shows
        const QString tooltip =
            QString::fromUtf8(pixtarel::commandByItem(item)->prompt->tooltip);
        // The table's wording is checked against the row, then both widgets against the table, so
        // a failure tells a changed text from one that was not passed on.
        QVERIFY2(tooltip.startsWith(begins), qPrintable(tooltip));
        QCOMPARE(w->Edit1->toolTip(), tooltip);
        QCOMPARE(w->Button1->toolTip(), tooltip);
    }

    // A whole exercise without the mouse: open, a command from the menu bar,
    // the inspector by its key, the right view by Tab, the pin moved by the
    // arrows, Shift and End, a jump with Go to Pixel, and what the inspector
    // and a screen reader are told.
    void aWholeExerciseByKeysOnly()
    {
        kit::Window w;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form()));
        // The answer has to be set before the shortcut, because the shortcut itself runs the
        // dialog.
        w.answerNextOpen(w.write("in.bmp", kit::makePicture(30, 20, ramp)));
        QTest::keySequence(&w.form(), QKeySequence::Open);
        QCOMPARE(w->document().width(), 30);

        QTest::keySequence(&w.form(), QKeySequence(Qt::CTRL | Qt::Key_1));
        QTRY_VERIFY(w->Inspector->isVisible());

        QTest::keyClick(&w.form(), Qt::Key_F10);
        QTRY_VERIFY(w->Nfile->isVisible());
        QTest::keyClick(w->Nfile, Qt::Key_Right);
        QTRY_VERIFY(w->N4->isVisible());
        // Goes by the active item instead of counting key presses, so the command's place in the
        // menu may change. The loop ends only at Meanfilter1, which must therefore stay reachable
        // with Down.
        while (w->N4->activeAction() != w->Meanfilter1)
            QTest::keyClick(w->N4, Qt::Key_Down);
        QTest::keyClick(w->N4, Qt::Key_Return);
        // Opening the picture is not counted among the steps, so one command makes the size 1.
        QTRY_COMPARE(w->document().steps().size(), std::size_t{1});
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        // As the window manager gives the window its focus back once the menu
        // is gone; the offscreen platform does not always.
        QApplication::setActiveWindow(&w.form());
        QVERIFY(QTest::qWaitForWindowActive(&w.form()));

        QStringList reached;
        // Tab goes to whichever widget has the focus, or to the form when none has. The limit of
        // 60 ends the walk if the view is never reached, and the names collected show in the
        // failure message where the focus went.
        for (int tabs = 0; tabs < 60 && !w->Image_Cur->hasFocus(); ++tabs) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.form(), Qt::Key_Tab);
            reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"));
        }
        QVERIFY2(w->Image_Cur->hasFocus(), qPrintable(reached.join(' ')));

        QTest::keyClick(w->Image_Cur, Qt::Key_Right); // pins the first pixel
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(0, 0)));
        QTest::keyClick(w->Image_Cur, Qt::Key_Right);
        // Shift makes the arrow move ten pixels: from (1, 0) to (1, 10).
        QTest::keyClick(w->Image_Cur, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(1, 10)));
        // End moves along the row only, to the last column, 30 - 1 = 29, and leaves y at 10.
        QTest::keyClick(w->Image_Cur, Qt::Key_End);
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(29, 10)));
        QTest::keyClick(w->Image_Cur, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(0, 0)));

        // Replaces the question for a position with a fixed answer. The blanks around the numbers
        // are deliberate and must be accepted.
        w->askPixel = [] { return QStringLiteral(" 12, 7 "); };
        QTest::keySequence(&w.form(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(12, 7)));
        const QString explained = QString::fromStdString(pixtarel::explanationText(w->document().explain(12, 7)));
        QCOMPARE(w->Inspector->explanationText(), explained);
        QVERIFY(w->findChild<QLabel *>("InspectorPosition")->text().contains("x 12, y 7"));
        const QString told = w->Image_Cur->accessibleDescription();
        QVERIFY2(told.contains("x 12, y 7") && told.contains(explained.section('\n', 0, 0)), qPrintable(told));

        // Columns run from 0 to 29, so x = 30 is the first one outside and its message must name
        // the picture's size; "x" is not a position at all. Either way there is one message and
        // the pin stays at (12, 7).
        for (const char *typed : {"30, 3", "x"}) {
            w->askPixel = [typed] { return QString::fromLatin1(typed); };
            QTest::keySequence(&w.form(), QKeySequence(Qt::CTRL | Qt::Key_G));
            const QStringList messages = w.takeMessages();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains(typed[0] == 'x' ? "two whole numbers" : "30 × 20"), qPrintable(messages[0]));
            QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(12, 7)));
        }
    }

    // Each dock is shown and hidden by a key of its own.
    void eachDockHasItsKey()
    {
        kit::Window w;
        ready(w);
        int number = 0;
        // The order of the names is the order of the keys: PixelInspector1 has Ctrl+1 and
        // Histogram1 has Ctrl+5. Each dock must start hidden, since the first press has to check
        // its action and the second to clear it.
        for (const char *dock : {"PixelInspector1", "Regions1", "Profile1", "Steps1", "Histogram1"}) {
            QAction *toggle = w->findChild<QAction *>(QLatin1String(dock));
            const QKeySequence keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + number++));
            QCOMPARE(toggle->shortcut(), keys);
            QTest::keySequence(&w.form(), keys);
            QVERIFY2(toggle->isChecked(), dock);
            QTest::keySequence(&w.form(), keys);
            QVERIFY2(!toggle->isChecked(), dock);
        }
    }

    // The histogram's readout from the keyboard: a plot reached with Tab
    // reads value after value with the arrows, as the pointer does.
    void theHistogramIsReadFromTheKeyboard()
    {
        kit::Window w;
        ready(w);
        QTest::keySequence(&w.form(), QKeySequence(Qt::CTRL | Qt::Key_5));
        auto *plot = w->findChildren<pixtarel::HistogramPlot *>().value(0);
        QVERIFY(plot && plot->focusPolicy() == Qt::StrongFocus);
        plot->setFocus(Qt::TabFocusReason);
        auto *readout = w->findChild<QLabel *>("HistogramReadout");
        QTest::keyClick(plot, Qt::Key_Right);
        const QString first = readout->text();
        QTest::keyClick(plot, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY2(readout->text() != first && readout->text().contains("16"), qPrintable(readout->text()));
        // The plot's description for a screen reader has to carry the same text as the visible
        // readout.
        QCOMPARE(plot->accessibleDescription(), readout->text());
        QTest::keyClick(plot, Qt::Key_End);
        QVERIFY2(readout->text().contains("255"), qPrintable(readout->text()));
    }

    // The regions table from the keyboard: the arrows reach a row, Return
    // pins its region's first pixel as a click does.
    void aRegionIsChosenFromTheKeyboard()
    {
        kit::Window w;
        ready(w);
        // Takes away the pause that Labeling otherwise makes, so the table is filled without the
        // wait.
        w->labelingPause = std::chrono::milliseconds(0);
        QTest::keySequence(&w.form(), QKeySequence(Qt::CTRL | Qt::Key_2));
        w.trigger("Labelingbinary1");
        auto *table = w->Regions->findChild<QTableView *>();
        // Two presses of Down from row 0 need at least three rows.
        QVERIFY(table && table->model()->rowCount() > 2);
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Return);
        const std::vector<pixtarel::Region> &regions = w->document().regions()->table();
        const int row = table->currentIndex().row();
        QVERIFY(row > 0);
        const QModelIndex number = table->model()->index(row, 0);
        // A row's position need not be its region's number, so the number is read from column 0.
        // Numbers start at 1 and the vector at 0: region 3 is regions[2].
        const pixtarel::Region &chosen = regions[static_cast<std::size_t>(number.data().toInt() - 1)];
        QCOMPARE(w->session().pinned(), std::optional<QPoint>(QPoint(chosen.firstX, chosen.firstY)));
    }

    // Open in a Window shows the explanation in a window of its own, which
    // follows the pixel as the pin moves.
    void theExplanationOpensInAWindowThatFollows()
    {
        kit::Window w;
        ready(w);
        w.trigger("Meanfilter1");
        QTest::keySequence(&w.form(), QKeySequence(Qt::CTRL | Qt::Key_1));
        w->session().setPin(QPoint(2, 1));
        auto *button = w->findChild<QPushButton *>("InspectorPopOut");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        auto *window = w->findChild<QDialog *>("ExplanationWindow");
        QVERIFY(window && window->isVisible());
        auto *text = window->findChild<QPlainTextEdit *>();
        QCOMPARE(text->toPlainText(), w->Inspector->explanationText());
        // The window stays open and the button is not pressed again, so the new text can only come
        // from following the pin. It is compared with the document's own explanation of (3, 2),
        // not with the inspector's.
        w->session().setPin(QPoint(3, 2));
        QCOMPARE(text->toPlainText(), QString::fromStdString(pixtarel::explanationText(w->document().explain(3, 2))));
    }
};

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
