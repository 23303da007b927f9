// Undo and Redo in the window, the Steps dock, the title, and the question
// before a result that was never saved is lost.
#include "WindowTestKit.h"

#include "ops/segment/LabelRegions.h"
#include "shell/StepsDock.h"

#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolTip>

namespace {

kit::Pixel shades(int x, int y)
{
    return {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(50 * y), static_cast<std::uint8_t>(x * y * 13),
            0xFF};
}

// What the window shows of the document.
struct Shown {
    PixelRows left, right;
    QString count;
    QString story;

    static Shown of(kit::Window &w)
    {
        return {kit::viewPixels(w->Image_Org), kit::viewPixels(w->Image_Cur), w->StatusBar1->Panels(0)->Text(),
                w->Inspector->state().story};
    }
};

void expectShown(kit::Window &w, const Shown &expected)
{
    const Shown now = Shown::of(w);
    QVERIFY(kit::sameColours(now.left, expected.left));
    QVERIFY(kit::sameColours(now.right, expected.right));
    QCOMPARE(now.count, expected.count);
    QCOMPARE(now.story, expected.story);
}

QStringList stepLines(kit::Window &w)
{
    QStringList lines;
    auto *list = w->findChild<QListWidget *>(QStringLiteral("StepsList"));
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text() + (list->item(i)->flags() & Qt::ItemIsEnabled ? "" : " (undone)");
    return lines;
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT

private slots:
    // The whole window comes back: both views (the right one's leftover
    // enlargement included), the count and what the inspector says.
    void undoAndRedoRestoreTheWindow()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(5, 4, shades)));
        const Shown opened = Shown::of(w);
        w.trigger("ZeroOrder1");
        w.typeAndStart("2");
        w.trigger("Labelingbinary1");
        const Shown labelled = Shown::of(w);
        w.trigger("Complement1");
        const Shown complemented = Shown::of(w);
        QCOMPARE(complemented.right.width(), 11); // the enlargement's size stays
        QVERIFY(!kit::sameColours(complemented.right, labelled.right));

        w.trigger("Undo1");
        expectShown(w, labelled);
        w.trigger("Redo1");
        expectShown(w, complemented);
        for (int i = 0; i < 3; ++i)
            w.trigger("Undo1");
        expectShown(w, opened);
        QVERIFY(w.takeMessages().isEmpty());
    }

    // A fresh window says how to begin, until a picture is open.
    void anEmptyWindowSaysHowToBegin()
    {
        kit::Window w;
        auto *hint = w->findChild<QLabel *>(QStringLiteral("EmptyHint"));
        QVERIFY(hint && hint->isVisible());
        QVERIFY(hint->text().contains(QLatin1String("Ctrl+O")));
        w.open(w.write("in.bmp", kit::makePicture(3, 2, shades)));
        QVERIFY(!hint->isVisible());
        w.trigger("Undo1"); // back to no picture
        QVERIFY(hint->isVisible());
    }

    void undoingAnOpenShowsThePreviousPicture()
    {
        kit::Window w;
        const PixelRows first = kit::makePicture(5, 4, shades);
        w.open(w.write("first.bmp", first));
        w.trigger("Complement1");
        const Shown before = Shown::of(w);
        w.open(w.write("second.bmp", kit::makePicture(3, 7, shades)));
        QCOMPARE(w->windowTitle(), QStringLiteral("second.bmp[*] — 3 × 7 — 1×"));
        QTest::keySequence(&w.form(), QKeySequence::Undo);
        expectShown(w, before);
        QCOMPARE(w->windowTitle(), QStringLiteral("first.bmp[*] — 5 × 4 — 1×"));
        QVERIFY(w->isWindowModified());
    }

    void theStepsDockListsWhatEachCommandReadAndWrote()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(5, 4, shades)));
        w.trigger("IGSquantization1");
        w.trigger("Meanfilter1");
        w.trigger("ZeroOrder1");
        w.typeAndStart("3");
        w.trigger("Undo1");
        QCOMPARE(stepLines(w), (QStringList{
                                   "Open in.bmp, 5 × 4",
                                   "1. IGS quantization: as loaded → working",
                                   "▶ 2. Mean filter: working → shown",
                                   "3. Zero order ×3: working → shown, 17 × 14, not the Mean filter result shown (undone)",
                               }));
        // A new command drops what was undone.
        w.trigger("Thresholding1");
        w.typeAndStart("100");
        QCOMPARE(stepLines(w).last(), QStringLiteral("▶ 3. Thresholding at 100: working → working, not the Mean filter result shown"));
        QCOMPARE(stepLines(w).size(), 4);
        QVERIFY(!w->Redo1->isEnabled());
    }

    // Labeling after Thresholding reads the picture as loaded: panel 2 says so
    // once, with the way out; Use Result as Picture takes it, the title marks
    // the picture, and Undo goes back across it.
    void useResultAsPictureChainsAndIsUndone()
    {
        kit::Window w;
        w->labelingPause = std::chrono::milliseconds(0);
        w.open(w.write("in.bmp", kit::makePicture(5, 4, shades)));
        QVERIFY(!w->UseResult1->isEnabled());
        w.trigger("Thresholding1");
        w.typeAndStart("100");
        QVERIFY(w->UseResult1->isEnabled());
        w.trigger("Labelingbinary1");
        const QString note = w->StatusBar1->Panels(2)->Text();
        QVERIFY2(note.startsWith("Labeling read in.bmp as loaded, not the Thresholding result shown."),
                 qPrintable(note));
        QVERIFY(note.contains("Edit › Use Result as Picture, then Segmentation › Binary Image Labeling again."));
        // On a narrow window the note is cut with "…", and its tooltip gives it whole.
        w->resize(640, w->height());
        QCoreApplication::processEvents();
        TStatusBar *bar = w->StatusBar1;
        const QString shown = bar->shownText(2);
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < note.size(), qPrintable(shown));
        const QPoint inPanel = bar->panelRect(2).center();
        QHelpEvent help(QEvent::ToolTip, inPanel, bar->mapToGlobal(inPanel));
        QCoreApplication::sendEvent(bar, &help);
        QCOMPARE(QToolTip::text(), note);
        QToolTip::hideText();
        w.trigger("Undo1");
        QVERIFY(w->StatusBar1->Panels(2)->Text().isEmpty()); // once: the note goes with the next step

        const PixelRows thresholded = kit::viewPixels(w->Image_Cur);
        QTest::keySequence(&w.form(), QKeySequence(QStringLiteral("Ctrl+U")));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Org), thresholded));
        QCOMPARE(w->windowTitle(), QStringLiteral("in.bmp (result)[*] — 5 × 4 — 1×"));
        QCOMPARE(stepLines(w).last(), QStringLiteral("▶ 2. Use Result as Picture: shown → as loaded, working"));
        w.trigger("Labelingbinary1");
        QVERIFY(!w->StatusBar1->Panels(2)->Text().contains("not the"));
        const pixtarel::LabelResult labels = pixtarel::labelRegions(thresholded);
        QCOMPARE(w->StatusBar1->Panels(0)->Text(),
                 pixtarel::labelNumberText({labels.LabelCount, labels.MergedCount}));

        w.trigger("Undo1");
        w.trigger("Undo1");
        QCOMPARE(w->windowTitle(), QStringLiteral("in.bmp[*] — 5 × 4 — 1×"));
        QVERIFY(!kit::sameColours(kit::viewPixels(w->Image_Org), thresholded));
    }

    // A command refused for want of memory drops the oldest states, as many
    // as held what it needs, and runs; the Steps dock says so.
    void aCommandShortOfMemoryDropsTheOldestStatesAndRuns()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(100, 100, shades)));
        for (int i = 0; i < 4; ++i)
            w.trigger("Complement1");
        auto &document = const_cast<pixtarel::Document &>(w->document());
        // The system gives half a picture beyond what the history holds now.
        const std::uint64_t budget = document.historyBytes() + 100 * 100 * 4 / 2;
        document.freeMemory = [&document, budget] { return budget - std::min(budget, document.historyBytes()); };
        w.trigger("Complement1");
        QCOMPARE(w.takeMessages(), QStringList());
        QCOMPARE(document.steps().size(), std::size_t{5});
        QVERIFY(document.droppedForMemory() >= 1);
        QCOMPARE(document.dropped(), document.droppedForMemory());
        bool said = false;
        for (const QLabel *label : w->Steps->findChildren<QLabel *>())
            said = said || label->text().contains(QStringLiteral("to make room for a command"));
        QVERIFY(said);

        // With nothing left to drop, the refusal stands and nothing changes.
        document.freeMemory = [] { return std::uint64_t{0}; };
        w.trigger("Complement1");
        QCOMPARE(w.takeMessages().size(), 1);
        QCOMPARE(document.steps().size(), std::size_t{5});
    }

    void closing_data()
    {
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        using A = TApplication::Answer;
        QTest::newRow("nothing made: no question") << false << false << int(A::Cancel) << false << true;
        QTest::newRow("saved: no question") << true << true << int(A::Cancel) << false << true;
        QTest::newRow("discard") << true << false << int(A::Discard) << true << true;
        QTest::newRow("cancel") << true << false << int(A::Cancel) << true << false;
        QTest::newRow("save") << true << false << int(A::Save) << true << true;
    }

    void closing()
    {
        QFETCH(bool, result);
        QFETCH(bool, saved);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(4, 3, shades)));
        if (result)
            w.trigger("Complement1");
        if (saved)
            w.save(w.path("before.png"));
        w.answerCloseWith(TApplication::Answer(answer));
        const QString onClose = w.path("on-close.png");
        w.answerNextSave(onClose); // the Save the question may lead to
        w.trigger("N3");
        QCOMPARE(w.closeQuestions(), asked ? 1 : 0);
        QCOMPARE(w->isVisible(), !closes);
        QCOMPARE(QFile::exists(onClose), TApplication::Answer(answer) == TApplication::Answer::Save);
        QVERIFY(w.takeMessages().isEmpty());
    }
};

QTEST_MAIN(HistoryTest)
#include "test_history.moc"
