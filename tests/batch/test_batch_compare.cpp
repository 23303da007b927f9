// compare=FILE as an autograder runs it: a student's file made by a known
// slip (from the plain definitions) exits 1 and is named, with its first
// differences; the exact result exits 0; JSON one object a line; another
// size, or a file that is no picture, refused as the window refuses them.
#include "BatchProcess.h"
#include "JsonSchema.h"

#include "ops/filters/MeanFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/measure/Compare.h"
#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"
#include "ops/point/Threshold.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using pixtarel::PixelRows;

namespace {

// Runs the batch tool; with --json every line it prints is held to its schema.
batchtest::Finished runBatch(const QStringList &arguments, const QString &folder = QString())
{
    batchtest::Finished finished = batchtest::runBatch(arguments, folder);
    if (arguments.contains(QStringLiteral("--json")))
        (void)jsonschema::checkedLines(finished.out);
    return finished;
}

// The macro is a string literal joined to the file name at compile time. The photo is 70 pixels
// wide and 46 high, sizes the refusal test below looks for in the tool's message.
const QString kPhoto = QStringLiteral(PIXTAREL_SEGMENT_PHOTOS "/rose-70x46.ppm");

// A picture that did not load arrives here null and comes back as a 0 × 0 table without a failure,
// so callers must pass a path that can be read.
PixelRows rowsOf(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32); // blue, green, red, 0xFF
    PixelRows rows(image.width(), image.height());
    // At four bytes a pixel both sides have rows of equal length, 4 × 70 = 280 bytes for the
    // photo, so each row is copied whole.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rows[y], image.constScanLine(y), rows.rowBytes());
    return rows;
}

// BMP keeps colours without loss, so reading the file back gives the colours in the table. The
// path is returned unchanged.
QString writeBmp(const PixelRows &rows, const QString &path)
{
    QImage image(rows.width(), rows.height(), QImage::Format_RGB32);
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(image.scanLine(y), rows[y], rows.rowBytes());
    // Ends the whole test program, since every later check would otherwise run against a file that
    // is not there.
    if (!image.save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Makes in memory what the steps threshold=100 and use-result hand to the label step, so that the
// expected labels start from the same picture as the tool's.
PixelRows thresholdedPhoto()
{
    PixelRows read = rowsOf(QImage(kPhoto));
    pixtarel::thresholdPlain(read, 100);
    return read;
}

} // namespace

// The tests run the batch tool as a separate process and hold its status, text and JSON against
// results computed here with the library's plain definitions. Each test has its own temporary
// folder, which is removed when the test returns.
class BatchCompareTest : public QObject {
    Q_OBJECT

private slots:
    void theExactResultIsIdenticalAndExitsZero()
    {
        QTemporaryDir dir;
        const QString exact = dir.filePath(QStringLiteral("exact.bmp"));
        QCOMPARE(runBatch({kPhoto, QStringLiteral("prewitt"), QStringLiteral("save=") + exact}).status, 0);
        // Running in the folder lets the file be given by its bare name, which the summary line
        // then repeats as typed.
        const batchtest::Finished compared = runBatch({kPhoto, QStringLiteral("prewitt"), QStringLiteral("compare=exact.bmp")}, dir.path());
        // Compared before the status, so that a failing run shows its own message first.
        QCOMPARE(compared.err, QString());
        QCOMPARE(compared.out, QStringLiteral("compare=exact.bmp: identical\n"));
        QCOMPARE(compared.status, 0);
        const batchtest::Finished json =
            runBatch({QStringLiteral("--json"), kPhoto, QStringLiteral("prewitt"), QStringLiteral("compare=exact.bmp")}, dir.path());
        QCOMPARE(json.status, 0);
        const QJsonObject summary = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(json.out.count(QLatin1Char('\n')), 1); // the summary alone
        QCOMPARE(summary.value(QStringLiteral("identical")).toBool(), true);
        // A missing key would give an undefined value, for which isNull() is false; the key must
        // therefore be present and hold null.
        QVERIFY(summary.value(QStringLiteral("first")).isNull());
    }

    // The last step of each row selects the operation under test, and slip is an index from 0 into
    // that operation's list of slips. The text in gives must appear both in the line after the
    // summary and under the first difference.
    void aSlipsFileExitsOneWithItsFirstDifferencesAndTheSlipNamed_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("slip");
        QTest::addColumn<QString>("gives");
        // Each command's first slip; the test makes the exact result and the
        // student's file from the plain definitions.
        QTest::newRow("mean summed in double") << QStringList{QStringLiteral("mean")} << 0
                                               << QStringLiteral("summing in double precision");
        QTest::newRow("Prewitt wrapping") << QStringList{QStringLiteral("prewitt")} << 0
                                          << QStringLiteral("wrapping instead of saturating");
        // The slip reads the picture thresholding read, not the one it rewrote.
        QTest::newRow("thresholding at or above 3 × t") << QStringList{QStringLiteral("threshold=100")} << 1
                                                        << QStringLiteral("turning white at r + g + b >= 3 × t");
        QTest::newRow("labels of 8-neighbours")
            << QStringList{QStringLiteral("threshold=100"), QStringLiteral("use-result"), QStringLiteral("label")} << 0
            << QStringLiteral("joining diagonal neighbours too");
    }

    void aSlipsFileExitsOneWithItsFirstDifferencesAndTheSlipNamed()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, slip);
        QFETCH(QString, gives);
        const bool labels = steps.last() == QLatin1String("label");
        const PixelRows read = labels ? thresholdedPhoto() : rowsOf(QImage(kPhoto));
        const bool thresholding = steps.last() == QLatin1String("threshold=100");
        PixelRows exact;
        std::span<const pixtarel::Slip> slips;
        if (steps.last() == QLatin1String("mean")) {
            exact = pixtarel::meanFilterPlain(read);
            slips = pixtarel::meanSlips();
        } else if (steps.last() == QLatin1String("prewitt")) {
            exact = pixtarel::prewittPlain(read);
            slips = pixtarel::prewittSlips();
        } else if (thresholding) {
            // thresholdPlain rewrites the table it is given, and the slip still needs the picture
            // as read, so the exact result is made in a copy.
            exact = read.clone();
            pixtarel::thresholdPlain(exact, 100);
            slips = pixtarel::thresholdSlips();
        } else {
            exact = pixtarel::paintLabelTable(pixtarel::labelRegionsPlain(read), pixtarel::kLabelPalette);
            slips = pixtarel::labelSlips();
        }
        // Holds the address of read, which must stay alive and unchanged until the slip has made
        // its picture. The typed number is 100 for thresholding and 0 for the steps that take
        // none.
        const pixtarel::SlipInput in{.read = &read, .typed = thresholding ? 100 : 0};
        QTemporaryDir dir;
        writeBmp(slips[static_cast<std::size_t>(slip)].picture(in), dir.filePath(QStringLiteral("student.bmp")));
        // The student's picture is read back from its file, so the expected comparison sees the
        // same colours as the tool.
        const pixtarel::Comparison expected = pixtarel::comparePicturesPlain(exact, rowsOf(QImage(dir.filePath(QStringLiteral("student.bmp")))));
        // The text output is expected to list exactly five differences, which needs more than five
        // to choose from; it also means that a first difference exists when it is dereferenced
        // below.
        QVERIFY(expected.differing > 5);

        const batchtest::Finished run =
            runBatch(QStringList{kPhoto} + steps + QStringList{QStringLiteral("compare=student.bmp")}, dir.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 1);
        const QStringList lines = run.out.split(QLatin1Char('\n'));
        const int first = labels ? 1 : 0; // labeling prints its count first
        QCOMPARE(lines[first], QStringLiteral("compare=student.bmp: ") + QString::fromStdString(pixtarel::comparisonText(expected)));
        // The student's file was made wholly by this slip, so the slip must account for every
        // differing pixel.
        QVERIFY2(lines[first + 1].contains(gives) && lines[first + 1].contains(QStringLiteral("(100.0%)")),
                 qPrintable(lines[first + 1]));
        // Said once, after the summary, not again under every difference.
        QCOMPARE(run.out.count(QStringLiteral("Most differences are what")), 1);
        QVERIFY(!run.out.contains(QStringLiteral("Over the whole picture")));
        QCOMPARE(run.out.count(QStringLiteral("Difference at (")), 5);
        QVERIFY(lines[first + 2] == QStringLiteral("Difference at (%1, %2):").arg((*expected.first)[0]).arg((*expected.first)[1]));
        QVERIFY2(lines[first + 4].contains(QStringLiteral("is what ") + gives), qPrintable(lines[first + 4]));
        QVERIFY(run.out.contains(QStringLiteral("How the exact value was computed:")));

        // For an autograder: the summary, then each difference, one object a line.
        const batchtest::Finished json = runBatch(QStringList{QStringLiteral("--json"), QStringLiteral("--max-diffs"),
                                                              QStringLiteral("2"), kPhoto}
                                                      + steps + QStringList{QStringLiteral("compare=student.bmp")},
                                                  dir.path());
        QCOMPARE(json.status, 1);
        // Without trimming, the final line break would add an empty string to the list.
        QStringList objects = json.out.trimmed().split(QLatin1Char('\n'));
        if (labels)
            objects.removeFirst(); // {"label number": N}
        // One summary and the two differences allowed by --max-diffs 2.
        QCOMPARE(objects.size(), 3);
        const QJsonObject summary = QJsonDocument::fromJson(objects[0].toUtf8()).object();
        QCOMPARE(summary.value(QStringLiteral("differing")).toInteger(), expected.differing);
        // The default of true makes a missing key fail the check.
        QCOMPARE(summary.value(QStringLiteral("identical")).toBool(true), false);
        QCOMPARE(summary.value(QStringLiteral("slips")).toArray().first().toObject().value(QStringLiteral("pixels")).toInteger(),
                 expected.differing);
        const QJsonObject difference = QJsonDocument::fromJson(objects[1].toUtf8()).object();
        QCOMPARE(difference.value(QStringLiteral("difference")).toObject().value(QStringLiteral("x")).toInt(), (*expected.first)[0]);
        QVERIFY(difference.value(QStringLiteral("slips")).toArray().contains(QString::fromUtf8(slips[static_cast<std::size_t>(slip)].name)));
        QVERIFY(difference.value(QStringLiteral("explanation")).toObject().contains(QStringLiteral("parts")));
    }

    void anotherSizeOrNoPictureIsRefusedAsTheWindowRefusesIt()
    {
        QTemporaryDir dir;
        // Only the size matters here, so no colours are set.
        writeBmp(PixelRows(10, 10), dir.filePath(QStringLiteral("small.bmp")));
        const batchtest::Finished sized = runBatch({kPhoto, QStringLiteral("mean"), QStringLiteral("compare=small.bmp")}, dir.path());
        QCOMPARE(sized.status, 1);
        QCOMPARE(sized.out, QString());
        QVERIFY2(sized.err.contains(QStringLiteral("10 × 10")) && sized.err.contains(QStringLiteral("70 × 46")),
                 qPrintable(sized.err));

        QFile notes(dir.filePath(QStringLiteral("notes.bmp")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("the mean filter, by hand\n");
        // Closing writes the buffered text out before the tool, another process, opens the file.
        notes.close();
        // Opening the same file as the input picture supplies the reference message, so the
        // wording is not repeated in this test.
        const batchtest::Finished opened = runBatch({QStringLiteral("notes.bmp"), QStringLiteral("mean")}, dir.path());
        const batchtest::Finished compared = runBatch({kPhoto, QStringLiteral("mean"), QStringLiteral("compare=notes.bmp")}, dir.path());
        QCOMPARE(compared.status, 1);
        // Two empty messages would also compare equal, so the reference must say something.
        QVERIFY(!opened.err.isEmpty());
        QCOMPARE(compared.err, opened.err);
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(BatchCompareTest)
#include "test_batch_compare.moc"
