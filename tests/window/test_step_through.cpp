// Step Through in the window: the right view walks the last command's run
// from what it showed before to the result, the dock's controls move it and
// show the run's state, and the walk follows the document.
#include "WindowTestKit.h"

#include "document/StepThrough.h"
#include "fileio/ImageFile.h"
#include "shell/StepThroughDock.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace pixtarel;

namespace {

kit::Pixel shades(int x, int y)
{
    const auto v = static_cast<std::uint8_t>((37 * x + 23 * y + x * y) % 256);
    return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(x * 9 + 250 * (y % 2)), 0xFF};
}

// Two white bars joined at the bottom, on black: labeling's first pass gives
// the bars two labels and finds them one region where the bottom row meets
// the right bar.
kit::Pixel letterU(int x, int y)
{
    const bool white = x == 0 || x == 2 || y == 2;
    const std::uint8_t v = white ? 255 : 0;
    return {v, v, v, 0xFF};
}

QToolButton *button(kit::Window &w, const char *name)
{
    auto *found = w->Stepper->findChild<QToolButton *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no button %s", name);
    return found;
}

std::int64_t position(kit::Window &w)
{
    return w->session().stepPosition();
}

// Runs a command by its item, with a value at the prompt when it has one.
void run(kit::Window &w, const char *item, const char *value = nullptr)
{
    w.trigger(item);
    if (value)
        w.typeAndStart(QString::fromLatin1(value));
}

// The pixels written so far in reading order show the result; the rest of
// the result are pale: each channel 160 or more.
void expectWrittenThenPale(kit::Window &w, std::int64_t written)
{
    const Trace &trace = *w->session().trace();
    const PixelRows shown = kit::viewPixels(w->Image_Cur);
    const PixelRows &result = w->document().rightView();
    for (int y = 0; y < trace.resultHeight(); ++y)
        for (int x = 0; x < trace.resultWidth(); ++x) {
            const std::int64_t i = std::int64_t{y} * trace.resultWidth() + x;
            const std::uint8_t *p = shown[y] + 4 * x;
            if (i < written)
                QVERIFY2(std::memcmp(p, result[y] + 4 * x, 3) == 0, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            else
                QVERIFY2(p[0] >= 160 && p[1] >= 160 && p[2] >= 160, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
}

} // namespace

class StepThroughTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        kit::useTestSettings();
    }

    // Every command: the walk starts with nothing computed, pixels done in
    // reading order show the result, the end shows the right view byte for
    // byte, and leaving Step Through gives the view back as it was.
    void stepsFromNothingToTheResult_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("difference");
        QTest::newRow("IGS") << "IGSquantization1" << QString() << false;
        QTest::newRow("uniform") << "Generalquantization" << QString() << false;
        QTest::newRow("complement") << "Complement1" << QString() << false;
        QTest::newRow("mean") << "Meanfilter1" << QString() << false;
        QTest::newRow("midpoint") << "Midpointfiliter1" << QString() << false;
        QTest::newRow("median, under the difference") << "Mediamfilter1" << QString() << true;
        QTest::newRow("Prewitt") << "Prewitt1" << QString() << false;
        QTest::newRow("threshold") << "Thresholding1" << "100" << false;
        QTest::newRow("equalization") << "Histogramequalization1" << QString() << false;
        QTest::newRow("labeling") << "Labelingbinary1" << QString() << false;
        QTest::newRow("noise") << "Addnoise1" << "30" << false;
        QTest::newRow("zero order") << "ZeroOrder1" << "3" << false;
        QTest::newRow("first order") << "FirstOrder1" << "2" << false;
    }

    void stepsFromNothingToTheResult()
    {
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(bool, difference);
        kit::Window w;
        w->labelingPause = std::chrono::milliseconds(0);
        w->noiseSeed = [] { return 7u; };
        w.open(w.write("shades.bmp", kit::makePicture(13, 9, shades)));
        run(w, item.toLatin1().constData(), value.isEmpty() ? nullptr : value.toLatin1().constData());
        if (difference)
            w->Difference1->trigger();
        const PixelRows before = kit::viewPixels(w->Image_Cur);

        w.trigger("StepThrough1");
        QVERIFY(w->session().stepping());
        QVERIFY(w->Stepper->isVisible());
        QCOMPARE(position(w), std::int64_t{0});
        const Trace &trace = *w->session().trace();
        const bool noise = item == QLatin1String("Addnoise1");
        if (!noise)
            expectWrittenThenPale(w, 0);

        // Into the pixels written: a row and a few pixels.
        button(w, "StepEnd")->click();
        const std::int64_t end = position(w);
        QCOMPARE(end, trace.steps());
        const int width = trace.resultWidth();
        const std::int64_t writing = end - std::int64_t{width} * trace.resultHeight();
        w->Stepper->toStart();
        w->Stepper->stepBy(writing + width + 3);
        if (!noise)
            expectWrittenThenPale(w, width + 3);

        button(w, "StepEnd")->click();
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), w->document().rightView()));
        QVERIFY(kit::sameBytes(w->session().stepFrame(), w->document().rightView()));
        QVERIFY(w->Stepper->stateText().contains(QStringLiteral("Done: the right view is the result.")));

        w.trigger("StepThrough1");
        QVERIFY(!w->session().stepping());
        QVERIFY(!w->Stepper->isVisible());
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), before));
        QVERIFY(!w->Image_Cur->hasCellText());
        QCOMPARE(w->Image_Cur->readArea(), std::optional<QRect>());
    }

    // Noise: before the last draw the picture copied shows pale and each
    // pixel a draw so far landed on shows what it drew; a draw undone makes
    // its pixel pale again (or shows the draw before it there), and the end
    // is the result, nothing pale.
    void noiseDrawsStandOutOnThePalePicture()
    {
        kit::Window w;
        w->noiseSeed = [] { return 7u; };
        w.open(w.write("shades.bmp", kit::makePicture(13, 9, shades)));
        run(w, "Addnoise1", "60");
        w.trigger("StepThrough1");
        const Trace &trace = *w->session().trace();
        const auto expectDrawnThenPale = [&] {
            std::vector<bool> drawn(13 * 9);
            for (std::int64_t k = 0; k < position(w); ++k)
                drawn[static_cast<std::size_t>(trace.pixelAt(k)->y * 13 + trace.pixelAt(k)->x)] = true;
            const PixelRows shown = kit::viewPixels(w->Image_Cur);
            const PixelRows &frame = w->session().stepFrame();
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x) {
                    const std::uint8_t *p = shown[y] + 4 * x;
                    const QByteArray where = QStringLiteral("(%1, %2) after %3 draws").arg(x).arg(y).arg(position(w)).toLatin1();
                    if (drawn[static_cast<std::size_t>(y * 13 + x)])
                        QVERIFY2(std::memcmp(p, frame[y] + 4 * x, 3) == 0, where.constData());
                    else
                        QVERIFY2(p[0] >= 160 && p[1] >= 160 && p[2] >= 160, where.constData());
                }
        };
        const std::int64_t draws = trace.steps();
        QVERIFY(draws > 20);
        for (const std::int64_t at : {std::int64_t{0}, draws / 2, draws / 2 + 1, draws / 2, draws - 1}) {
            w->session().stepTo(at);
            expectDrawnThenPale();
        }
        button(w, "StepForward")->click();
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), w->document().rightView()));
        button(w, "StepBack")->click();
        expectDrawnThenPale();
    }

    // An enlargement writes its margin (the first factor - 1 rows and
    // columns, black) in reading order with the blocks: the dock names it at
    // each of its pixels, and only there.
    void enlargementsNameTheMargin_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("factor");
        QTest::newRow("zero order") << "ZeroOrder1" << 3;
        QTest::newRow("first order") << "FirstOrder1" << 2;
    }

    void enlargementsNameTheMargin()
    {
        QFETCH(QString, item);
        QFETCH(int, factor);
        kit::Window w;
        w.open(w.write("shades.bmp", kit::makePicture(5, 4, shades)));
        run(w, item.toLatin1().constData(), QByteArray::number(factor).constData());
        w.trigger("StepThrough1");
        QVERIFY2(w->Stepper->stateText().contains(QStringLiteral("Next: pixels, at (0, 0), in the margin.")),
                 qPrintable(w->Stepper->stateText()));
        const int m = factor - 1;
        for (const QPoint p : {QPoint(0, 0), QPoint(m - 1, 5), QPoint(6, m - 1), QPoint(m, m), QPoint(m + 3, 5)}) {
            w->Stepper->toPixel(p);
            const QString state = w->Stepper->stateText();
            const QString place = QStringLiteral("pixel (%1, %2)").arg(p.x()).arg(p.y());
            QVERIFY2(state.contains(place), qPrintable(state));
            const bool margin = p.x() < m || p.y() < m;
            QVERIFY2(state.contains(place + QStringLiteral(", in the margin.")) == margin, qPrintable(state));
            QVERIFY2(state.contains(QStringLiteral("The margin:")) == margin, qPrintable(state));
        }
    }

    // Back and forward, by pixels, rows and jumps, give the same view and
    // the same state wherever they meet again; the view keeps the cursor in
    // sight.
    void backAndForwardMeetTheSameFrame()
    {
        kit::Window w;
        w.open(w.write("shades.bmp", kit::makePicture(40, 30, shades)));
        run(w, "IGSquantization1");
        w->Views()->setZoom({4});
        w.trigger("StepThrough1");
        w->Stepper->stepBy(37);
        const PixelRows shown = kit::viewPixels(w->Image_Cur);
        const QString state = w->Stepper->stateText();
        QVERIFY2(state.contains(QStringLiteral("pixel (36, 0)")), qPrintable(state));
        QVERIFY(state.contains(QStringLiteral("carry in")));

        const auto same = [&](const char *after) {
            QVERIFY2(position(w) == 37, after);
            QVERIFY2(kit::sameColours(kit::viewPixels(w->Image_Cur), shown), after);
            QCOMPARE(w->Stepper->stateText(), state);
            QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>(QPoint(36, 0)));
        };
        button(w, "StepForward")->click();
        button(w, "StepBack")->click();
        same("a pixel forward and back");
        QTest::keyClick(w->Stepper, Qt::Key_Down);
        QTest::keyClick(w->Stepper, Qt::Key_Right);
        QTest::keyClick(w->Stepper, Qt::Key_Up);
        QTest::keyClick(w->Stepper, Qt::Key_Left);
        same("the keys in the dock");
        for (int i = 0; i < 5; ++i)
            button(w, "StepRowForward")->click();
        for (int i = 0; i < 5; ++i)
            button(w, "StepRowBack")->click();
        same("five rows forward and back");
        button(w, "StepEnd")->click();
        const QRect last = w->Image_Cur->cellOf(QPoint(39, 29));
        QVERIFY2(w->Image_Cur->rect().intersects(last), "the last pixel is in sight");
        button(w, "StepStart")->click();
        w->Stepper->stepBy(37);
        same("to the end, to the start and on");
        // Go to Pixel pins (36, 0): the walk stands where it is computed.
        w->Stepper->toEnd();
        w->askPixel = [] { return QStringLiteral("36, 0"); };
        w->Inspector->pin(std::nullopt);
        w->GoToPixel1->trigger();
        same("Go to Pixel");
    }

    // Edit, Copy Picture while stepping copies the frame at the cursor, the
    // pixels not yet computed as they were before the command, never the
    // pale paint of the view.
    void copyPictureCopiesTheFrame()
    {
        kit::Window w;
        w.open(w.write("shades.bmp", kit::makePicture(13, 9, shades)));
        run(w, "Meanfilter1");
        w.trigger("StepThrough1");
        w->Stepper->stepBy(13 * 4 + 5);
        QGuiApplication::clipboard()->clear();
        w.trigger("CopyPicture1");
        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        const PixelRows &frame = w->session().stepFrame();
        QCOMPARE(copied.size(), QSize(frame.width(), frame.height()));
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                QVERIFY2(std::memcmp(copied.constScanLine(y) + 4 * x, frame[y] + 4 * x, 3) == 0,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        QVERIFY(!kit::sameColours(kit::viewPixels(w->Image_Cur), frame)); // the view is pale past the cursor
    }

    // Labeling's tables for the walk (a provisional label a pixel) are
    // weighed against free memory before they are made: refused in words,
    // the document untouched, and made once memory is there.
    void labelingStepsNeedTheirMemoryFirst()
    {
        kit::Window w;
        w->labelingPause = std::chrono::milliseconds(0);
        w.open(w.write("u.bmp", kit::makePicture(300, 200, letterU)));
        run(w, "Labelingbinary1");
        const PixelRows result = w->document().rightView().clone();
        w->freeMemory = [] { return std::uint64_t{100'000}; };
        w.trigger("StepThrough1");
        QTRY_VERIFY(!w->Stepper->message().isEmpty());
        QVERIFY(!w->session().stepping());
        QCOMPARE(w->Stepper->message(), QStringLiteral("Not enough memory to step through Labeling: it needs 1 MB, "
                                                       "and 0 MB are free. Nothing else has changed."));
        QVERIFY(kit::sameBytes(w->document().rightView(), result));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), result));

        w->freeMemory = [] { return std::uint64_t{1} << 40; };
        w.trigger("StepThrough1");
        w.trigger("StepThrough1");
        QTRY_VERIFY(w->session().stepping());
        QVERIFY(w->Stepper->message().isEmpty());
    }

    // Play moves the walk while the window goes on answering; Escape stops it.
    void escapeStopsPlay()
    {
        kit::Window w;
        w.open(w.write("shades.bmp", kit::makePicture(200, 150, shades)));
        run(w, "Meanfilter1");
        w.trigger("StepThrough1");
        w->Stepper->setSpeed(40, true);
        QSignalSpy moved(&w->session(), &DocumentSession::stepMoved);
        button(w, "StepPlay")->click();
        QVERIFY(w->Stepper->playing());
        QTRY_VERIFY(moved.count() >= 3);
        bool answered = false;
        QTimer::singleShot(0, &w.form(), [&] { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(w->Stepper->playing());
        QTest::keyClick(&w.form(), Qt::Key_Escape);
        QVERIFY(!w->Stepper->playing());
        const std::int64_t stopped = position(w);
        QVERIFY(stopped > 0 && stopped < w->session().trace()->steps());
        QTest::qWait(100);
        QCOMPARE(position(w), stopped);
    }

    // Undo, Redo, a new command and Open each let the walk go; while Step
    // Through stays on, it starts again on the step now last, or says why
    // there is none, and the right view is the document's meanwhile.
    void theWalkFollowsTheDocument()
    {
        kit::Window w;
        const QString first = w.write("shades.bmp", kit::makePicture(12, 10, shades));
        const QString second = w.write("u.bmp", kit::makePicture(3, 3, letterU));
        w.open(first);
        run(w, "Complement1");
        run(w, "IGSquantization1");
        w.trigger("StepThrough1");
        w->Stepper->stepBy(20);
        const auto walking = [&](const char *name) {
            QTRY_VERIFY(w->session().stepping());
            QCOMPARE(position(w), std::int64_t{0});
            QVERIFY2(w->Stepper->findChild<QLabel *>(QStringLiteral("StepTitle"))->text().contains(QLatin1String(name)),
                     name);
            w->Stepper->toEnd();
            QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), w->document().rightView()));
        };
        w.trigger("Undo1");
        walking("Complement");
        w.trigger("Redo1");
        walking("IGS");
        run(w, "Meanfilter1");
        walking("Mean");

        w.open(second);
        QTRY_VERIFY(!w->Stepper->message().isEmpty());
        QVERIFY(!w->session().stepping());
        QCOMPARE(w->Stepper->message(),
                 QStringLiteral("No command has run on the picture shown: there is nothing to step through."));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), w->session().shownRight()));

        // Labeling on the U: the first pass hands out three labels and finds
        // the bars one region at the bottom right.
        w->labelingPause = std::chrono::milliseconds(0);
        run(w, "Labelingbinary1");
        walking("Labeling");
        w->Stepper->toStart();
        w->Stepper->stepBy(9);
        const QString state = w->Stepper->stateText();
        QVERIFY2(state.contains(QStringLiteral("Labels handed out: 3. Pairs found: 1.")), qPrintable(state));
        QVERIFY2(state.contains(QStringLiteral("0 = 2       at (2, 2)")), qPrintable(state));
        QVERIFY(w->Image_Cur->hasCellText());
        w->Stepper->stepBy(3); // the resolution
        QVERIFY2(w->Stepper->stateText().contains(QStringLiteral("2 → 0  merged")), qPrintable(w->Stepper->stateText()));

        // Off: the view is the document's again, and nothing restarts.
        w.trigger("StepThrough1");
        run(w, "Complement1");
        QTest::qWait(50);
        QVERIFY(!w->session().stepping());
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), w->document().rightView()));
    }

    // The frames the batch tool writes for a run are the frames the window
    // walks through for the same run.
    void batchFramesAreTheWindowsFrames()
    {
        kit::Window w;
        const QString input = w.write("shades.bmp", kit::makePicture(17, 11, shades));
        w.open(input);
        run(w, "Meanfilter1");
        w.trigger("StepThrough1");
        QProcess batch;
        batch.start(QStringLiteral(PIXTAREL_BATCH),
                    {input, QStringLiteral("mean"), QStringLiteral("step-through=") + w.path("frames"),
                     QStringLiteral("every=17")});
        QVERIFY(batch.waitForFinished(120000));
        QCOMPARE(batch.exitCode(), 0);
        const QStringList frames = QDir(w.path("frames")).entryList({QStringLiteral("frame-*.png")}, QDir::Files,
                                                                   QDir::Name);
        QCOMPARE(frames.size(), qsizetype(12)); // the start, then one a row
        for (qsizetype i = 0; i < frames.size(); ++i) {
            w->Stepper->toStart();
            for (qsizetype row = 0; row < i; ++row)
                button(w, "StepRowForward")->click();
            const PixelRows file = loadPicture(QDir(w.path("frames")).filePath(frames[i]));
            QVERIFY2(kit::sameColours(file, w->session().stepFrame()), qPrintable(frames[i]));
        }
        QVERIFY(kit::sameColours(w->session().stepFrame(), w->document().rightView()));
    }
};

QTEST_MAIN(StepThroughTest)
#include "test_step_through.moc"
