// The window program's command line: its options, and the picture it opens
// at start as File, Open would.
#include "WindowTestKit.h"

#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using pixtarel::app::CommandLine;

// Lets the enum travel through QVariant, which addColumn and QFETCH use for the action column.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// With the 4 columns used here the first byte reaches 120, and the second alternates between 0 and
// 90, so swapped or shifted rows and columns show up.
kit::Pixel stripes(int x, int y)
{
    return {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(90 * (y % 2)), 200, 0};
}

} // namespace

// Tests start-up at three levels: the parser alone, the real program run as a separate process,
// and openAtStart on a window in this process. The parser's answer for a dashed argument depends
// on whether a file of that name exists, so initTestCase() first moves into a temporary folder and
// creates one there. The window tests then let the event loop run, because the opening is put off
// until then.
class StartUpTest : public QObject {
    Q_OBJECT

private:
    // A member, so that the folder lasts for the whole run; QTemporaryDir deletes it when the test
    // object goes.
    QTemporaryDir folder_; // the working folder, where "-style" exists

private slots:
    // Qt Test calls this once before the other tests. If it fails they are not run, which matters
    // because the rows of parse_data() need the file made here.
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
        QFile file(QStringLiteral("-style"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << "" << "";
        QTest::newRow("a file") << QStringList{"photo.bmp"} << A::Run << "photo.bmp" << "";
        QTest::newRow("help") << QStringList{"--help"} << A::Help << "" << "";
        // Help wins wherever it stands, and the file named before it is dropped from the result.
        QTest::newRow("help after a file") << QStringList{"photo.bmp", "--help"} << A::Help << "" << "";
        QTest::newRow("version") << QStringList{"--version"} << A::Version << "" << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << A::Misuse << "" << "unknown option '--bogus'";
        // There is no file called -platform in the working folder, so the argument is taken as an
        // option and refused. The next row differs only in that its file exists.
        QTest::newRow("a Qt option is no option here") << QStringList{"-platform", "xcb"} << A::Misuse << ""
                                                        << "unknown option '-platform'";
        QTest::newRow("an existing file named like a Qt option") << QStringList{"-style"} << A::Run << "-style" << "";
        // After -- an argument is a file name even if nothing of that name exists; neither file in
        // these two rows was created.
        QTest::newRow("after --") << QStringList{"--", "-reverse"} << A::Run << "-reverse" << "";
        QTest::newRow("--help after --") << QStringList{"--", "--help"} << A::Run << "--help" << "";
        QTest::newRow("a lone dash is a name") << QStringList{"-"} << A::Run << "-" << "";
        QTest::newRow("two files") << QStringList{"a.bmp", "b.bmp"} << A::Misuse << "" << "only one FILE";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, file);
        QFETCH(QString, problem);
        const CommandLine line = pixtarel::app::parseCommandLine(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.file, file);
        // Only part of the text is compared, so the wording round it can change without breaking
        // the rows.
        QVERIFY2(line.problem.contains(problem), qPrintable(line.problem));
    }

    // The options end the program before any window or display is needed.
    void theProgramPrintsAndExits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: pixtarel [OPTION] [FILE]\n" << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "pixtarel " << "";
        QTest::newRow("unknown option") << QStringList{"-platform", "offscreen"} << 2 << ""
                                        << "pixtarel: unknown option '-platform'\n\nUsage: pixtarel";
    }

    void theProgramPrintsAndExits()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess process;
        process.start(QStringLiteral(PIXTAREL_PROGRAM), arguments);
        // Also false when the program could not be started, so the checks below are made only on a
        // finished process.
        QVERIFY(process.waitForFinished(60000));
        // Comes before the exit code, which has no meaning after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(process.readAllStandardError());
        // An empty expectation demands an empty stream. It needs its own branch, because
        // startsWith() with an empty string is true for any output.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
        // The row checks just the first line of the help, so the whole text is compared here with
        // what usage() returns.
        if (arguments == QStringList{"--help"})
            QCOMPARE(stdOut, pixtarel::app::usage() + '\n');
    }

    void aFileOpensOnceTheWindowRuns()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(4, 3, stripes);
        pixtarel::app::openAtStart(w.form(), w.write("-start.bmp", picture));
        QVERIFY(!FormInspector::loaded(w.form())); // not before the event loop runs
        // Waiting here runs the event loop, which carries out the opening that openAtStart() left
        // pending.
        QTRY_VERIFY(FormInspector::loaded(w.form()));
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(kit::sameBytes(FormInspector::org(w.form()), picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), picture));
        // One step per pixel, 4 * 3, as after File, Open.
        QCOMPARE(w->ProgressBar1->Max(), 12);
        // The name came from the caller, so the file dialog must not have appeared.
        QCOMPARE(w.openDialogRuns(), 0);
    }

    void aRefusedFileIsShownAndTheWindowGoesOn()
    {
        kit::Window w;
        const QString bad = w.path("notes.bmp");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        // Closed by hand because the file object lives on to the end of the test; the text has to
        // be on disk before the window reads it.
        file.close();
        pixtarel::app::openAtStart(w.form(), bad);
        // The form counts as loaded even after a refusal, so this also works as the sign that the
        // attempt is over and its message can be taken.
        QTRY_VERIFY(FormInspector::loaded(w.form()));
        QCOMPARE(w.takeMessages(),
                 QStringList{"Cannot open \"notes.bmp\": it is not a picture file that can be read."});
        QVERIFY(w->isVisible());
        // As after a refused File, Open: counted as loaded, nothing shown.
        QVERIFY(FormInspector::loaded(w.form()));
        QCOMPARE(FormInspector::width(w.form()), 0);
        const PixelRows picture = kit::makePicture(2, 2, stripes);
        // A later open must work as usual, which shows that the refusal left the window usable.
        w.open(w.write("good.bmp", picture));
        QVERIFY(kit::sameBytes(FormInspector::org(w.form()), picture));
    }
};

QTEST_MAIN(StartUpTest)
#include "test_start_up.moc"
