// pixtarel-batch's exit status and standard error say exactly what
// happened: Ctrl+C before and during a save, the end of the options, and
// damaged input, whose library reports never reach standard error.
#include "BatchProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdint>
#include <random>

namespace {

QImage noisePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(static_cast<std::uint32_t>(side));
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = static_cast<QRgb>(random()) | 0xFF000000u;
    }
    return image;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

using batchtest::Finished;
using batchtest::finish;
using batchtest::runBatch;

// A folder with in.bmp, a noisy picture of the given side, and old.png,
// which a run's save=old.png would replace.
struct SaveOverAnOldFile {
    explicit SaveOverAnOldFile(int side)
    {
        noisePicture(side).save(path("in.bmp"));
        noisePicture(5).save(path("old.png"));
        oldBytes = bytesOf(path("old.png"));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QByteArray oldBytes;
};

// Whether the run has begun writing its save: a temporary file beside the
// old one, or, where the system makes temporary files without a name, a
// file it holds open in the folder other than its input.
bool saveHasBegun(const QProcess &process, const SaveOverAnOldFile &files)
{
    if (namesIn(files.dir).size() > 2)
        return true;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(process.processId()));
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = descriptor.symLinkTarget();
        if (target.startsWith(files.dir.path() + QLatin1Char('/')) && target != files.path("in.bmp"))
            return true;
    }
    return false;
}

// Ctrl+C to the run: it exits 130 with the tool's one line, and old.png is
// byte for byte as it was, with no temporary file beside it.
void interruptAndCheck(QProcess &process, const SaveOverAnOldFile &files)
{
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const Finished batch = finish(process);
    QCOMPARE(batch.status, 130);
    QCOMPARE(batch.err, QStringLiteral("pixtarel-batch: interrupted\n"));
    QVERIFY(!files.oldBytes.isEmpty());
    QCOMPARE(bytesOf(files.path("old.png")), files.oldBytes);
    QCOMPARE(namesIn(files.dir), (QStringList{"in.bmp", "old.png"}));
}

} // namespace

class BatchExitTest : public QObject {
    Q_OBJECT

private slots:
    // Ctrl+C while an earlier step runs: the save never starts.
    void anInterruptBeforeTheSaveLeavesTheOldFile()
    {
        const SaveOverAnOldFile files(8);
        QProcess process;
        process.start(QStringLiteral(PIXTAREL_BATCH),
                      {"--seed", "1", files.path("in.bmp"), "noise=2000000000", "save=" + files.path("old.png")});
        QVERIFY(process.waitForStarted());
        QTest::qWait(2000); // two thousand million points take minutes
        QCOMPARE(process.state(), QProcess::Running);
        interruptAndCheck(process, files);
    }

    // Ctrl+C once the save has begun writing: the save is abandoned before
    // the new file replaces the old.
    void anInterruptDuringTheSaveLeavesTheOldFile()
    {
        const SaveOverAnOldFile files(4000); // seconds to write as PNG
        QProcess process;
        process.start(QStringLiteral(PIXTAREL_BATCH), {files.path("in.bmp"), "save=" + files.path("old.png")});
        QVERIFY(process.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!saveHasBegun(process, files)) {
            QVERIFY2(waited.elapsed() < 60000, "the save never began");
            QVERIFY2(process.state() == QProcess::Running, "the run ended before its save began");
            QTest::qWait(2);
        }
        interruptAndCheck(process, files);
    }

    // After --, an input whose name starts with -- is a file.
    void optionsEndAtTwoDashes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("saved");
        QTest::newRow("an input named like an option")
            << QStringList{"--", "--in.bmp", "complement", "save=out.bmp"} << 0 << QString() << true;
        QTest::newRow("after another option")
            << QStringList{"--seed", "5", "--", "--in.bmp", "noise=3", "save=out.bmp"} << 0 << QString() << true;
        QTest::newRow("--help as a file name")
            << QStringList{"--", "--help", "complement", "save=out.bmp"} << 1
            << QStringLiteral("Cannot open \"--help\": the file does not exist.\n") << false;
        QTest::newRow("only the end of the options")
            << QStringList{"--"} << 2 << QStringLiteral("pixtarel-batch: no input picture\n\nUsage: pixtarel-batch")
            << false;
    }

    void optionsEndAtTwoDashes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(noisePicture(6).save(dir.filePath("--in.bmp")));
        const Finished batch = runBatch(arguments, dir.path());
        QCOMPARE(batch.status, status);
        if (status == 2)
            QVERIFY2(batch.err.startsWith(err), qPrintable(batch.err));
        else
            QCOMPARE(batch.err, err);
        QCOMPARE(QFile::exists(dir.filePath("out.bmp")), saved);
    }

    // Only the program's message reaches standard error, whatever the
    // libraries that read and write pictures have to say.
    void damagedInputGivesOneMessage()
    {
        QTemporaryDir dir;
        QVERIFY(noisePicture(6).save(dir.filePath("in.png")));
        QByteArray png = bytesOf(dir.filePath("in.png"));
        png[16] = png[17] = png[18] = png[19] = 0; // no width: libpng calls the header invalid
        // The header's check sum made to match, so that libpng itself meets the damage.
        const QByteArray header = png.mid(12, 17);
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const char byte : header) {
            crc ^= static_cast<unsigned char>(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc = ~crc;
        for (int i = 0; i < 4; ++i)
            png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
        QFile file(dir.filePath("bad.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();

        const Finished batch = runBatch({dir.filePath("bad.png"), "complement"});
        QCOMPARE(batch.status, 1);
        QCOMPARE(batch.err, QStringLiteral("Cannot open \"bad.png\": its picture data is incomplete or damaged.\n"));
    }
};

QTEST_GUILESS_MAIN(BatchExitTest)
#include "test_batch_exit.moc"
