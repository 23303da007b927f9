// File › Compare With… in the window: a student's mean filter summed in
// double precision, compared with the right view through the real menu
// item and open dialog; the status bar, Next and Previous Difference, the
// inspector's two values and the slip named; an identical file; another
// size and a file that is no picture refused, the comparison before kept.
#include "WindowTestKit.h"

#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "core/Rows.h"
#include "ops/measure/Compare.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

PixelRows photo()
{
    const QImage image = QImage(QStringLiteral(PIXTAREL_SEGMENT_PHOTOS "/rose-70x46.ppm")).convertToFormat(QImage::Format_RGB32);
    PixelRows rows(image.width(), image.height());
    // Copied row by row, as the image and the table may space their rows differently. On a
    // little-endian machine a Format_RGB32 pixel lies in memory as blue, green, red and 0xFF, the
    // order of the tables.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rows[y], image.constScanLine(y), rows.rowBytes());
    return rows;
}

QString numbers(TForm1 &form, const char *label)
{
    // simplified() folds the spaces that pad a number, so a label of "  7  12 200" reads "7 12
    // 200", the form rgb() makes.
    return form.findChild<QLabel *>(QString::fromLatin1(label))->text().simplified();
}

// `at` is x, then y, as firstDifferences() lists its places.
QString rgb(const PixelRows &table, std::array<int, 2> at)
{
    const std::array<int, 3> v = pixtarel::rgbAt(table, at[0], at[1]);
    return QStringLiteral("%1 %2 %3").arg(v[0]).arg(v[1]).arg(v[2]);
}

} // namespace

// Expected pictures and summaries come from functions called directly on the photo, not from the
// window, so the window is checked against a separate calculation.
class CompareWithTest : public QObject {
    Q_OBJECT

private slots:
    void aStudentsDoubleSumsAreFoundSteppedThroughAndNamed()
    {
        kit::Window w;
        const PixelRows read = photo();
        w.open(w.write("rose.bmp", read));
        w.trigger("Meanfilter1");
        const pixtarel::SlipInput in{.read = &read};
        // The tests count on the first slip being the sum in double precision; the note and the
        // explanation checked below would not match another one. `in` only points to `read`, which
        // has to outlive it.
        const PixelRows student = pixtarel::meanSlips()[0].picture(in);
        const PixelRows exact = pixtarel::meanFilterPlain(read);
        // Three places are needed, as the steps below go forward to the third and back to the
        // second.
        const std::vector<std::array<int, 2>> differences = pixtarel::firstDifferences(exact, student, 3);
        QCOMPARE(differences.size(), std::size_t{3});

        // The answer is set before the command, because CompareWith1 asks for the file while
        // trigger() runs.
        w.answerNextOpen(w.write("student.bmp", student));
        w.trigger("CompareWith1");
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(w->Difference1->isChecked());
        QCOMPARE(w->StatusBar1->Panels(2)->Text(),
                 QString::fromStdString(pixtarel::comparisonText(pixtarel::comparePicturesPlain(exact, student))));
        QVERIFY(w->StatusBar1->Panels(2)->Note().startsWith(QStringLiteral("Compared with student.bmp. ")));
        QVERIFY(w->StatusBar1->Panels(2)->Note().contains(QStringLiteral("summing in double precision")));

        QCOMPARE(w->NextDifference1->shortcut(), QKeySequence(Qt::Key_F3));
        QCOMPARE(w->PreviousDifference1->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
        w.trigger("NextDifference1");
        // With nothing pinned so far, Next has to start at the first difference in the list.
        QCOMPARE(w->session().pinned(), QPoint(differences[0][0], differences[0][1]));
        QCOMPARE(numbers(w.form(), "InspectorRight"), rgb(exact, differences[0]));
        QCOMPARE(numbers(w.form(), "InspectorCompared"), rgb(student, differences[0]));
        const QString explained = w->findChild<QPlainTextEdit *>(QStringLiteral("InspectorExplanation"))->toPlainText();
        QVERIFY2(explained.contains(QStringLiteral("is what summing in double precision gives; the classic definition "
                                                   "sums in single precision")),
                 qPrintable(explained));
        QVERIFY(explained.contains(QStringLiteral("How the exact value was computed")));
        QVERIFY(explained.contains(QStringLiteral("Over the whole picture: Most differences are what summing in double "
                                                  "precision gives")));

        w.trigger("NextDifference1");
        w.trigger("NextDifference1");
        // One step earlier and two now lead to index 2; Previous then has to return to index 1,
        // not to the start.
        QCOMPARE(w->session().pinned(), QPoint(differences[2][0], differences[2][1]));
        w.trigger("PreviousDifference1");
        QCOMPARE(w->session().pinned(), QPoint(differences[1][0], differences[1][1]));

        // Another command: the same file against the new right view.
        w.trigger("Mediamfilter1");
        QVERIFY(w->session().comparison());
        // The student's file stays the same while the other side becomes the median filter's
        // result, so the summary has to be worked out anew.
        QCOMPARE(w->session().comparison()->summary(),
                 QString::fromStdString(
                     pixtarel::comparisonText(pixtarel::comparePicturesPlain(pixtarel::medianFilterPlain(read), student))));
        // The Difference view off ends the comparison.
        w.trigger("Difference1");
        QVERIFY(!w->session().comparison());
        QVERIFY(!w->NextDifference1->isEnabled());
        QCOMPARE(w->StatusBar1->Panels(2)->Note(), QString());
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());
    }

    // Another command compares the file with its result, the slips ranked
    // beside the window: it paints meanwhile, shows the rows and Cancel, and
    // Escape ends the comparison (saying so), the new result kept. Undo
    // compares it again once the window is free, to the end.
    void aNewResultIsRankedBesideTheWindow()
    {
        kit::Window w;
        const PixelRows read = photo();
        w.open(w.write("rose.bmp", read));
        w.trigger("Meanfilter1");
        const pixtarel::SlipInput in{.read = &read};
        const PixelRows student = pixtarel::meanSlips()[0].picture(in);
        w.answerNextOpen(w.write("student.bmp", student));
        w.trigger("CompareWith1");
        QVERIFY(w->session().comparison());

        // Every row a step of its own, each taking a while: the command, then the ranking.
        pixtarel::setStepPixelsCap(1);
        // The cap is not part of the Window, so it would outlast this test. The guard sets it back
        // to 0 even when a failed check returns early.
        const auto steps = qScopeGuard([] { pixtarel::setStepPixelsCap(0); });
        // Set only after the first comparison, so only the work that follows is slowed.
        w->slowWork = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        kit::PaintCounter counter(w->Image_Cur);
        int looks = 0;
        bool cancelled = false;
        QTimer watch;
        // Runs inside the trigger() call below, whenever the window handles events during the
        // ranking. A failed QVERIFY in it leaves the lambda only, not the test.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (cancelled || !w->session().pendingComparison() || !w->CancelButton->isVisible())
                return; // still the command, or not shown yet
            if (looks++ == 0) {
                QVERIFY(w.form().busy());
                QVERIFY(!w->session().comparison()); // nothing asks the slips meanwhile
                // update() merely asks for a repaint. With the count at 0, a later look can only
                // find a paint if the window drew itself while the ranking went on.
                counter.paints = 0;
                w->Image_Cur->update();
                return;
            }
            if (counter.paints > 0 && w->ProgressBar1->Position() > 0) { // painted, and the rows shown
                // Set before the key is sent, so that a further tick while Escape is handled
                // returns at once.
                cancelled = true;
                QTest::keyClick(&w.form(), Qt::Key_Escape);
            }
        });
        watch.start(20);
        w.trigger("Mediamfilter1");
        watch.stop();
        // Also fails if the ranking was over before the timer had seen a paint and some progress,
        // so the checks in the lambda cannot be skipped unnoticed.
        QVERIFY(cancelled);
        // The cancelling is told in the status bar and must not open a message as well.
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(!w->session().comparison());
        QVERIFY(!w->session().pendingComparison());
        QVERIFY(!w->Difference1->isChecked());
        QVERIFY(!w->NextDifference1->isEnabled());
        QCOMPARE(w->StatusBar1->Panels(2)->Text(),
                 QStringLiteral("The comparison with student.bmp ended: ranking its slips was cancelled."));
        QVERIFY(kit::sameColours(w->document().rightView(), pixtarel::medianFilterPlain(read)));
        // The view is checked beside the document, because it has to go back from the difference
        // to the median filter's own picture.
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), pixtarel::medianFilterPlain(read)));
        QVERIFY(!w.form().busy());

        w->slowWork = nullptr;
        w.answerNextOpen(w.path("student.bmp"));
        w.trigger("CompareWith1");
        w.trigger("Undo1"); // the mean filter's result again
        // trigger() waits for the histogram counts, not for the ranking, so the comparison must
        // still be pending when it returns.
        QVERIFY(w->session().pendingComparison());
        // Keeps handling events until the ranking is done, by default for up to five seconds; a
        // plain QVERIFY would look too early.
        QTRY_VERIFY(w->session().comparison());
        QVERIFY(!w->session().pendingComparison());
        // Undo brought the mean filter's result back, so the summary is that of the mean against
        // the student's file, no longer of the median.
        QCOMPARE(w->session().comparison()->summary(),
                 QString::fromStdString(pixtarel::comparisonText(
                     pixtarel::comparePicturesPlain(pixtarel::meanFilterPlain(read), student))));
        QVERIFY(w->StatusBar1->Panels(2)->Note().contains(QStringLiteral("summing in double precision")));
        QVERIFY(w->Difference1->isChecked());
    }

    void theExactResultIsIdentical()
    {
        kit::Window w;
        const PixelRows read = photo();
        w.open(w.write("rose.bmp", read));
        w.trigger("Meanfilter1");
        // The same filter computed outside the window. Without a differing pixel there is nothing
        // to step to, so Next Difference must be disabled.
        w.answerNextOpen(w.write("exact.bmp", pixtarel::meanFilterPlain(read)));
        w.trigger("CompareWith1");
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QStringLiteral("identical"));
        QVERIFY(!w->NextDifference1->isEnabled());
    }

    void anotherSizeOrNoPictureIsRefusedAndTheComparisonKept()
    {
        kit::Window w;
        const PixelRows read = photo();
        w.open(w.write("rose.bmp", read));
        w.trigger("Meanfilter1");
        w.answerNextOpen(w.write("exact.bmp", pixtarel::meanFilterPlain(read)));
        w.trigger("CompareWith1");
        // The address is kept, since a refusal has to leave this very object in place and not
        // build an equal one again.
        const pixtarel::FileComparison *before = w->session().comparison();
        QVERIFY(before);

        w.answerNextOpen(w.write("small.bmp", kit::makePicture(10, 10, [](int, int) { return kit::Pixel{1, 2, 3, 0xFF}; })));
        w.trigger("CompareWith1");
        QStringList messages = w.takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("10 × 10")) && messages[0].contains(QStringLiteral("70 × 46")),
                 qPrintable(messages[0]));
        QCOMPARE(w->session().comparison(), before);

        QFile notes(w.path("notes.bmp"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        // Text under a .bmp name: the file exists and opens, so it can only be refused for its
        // content.
        notes.write("the mean filter, by hand\n");
        notes.close();
        w.answerNextOpen(w.path("notes.bmp"));
        w.trigger("CompareWith1");
        messages = w.takeMessages();
        QCOMPARE(w->session().comparison(), before);
        // From here on messages go to this second Window, whose hooks replace those of `w`; the
        // messages of `w` were taken before.
        kit::Window other;
        other.open(other.path("nothing.bmp")); // the usual message for a file that is no picture:
        // Copied under the same name, so that a message naming the file reads the same in both
        // windows.
        QFile::copy(w.path("notes.bmp"), other.path("notes.bmp"));
        other.open(other.path("notes.bmp"));
        const QStringList usual = other.takeMessages();
        QCOMPARE(messages.size(), 1);
        // last(), because opening the missing nothing.bmp may have left a message of its own
        // before this one.
        QCOMPARE(messages.first(), usual.last());
        QCOMPARE(w->document().rightView().width(), 70); // nothing else changed
    }
};

// Each slot runs in turn on one application object, so whatever a test changes outside its Window
// has to be put back by that test.
QTEST_MAIN(CompareWithTest)
#include "test_compare_with.moc"
