// pixtarel-batch gives exactly the window's results, and fails clearly.
#include "WindowTestKit.h"

#include "document/BatchLine.h"
#include "document/StepThrough.h"
#include "fileio/FileNames.h"
#include "fileio/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcessEnvironment>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QSettings>
#include <QProcess>

#include <QDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <unistd.h>

#include <variant>

namespace {

// Runs the batch tool as a process of its own and drives the program's window inside the test, on
// the same small pictures and steps, then compares the files, texts and pixels that come out.
// runInWindow plays one command-line step in the window, runBatch runs a whole line of them, and
// with --json it also parses each printed line and checks its form. Noise comes out alike on both
// sides only when the tool gets this seed, by --seed or in the copied command. Files go to the
// folder of the test's kit::Window, so steps name them by full path.
constexpr std::uint32_t kSeed = 12345; // the seed kit::Window gives the form

// A test picture from the position alone, so it can be worked out again when a result is checked.
// The hash leaves 0 to 4, which gives byte 0 the values 0, 60, 120, 180 or 240, and byte 1 is its
// complement to 255. At 23 columns that makes at most 5 × 23 = 115 colours, fewer than the 256 a
// GIF frame holds. x must stay below 30, where the int product would overflow.
kit::Pixel fewColours(int x, int y)
{
    const std::uint32_t h = static_cast<std::uint32_t>(x * 73856093 ^ y * 19349663) % 5;
    const std::uint8_t v = static_cast<std::uint8_t>(h * 60);
    // The bytes are blue, green, red and the fourth. Red is x times 11, at most 242 in column 22,
    // so it does not wrap in a picture of 23 columns. The fourth byte varies with y, so code that
    // mixes it into a colour gives a different result.
    return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(x * 11), static_cast<std::uint8_t>(y)};
}

// An explanation's fields and labeling's count, as the README's table of the
// JSON form names them: the objects the batch tool prints are held to these.
const QStringList kExplanationFields{"version", "command", "parameter", "typed", "reads", "x", "y", "notes",
                                     "parts", "value", "rgb", "area", "grids"};
const QStringList kPartFields{"title", "steps"};
// The words and the value are texts for a reader; numbers holds the same figures as JSON numbers,
// in a list for each of the two texts.
const QStringList kStepFields{"words", "value", "numbers"};
const QStringList kGridFields{"title", "columns", "rows", "cells", "results"};
const QStringList kCellFields{"x", "y", "value", "weight", "product", "mark", "numbers"};
const QStringList kCountFields{"label number", "version"};

// What is wrong with a value of the JSON form, or nothing.
QString hasFields(const QJsonValue &value, QStringList wanted, const QString &what)
{
    // Tested before toObject, which would turn anything else into an empty object and report it as
    // one without fields.
    if (!value.isObject())
        return what + " is not an object";
    QStringList keys = value.toObject().keys();
    keys.sort();
    wanted.sort();
    return keys == wanted ? QString() : QStringLiteral("%1 has the fields %2, not %3").arg(what, keys.join(','), wanted.join(','));
}

// JSON has one kind of number, so a count and a fraction are told apart by value: 7.0 passes and
// 7.5 fails.
bool isWhole(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == std::floor(value.toDouble());
}

// A text and its numbers: every number a plain JSON number.
QString numbersProblem(const QJsonObject &numbers, const QStringList &texts, const QString &what)
{
    // After this check each text is known to have an entry, so what remains is whether the entry
    // is a list and holds numbers.
    if (const QString wrong = hasFields(numbers, texts, what + " numbers"); !wrong.isEmpty())
        return wrong;
    for (const QString &text : texts) {
        if (!numbers[text].isArray())
            return what + " numbers of " + text + " are not a list";
        for (const QJsonValue &number : numbers[text].toArray())
            if (!number.isDouble())
                return what + " numbers of " + text + " hold something other than a number";
    }
    return {};
}

QString stepProblem(const QJsonValue &step, const QString &what)
{
    if (const QString wrong = hasFields(step, kStepFields, what); !wrong.isEmpty())
        return wrong;
    if (!step[QStringLiteral("words")].isString() || !step[QStringLiteral("value")].isString())
        return what + ": words and value are not texts";
    // The numbers are checked last; a message from there starts with the same what, so it still
    // says which step or result it came from.
    return numbersProblem(step[QStringLiteral("numbers")].toObject(), {"words", "value"}, what);
}

QString explanationProblem(const QJsonObject &o)
{
    if (const QString wrong = hasFields(o, kExplanationFields, QStringLiteral("an explanation")); !wrong.isEmpty())
        return wrong;
    // A missing version reads as -1 here, and not as 0, the default of toInt.
    if (o[QStringLiteral("version")].toInt(-1) != pixtarel::kExplanationJsonVersion)
        return QStringLiteral("the version is not %1").arg(pixtarel::kExplanationJsonVersion);
    const QJsonValue command = o[QStringLiteral("command")];
    if (!command.isNull() && !(command.isString() && pixtarel::commandByWord(command.toString())))
        return QStringLiteral("the command is not a step word of the batch tool");
    for (const char *number : {"parameter", "typed"})
        if (!o[number].isNull() && !isWhole(o[number]))
            return QStringLiteral("%1 is neither a whole number nor null").arg(number);
    if (!o[QStringLiteral("reads")].isNull()
        && !QStringList{"file", "as loaded", "working"}.contains(o[QStringLiteral("reads")].toString()))
        return QStringLiteral("reads names no picture");
    // A null command with a picture named, or a command with none, would leave a reader unable to
    // say where the pixel came from.
    if (command.isNull() != o[QStringLiteral("reads")].isNull())
        return QStringLiteral("a command without the picture it read, or the other way round");
    if (!isWhole(o[QStringLiteral("x")]) || !isWhole(o[QStringLiteral("y")]))
        return QStringLiteral("x and y are not whole numbers");
    for (const QJsonValue &note : o[QStringLiteral("notes")].toArray())
        if (!note.isString())
            return QStringLiteral("a note is not a text");
    for (const QJsonValue &part : o[QStringLiteral("parts")].toArray()) {
        if (const QString wrong = hasFields(part, kPartFields, QStringLiteral("a part")); !wrong.isEmpty())
            return wrong;
        for (const QJsonValue &step : part[QStringLiteral("steps")].toArray())
            if (const QString wrong = stepProblem(step, QStringLiteral("a step")); !wrong.isEmpty())
                return wrong;
    }
    const QJsonValue value = o[QStringLiteral("value")];
    const QJsonValue rgb = o[QStringLiteral("rgb")];
    // The checks of the two fields below rest on this one: once value is known to be given, rgb is
    // too.
    if (value.isNull() != rgb.isNull())
        return QStringLiteral("value and rgb disagree on whether there is a value");
    if (!value.isNull()) {
        if (const QString wrong = hasFields(value, {"red", "green", "blue"}, QStringLiteral("the value")); !wrong.isEmpty())
            return wrong;
        const QJsonArray channels = rgb.toArray();
        if (channels.size() != 3 || channels[0] != value[QStringLiteral("red")]
            || channels[1] != value[QStringLiteral("green")] || channels[2] != value[QStringLiteral("blue")])
            return QStringLiteral("rgb is not the value's red, green and blue");
        for (const QJsonValue &channel : channels)
            if (!isWhole(channel) || channel.toInt() < 0 || channel.toInt() > 255)
                return QStringLiteral("a channel of the value is not a byte");
        // Reached only when there is a value; a pixel without one may go without a command.
        if (command.isNull())
            return QStringLiteral("a value made by no command");
    }
    if (!o[QStringLiteral("area")].isNull())
        if (const QString wrong = hasFields(o[QStringLiteral("area")], {"x", "y", "width", "height"}, QStringLiteral("the area"));
            !wrong.isEmpty())
            return wrong;
    for (const QJsonValue &grid : o[QStringLiteral("grids")].toArray()) {
        if (const QString wrong = hasFields(grid, kGridFields, QStringLiteral("a grid")); !wrong.isEmpty())
            return wrong;
        const QJsonArray cells = grid[QStringLiteral("cells")].toArray();
        // The position in the list is the only tie between a cell and its row and column count, so
        // a 3 by 3 grid with 8 cells would be read wrongly.
        if (cells.size() != grid[QStringLiteral("columns")].toInt() * grid[QStringLiteral("rows")].toInt())
            return QStringLiteral("a grid's cells do not fill its columns and rows");
        for (const QJsonValue &cell : cells) {
            if (const QString wrong = hasFields(cell, kCellFields, QStringLiteral("a cell")); !wrong.isEmpty())
                return wrong;
            if (const QString wrong = numbersProblem(cell[QStringLiteral("numbers")].toObject(), {"weight", "product"},
                                                     QStringLiteral("a cell"));
                !wrong.isEmpty())
                return wrong;
        }
        for (const QJsonValue &result : grid[QStringLiteral("results")].toArray())
            if (const QString wrong = stepProblem(result, QStringLiteral("a grid's result")); !wrong.isEmpty())
                return wrong;
    }
    return {};
}

// Each object the tool prints is an explanation or labeling's count.
QString schemaProblem(const QJsonObject &o)
{
    // Labeling's count is told by its first field, which an explanation does not have. Any other
    // object must be an explanation.
    if (o.contains(QStringLiteral("label number"))) {
        if (const QString wrong = hasFields(o, kCountFields, QStringLiteral("labeling's count")); !wrong.isEmpty())
            return wrong;
        return isWhole(o[QStringLiteral("label number")]) && o[QStringLiteral("version")].toInt(-1) == pixtarel::kExplanationJsonVersion
            ? QString()
            : QStringLiteral("labeling's count is not a whole number of this version");
    }
    return explanationProblem(o);
}

// What one run left behind. objects stays empty without --json, and blank lines of out have no
// entry in it.
struct Result {
    int status;
    QString out;
    QString err;
    QList<QJsonObject> objects; // with --json: each line of out, each checked against its schema
};

// Runs the batch tool. With --json, every line it prints must be a JSON
// object that keeps its schema: each test that asks for JSON is checked so.
Result runBatch(const QStringList &arguments)
{
    QProcess process;
    // The arguments go to the tool as they are, with no shell between, so spaces and quotes in a
    // file name need no escaping. No folder is set either: a relative name is looked up in the
    // test's own folder.
    process.start(QStringLiteral(PIXTAREL_BATCH), arguments);
    if (!process.waitForFinished(120000))
        qFatal("pixtarel-batch did not finish");
    // The streams are read after the process has ended, so they are complete.
    Result result{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                  QString::fromUtf8(process.readAllStandardError()), {}};
    // The option is looked for as a word of its own anywhere in the arguments. Without it the
    // output is text for a reader and is not parsed.
    if (!arguments.contains(QStringLiteral("--json")))
        return result;
    for (const QString &line : result.out.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        // A line that does not parse aborts the whole test program, while one that parses and
        // breaks the schema marks the current test as failed and is still kept in objects.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qFatal("not a JSON object: %s", qPrintable(line));
        const QString problem = schemaProblem(document.object());
        if (!problem.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("%1 in %2").arg(problem, line.left(400))), __FILE__, __LINE__);
        result.objects << document.object();
    }
    return result;
}

// A file that cannot be opened gives the same empty array as an empty file. Two missing files
// would compare equal, so a caller must check that one side has bytes.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs one command-line step in the window, as a user would: the menu item
// of the step's word, and for a prompted command the value typed and Start.
QString runInWindow(kit::Window &w, const QString &step)
{
    // The word ends at the first equals sign and the value is all that follows: noise=500 gives
    // noise and 500, mean gives an empty value, and save=a=b.bmp keeps a=b.bmp.
    const QString word = step.section(QLatin1Char('='), 0, 0);
    const QString value = step.section(QLatin1Char('='), 1);
    // Looked up for open, save and regions too, so a misspelt step in a test's table stops the run
    // here and does not pass as a step that does nothing.
    const pixtarel::Command *command = pixtarel::commandByWord(word);
    if (!command)
        qFatal("no command for the step %s", qPrintable(step));
    if (word == QLatin1String("open")) {
        w.open(w.path(value));
    } else if (word == QLatin1String("save")) {
        w.save(w.path(value));
    } else if (word == QLatin1String("regions")) {
        // Set before the menu item is triggered, since the item asks for the file while it runs.
        // The function stays in the window after this call has returned, so value is captured by
        // copy.
        w->chooseRegionsFile = [&w, value] { return w.path(value); };
        w.trigger(command->item);
    } else {
        w.trigger(command->item);
        // A command without a prompt starts by its menu item alone, and a value given to it here
        // would be dropped.
        if (command->prompt)
            w.typeAndStart(value);
    }
    // Labeling is the one step with a text to compare: the tool prints its count as a line, and
    // the window shows the same words in its status bar. Every other step returns an empty text,
    // so callers can simply add up what they get.
    return std::holds_alternative<pixtarel::Label>(command->op) ? w->StatusBar1->Panels(0)->Text() + QLatin1Char('\n')
                                                                : QString();
}

// Every command the batch tool knows, followed by a save; prompted ones get 3.
QStringList everyCommand()
{
    QStringList steps;
    for (const pixtarel::Command &command : pixtarel::commands()) {
        // Skips the commands that have no step word and those that read no picture. What is left
        // gives pairs such as "mean", "save=mean.bmp" and "noise=3", "save=noise.bmp".
        if (!command.batchWord || command.reads == pixtarel::Reads::Nothing)
            continue;
        steps << QString::fromLatin1(command.batchWord) + (command.prompt ? QStringLiteral("=3") : QString())
              << QStringLiteral("save=%1.bmp").arg(QString::fromLatin1(command.batchWord));
    }
    return steps;
}

// Copy as Command's line and the script Save Steps wrote to steps.sh, each run
// by a POSIX shell from the window's folder with the batch tool first on the
// path: each writes result (a file name's bytes) as the window shows it.
void expectTheShellRedoesTheWork(kit::Window &w, const QByteArray &result)
{
    // The test's own environment with one change, so the shell still finds its usual programs
    // behind the tool's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(PIXTAREL_BATCH)).absolutePath()
                                                   + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    // First the copied line as the text of -c, then the script as a file. The result is removed
    // before each run, so that the second cannot pass on the file the first one left.
    for (const QStringList &arguments : {QStringList{QStringLiteral("-c"), w->batchCommand()}, QStringList{w.path("steps.sh")}}) {
        ::unlink(result.constData());
        QProcess shell;
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(w.path(QString()));
        shell.start(QStringLiteral("/bin/sh"), arguments);
        // A failed check returns from this helper alone, and the test that called it goes on with
        // what follows the call.
        QVERIFY(shell.waitForFinished(120000));
        // Compared before the exit code, so that a failure shows what the shell or the tool said.
        QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
        QCOMPARE(shell.exitCode(), 0);
        // The fourth byte of a pixel is left out of the comparison.
        QVERIFY(kit::sameColours(pixtarel::loadPicture(pixtarel::decodedName(result)), kit::viewPixels(w->Image_Cur)));
    }
}

// The frames of an APNG file, each whole (no disposal, no blending), as
// 8-bit RGB rows with filter 0 decode.
std::vector<QImage> apngFrames(const QByteArray &file)
{
    // Reads four bytes with the highest first, so 00 00 01 2C gives 300. Each char goes through an
    // unsigned byte first: where char is signed, a byte from 0x80 up would otherwise fill the
    // higher bits with ones.
    const auto big32 = [&](qsizetype at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at])) << 24
            | static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 1])) << 16
            | static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 2])) << 8
            | static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 3]));
    };
    std::vector<QImage> frames;
    // A file without the PNG signature gives no frames, which fails the caller's comparison of
    // counts.
    if (!file.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return frames;
    int width = 0, height = 0;
    std::uint32_t declared = 0;
    // The chunks start after the 8 bytes of the signature. Each has 12 bytes around its data: 4 of
    // length, 4 of type and 4 of checksum, which is not verified here.
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = big32(at);
        const QByteArray type = file.mid(at + 4, 4);
        QByteArray data = file.mid(at + 8, length);
        if (type == "IHDR") {
            // The data begins 8 bytes into the chunk; width and height are its first two numbers.
            // IHDR comes first in a PNG, so both are known before a frame needs them.
            width = static_cast<int>(big32(at + 8));
            height = static_cast<int>(big32(at + 12));
        } else if (type == "acTL") {
            // The number of frames the file says it has, held at the end against the number found.
            declared = big32(at + 8);
        } else if (type == "IDAT" || type == "fdAT") {
            // The first frame is in IDAT and later ones are in fdAT, where a sequence number of 4
            // bytes comes before the compressed data and must go. Each chunk is unpacked by
            // itself, so a frame has to lie in a single chunk.
            if (type == "fdAT")
                data.remove(0, 4);
            // The unpacked size: three bytes a pixel and one filter byte in front of each row. A
            // frame of 256 × 192 has (768 + 1) × 192 = 147648 bytes.
            const qsizetype raw = (3 * qsizetype{width} + 1) * height;
            // qUncompress wants the unpacked size as four bytes, highest first, in front of the
            // zlib data. PNG does not store them, so they are made here.
            QByteArray sized(4, '\0');
            for (int i = 0; i < 4; ++i)
                sized[i] = static_cast<char>(raw >> (24 - 8 * i) & 0xFF);
            const QByteArray rows = qUncompress(sized + data);
            QImage frame(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Skips the whole rows above, then this row's filter byte, then the pixels to
                    // the left. The filter byte is not looked at, so a row with a filter other
                    // than 0 would come out in wrong colours.
                    const char *p = rows.constData() + y * (3 * width + 1) + 1 + 3 * x;
                    frame.setPixel(x, y, qRgb(static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                                              static_cast<std::uint8_t>(p[2])));
                }
            frames.push_back(frame);
        }
        // An IHDR of 13 data bytes moves on by 25, to the length of the next chunk.
        at += 12 + length;
    }
    // A file whose declared count is wrong gives no frames at all. So does a plain PNG, which
    // declares none but has one.
    if (declared != frames.size())
        frames.clear();
    return frames;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row.
class BatchTest : public QObject {
    Q_OBJECT

private slots:
    void sameFilesAsTheWindow_data()
    {
        QTest::addColumn<QStringList>("steps");
        // The steps of a row are one text, split at single spaces, so no step or file name in
        // these rows may hold a space.
        const auto row = [](const char *name, const char *steps) {
            QTest::newRow(name) << QString::fromLatin1(steps).split(QLatin1Char(' '));
        };
        row("complement then IGS", "complement igs save=a.bmp");
        row("uniform", "uniform save=a.bmp");
        row("noise then median", "noise=500 save=a.bmp median save=b.bmp midpoint save=c.bmp");
        row("mean then complement", "mean save=a.bmp complement save=b.bmp");
        row("zero order then complement", "zero-order=2 save=a.bmp complement save=b.bmp");
        row("first order, and a typed 1", "first-order=3 save=a.bmp first-order=1 save=b.bmp");
        row("label after threshold", "threshold=100 label save=a.bmp");
        // Two labelings with an export after each: the second table must come from the second
        // labeling, with the threshold step between them.
        row("regions of a labeling", "label regions=a.csv threshold=100 label regions=b.csv");
        row("equalize and Prewitt", "equalize save=a.bmp prewitt save=b.bmp");
        row("open another picture", "complement open=second.bmp igs save=a.bmp");
        row("PNG by extension", "threshold=90 save=a.png");
        // use-result makes the thresholded picture the one that label reads; the row "label after
        // threshold" has the same steps without it.
        row("label the result used as the picture", "threshold=100 use-result label save=a.bmp regions=a.csv");
        row("use a result after an Open", "complement open=second.bmp mean use-result median save=a.bmp");
        row("rewrites nothing later reads, one after another",
            "noise=50 complement threshold=100 save=a.bmp complement save=b.bmp");
        // Each filter's picture is read again by the next, which must find it
        // as it was; only the last is written over what it read.
        row("filters whose picture a later step reads",
            "mean save=a.bmp median save=b.bmp equalize save=c.bmp midpoint save=d.bmp prewitt save=e.bmp");
        // The enlargement leaves a picture of 46 × 34 on the right, and the mean of the 23 × 17
        // picture is then shown over part of it.
        row("a filter written in place, shown over an enlargement", "zero-order=2 mean save=a.bmp");
        row("the picture as loaded read after a filter of another working image",
            "igs equalize save=a.bmp median save=b.bmp");
        QTest::newRow("every command in turn") << everyCommand();
        QStringList chained; // each command reads the result of the one before
        // Puts use-result after each save and nothing after the commands themselves: "mean",
        // "save=mean.bmp", "use-result", and so on. The file is written before the result becomes
        // the next command's picture.
        for (const QString &step : everyCommand())
            chained << step << (step.startsWith(QLatin1String("save=")) ? QStringList{"use-result"} : QStringList{});
        QTest::newRow("every command on the result before it") << chained;
    }

    void sameFilesAsTheWindow()
    {
        QFETCH(QStringList, steps);
        kit::Window w;
        // The name has no folder, but write returns the full path, which the tool is given. The
        // second picture differs in size and has its coordinates swapped, so reading the wrong one
        // shows.
        const QString input = w.write("in.bmp", kit::makePicture(23, 17, fewColours));
        w.write("second.bmp", kit::makePicture(9, 6, [](int x, int y) { return fewColours(y, x); }));

        QString windowOut = runInWindow(w, "open=in.bmp");
        for (const QString &step : steps)
            windowOut += runInWindow(w, step);
        // A step that was refused in the window would leave it with the picture of the step
        // before, and the comparison below would then be about other steps than the row names.
        QVERIFY2(w.takeMessages().isEmpty(), "the window showed a message");

        QStringList arguments{QStringLiteral("--seed"), QString::number(kSeed), input};
        for (const QString &step : steps) {
            // These three steps take a file name; the value of any other step goes to the tool
            // untouched.
            const bool names = step.startsWith(QLatin1String("save=")) || step.startsWith(QLatin1String("open="))
                || step.startsWith(QLatin1String("regions="));
            // The tool's files lie beside the window's with batch- in front: save=a.bmp becomes
            // save= with the folder and batch-a.bmp. Neither side can then overwrite or read what
            // the other wrote.
            arguments << (names ? step.section('=', 0, 0) + '=' + w.path("batch-" + step.section('=', 1)) : step);
        }
        // open= gets the prefix as well, so the second picture has to be there under that name.
        QFile::copy(w.path("second.bmp"), w.path("batch-second.bmp"));
        const Result batch = runBatch(arguments);
        // The error text comes before the status, so that a failed run shows its reason.
        QCOMPARE(batch.err, QString());
        QCOMPARE(batch.status, 0);
        QCOMPARE(batch.out, windowOut);
        for (const QString &step : steps) {
            if (!step.startsWith(QLatin1String("save=")) && !step.startsWith(QLatin1String("regions=")))
                continue;
            const QString name = step.section('=', 1);
            const QByteArray fromWindow = bytesOf(w.path(name));
            // Without this, a file that neither side wrote would pass as equal.
            QVERIFY2(!fromWindow.isEmpty(), qPrintable(name));
            QVERIFY2(fromWindow == bytesOf(w.path("batch-" + name)), qPrintable(name + " differs"));
        }
    }

    // step-through=DIR writes, for the region and every N steps in it, the
    // frames the window's document steps through, and the last is the result.
    void stepThroughFramesAreTheWindowsFrames_data()
    {
        QTest::addColumn<QString>("step");
        // The words of shape go to the tool as they stand and are taken apart again by the test.
        // Without region= the whole frame is meant, and without every= each step counts.
        QTest::addColumn<QStringList>("shape");
        QTest::newRow("mean, a region, every 4") << "mean" << QStringList{"region=3,2,9,6", "every=4"};
        QTest::newRow("labeling, whole picture") << "label" << QStringList{"every=50"};
        // The region is the whole picture, spelt out, and 97 does not divide its 391 pixels, so
        // the last frame does not fall on a counted step.
        QTest::newRow("equalize, every 97") << "equalize" << QStringList{"every=97", "region=0,0,23,17"};
        QTest::newRow("noise, one step apart") << "noise=40" << QStringList{"region=5,5,10,8"};
        QTest::newRow("zero order, the margin") << "zero-order=3" << QStringList{"region=0,0,7,7", "every=5"};
    }

    void stepThroughFramesAreTheWindowsFrames()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, shape);
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(23, 17, fewColours));
        runInWindow(w, "open=in.bmp");
        runInWindow(w, step);
        // The window's own trace of the step just run is the measure: the frames the tool writes
        // are compared with the ones it gives.
        const std::unique_ptr<pixtarel::Trace> trace = pixtarel::traceLastStep(w->document());

        // The shape words come after step-through= here, and before it in the test of the
        // animations, so the tool must take either order.
        const Result batch = runBatch(QStringList{"--seed", QString::number(kSeed), input, step,
                                                  "step-through=" + w.path("frames")} + shape);
        QCOMPARE(batch.err, QString());
        QCOMPARE(batch.status, 0);

        // Left, top, width and height, and the whole frame unless the row says otherwise.
        std::array<int, 4> region{0, 0, trace->frameWidth(), trace->frameHeight()};
        int every = 1;
        for (const QString &word : shape) {
            const QStringList value = word.section('=', 1).split(',');
            if (word.startsWith("region="))
                region = {value[0].toInt(), value[1].toInt(), value[2].toInt(), value[3].toInt()};
            else
                every = value[0].toInt();
        }
        // The positions the frames stand at, counted as the usage text says.
        std::vector<std::int64_t> at{0};
        std::int64_t counted = 0;
        for (std::int64_t k = 0; k < trace->steps(); ++k) {
            // A step that belongs to no single pixel counts as inside whatever region is chosen.
            const std::optional<pixtarel::TracePoint> p = trace->pixelAt(k);
            const bool in = !p || (p->x >= region[0] && p->x < region[0] + region[2] && p->y >= region[1]
                                   && p->y < region[1] + region[3]);
            // The count goes up only for steps inside, because of the order of the tests. Position
            // k + 1 is the state after step k. With 10 steps inside and every=4 the positions are
            // 0, 4, 8 and 10. With every=5 step 10 is left to the line after the loop, so the end
            // is not listed twice.
            if (in && ++counted % every == 0 && k + 1 < trace->steps())
                at.push_back(k + 1);
        }
        at.push_back(trace->steps());
        const QDir frames(w.path("frames"));
        // One picture and one JSON file for each position, and no more: a frame too many fails as
        // well as one too few.
        QCOMPARE(frames.entryList({"frame-*.png"}, QDir::Files).size(), qsizetype(at.size()));
        QCOMPARE(frames.entryList({"frame-*.json"}, QDir::Files).size(), qsizetype(at.size()));

        pixtarel::PixelRows frame = trace->start();
        std::int64_t now = 0;
        int gridded = 0;
        for (std::size_t i = 0; i < at.size(); ++i) {
            // move takes the frame from one position to another, so now must be the position at
            // which the frame really stands. It is updated straight after for that reason.
            trace->move(frame, now, at[i]);
            now = at[i];
            // The number has five digits with zeros in front, so the first frame is frame-00000
            // and sorting by name gives the order of the steps.
            const QString name = QStringLiteral("frame-%1").arg(int(i), 5, 10, QLatin1Char('0'));
            const pixtarel::PixelRows written = pixtarel::loadPicture(frames.filePath(name + ".png"));
            // A frame in the folder holds just the region, at one pixel for each of its pixels.
            // Its corner is the region's corner in the trace's frame, hence the offsets below.
            QCOMPARE(written.width(), region[2]);
            QCOMPARE(written.height(), region[3]);
            for (int y = 0; y < region[3]; ++y)
                for (int x = 0; x < region[2]; ++x)
                    QVERIFY2(std::memcmp(written[y] + 4 * x, frame[region[1] + y] + 4 * (region[0] + x), 3) == 0,
                             qPrintable(name));
            QFile json(frames.filePath(name + ".json"));
            QVERIFY(json.open(QIODevice::ReadOnly));
            const QJsonObject state = QJsonDocument::fromJson(json.readAll()).object();
            QCOMPARE(state.value("step").toInteger(), now);
            QCOMPARE(state.value("steps").toInteger(), trace->steps());
            QCOMPARE(state.value("part").toString(), QString::fromStdString(trace->state(now).part));
            // The grids are the explanation's, words and numbers alike.
            const QJsonArray grids = state.value("grids").toArray();
            // A state without grids has nothing to compare. One with grids names the pixel they
            // are about, and the trace is asked to explain that pixel.
            if (!grids.isEmpty()) {
                const QJsonArray p = state.value("pixel").toArray();
                const std::string why = pixtarel::explanationJson(trace->explain(p[0].toInt(), p[1].toInt()), 0, 0);
                QCOMPARE(grids, QJsonDocument::fromJson(QByteArray::fromStdString(why)).object().value("grids").toArray());
                ++gridded;
            }
        }
        // The check of the grids is skipped where there are none, so for the mean filter at least
        // one frame must have had some, or the check would have passed without running.
        if (step == "mean")
            QVERIFY(gridded > 0);
        // The last frame is the result over the region.
        for (int y = 0; y < region[3]; ++y)
            QVERIFY(std::memcmp(frame[region[1] + y] + 4 * region[0],
                                w->document().rightView()[region[1] + y] + 4 * region[0], 4 * region[2]) == 0);
    }

    // step-through=FILE.gif and FILE.apng hold the same frames as the folder,
    // one picture each, every region pixel an enlarged block of its colour.
    void stepThroughAnimationsHoldTheFrames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("manyColours"); // more than a GIF frame holds
        QTest::newRow("APNG") << "steps.apng" << false;
        QTest::newRow("GIF") << "steps.gif" << false;
        QTest::newRow("APNG of many colours") << "steps.apng" << true;
        QTest::newRow("GIF of many colours") << "steps.gif" << true;
    }

    void stepThroughAnimationsHoldTheFrames()
    {
        QFETCH(QString, name);
        QFETCH(bool, manyColours);
        kit::Window w;
        // Red goes up with x and green with y, without wrapping (at most 242 and 240), so no two
        // pixels share a colour and 23 × 17 gives 391 of them.
        const QString input = w.write("in.bmp", manyColours ? kit::makePicture(23, 17, [](int x, int y) {
            return kit::Pixel{std::uint8_t(x * 11), std::uint8_t(y * 15), std::uint8_t((x + y) * 5), 0xFF};
        }) : kit::makePicture(23, 17, fewColours));
        runInWindow(w, "open=in.bmp");
        runInWindow(w, "igs");
        const std::unique_ptr<pixtarel::Trace> trace = pixtarel::traceLastStep(w->document());
        // An 8 x 6 region, or all 23 x 17 with its 391 colours.
        const std::array<int, 4> region = manyColours ? std::array<int, 4>{0, 0, 23, 17} : std::array<int, 4>{4, 3, 8, 6};
        const int every = manyColours ? 100 : 10;
        const Result batch = runBatch({input, "igs", QStringLiteral("region=%1,%2,%3,%4").arg(region[0]).arg(region[1]).arg(region[2]).arg(region[3]),
                                       QStringLiteral("every=%1").arg(every), "step-through=" + w.path(name)});
        QCOMPARE(batch.err, QString());
        QCOMPARE(batch.status, 0);

        std::vector<QImage> pictures;
        if (name.endsWith(".gif")) {
            QImageReader reader(w.path(name));
            // read gives the next picture of the GIF at each call and a null one after the last.
            // They are converted to one format, so that pixel values compare plainly.
            for (QImage picture = reader.read(); !picture.isNull(); picture = reader.read())
                pictures.push_back(picture.convertToFormat(QImage::Format_RGB32));
        } else {
            pictures = apngFrames(bytesOf(w.path(name)));
        }
        // Whole division. An 8 × 6 region would allow 480 / 8 = 60 but gets 32; a 23 × 17 one gets
        // 480 / 23 = 20, a picture of 460 × 340.
        const int scale = std::min(32, 480 / std::max(region[2], region[3])); // at most 32 a block
        // The frames stand where the folder's do; each block's middle is its pixel.
        std::vector<std::int64_t> positions{0};
        std::int64_t counted = 0;
        for (std::int64_t k = 0; k < trace->steps(); ++k) {
            // Taken without a test for a missing pixel, which holds only as long as each step of
            // igs belongs to one. Another command put here might need the rule of the folder's
            // test.
            const pixtarel::TracePoint p = *trace->pixelAt(k);
            if (p.x >= region[0] && p.x < region[0] + region[2] && p.y >= region[1] && p.y < region[1] + region[3]
                && ++counted % every == 0 && k + 1 < trace->steps())
                positions.push_back(k + 1);
        }
        positions.push_back(trace->steps());
        QCOMPARE(pictures.size(), positions.size());
        // A GIF frame of more than 256 colours shows each in the nearest of
        // 256 fixed ones: 3 bits of red and green, 2 of blue.
        const bool nearest = manyColours && name.endsWith(".gif");
        pixtarel::PixelRows frame = trace->start();
        std::int64_t at = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            trace->move(frame, at, positions[i]);
            at = positions[i];
            for (int y = 0; y < region[3]; ++y)
                for (int x = 0; x < region[2]; ++x) {
                    const std::uint8_t *p = frame[region[1] + y] + 4 * (region[0] + x);
                    // At scale 20, pixel 3 covers 60 to 79 and is read at 70, well inside its
                    // block.
                    const QRgb shown = pictures[i].pixel(x * scale + scale / 2, y * scale + scale / 2);
                    // Eight even levels of red and green lie about 36 apart, so the nearest is at
                    // most 18 away; four levels of blue lie 85 apart, so at most 43 after rounding
                    // up. The other cases must match exactly.
                    const bool same = nearest ? std::abs(qRed(shown) - p[pixtarel::kRed]) <= 18
                                                    && std::abs(qGreen(shown) - p[pixtarel::kGreen]) <= 18
                                                    && std::abs(qBlue(shown) - p[pixtarel::kBlue]) <= 43
                                              : shown == qRgb(p[pixtarel::kRed], p[pixtarel::kGreen], p[pixtarel::kBlue]);
                    QVERIFY2(same, qPrintable(QStringLiteral("frame %1, pixel %2, %3").arg(i).arg(x).arg(y)));
                }
        }
    }

    void stepThroughRefusesWhatItCannotDo()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(8, 8, fewColours));
        // Nothing but the input, so there is no step to trace. The command line itself is well
        // formed, which is why the status is 1 and not 2.
        Result batch = runBatch({input, "step-through=" + w.path("f")});
        QCOMPARE(batch.status, 1);
        QCOMPARE(batch.err, QStringLiteral("No command has run on the picture shown: there is nothing to step through.\n"));
        // Columns 4 to 8 are asked for, and the last column is 7: one too many. Whether a region
        // fits depends on the picture, so this too is status 1.
        batch = runBatch({input, "mean", "region=4,4,5,5", "step-through=" + w.path("f")});
        QCOMPARE(batch.status, 1);
        QCOMPARE(batch.err, QStringLiteral("region=4,4,5,5 does not lie within the result view, which is 8 × 8\n"));
        // 0 is wrong for any picture, so it is a misuse of the command line, with status 2.
        batch = runBatch({input, "mean", "every=0", "step-through=" + w.path("f")});
        QCOMPARE(batch.status, 2);
        QVERIFY(batch.err.contains("every= needs a whole number from 1, not '0'"));

        // A frame a pixel of a large picture, or an animation of more frames
        // than memory holds: refused with the way out, nothing written.
        const auto grey = [](int x, int y) {
            const auto v = static_cast<std::uint8_t>(x + y);
            return kit::Pixel{v, v, v, 0xFF};
        };
        const QString large = w.write("large.bmp", kit::makePicture(320, 320, grey));
        const QString small = w.write("small.bmp", kit::makePicture(40, 30, grey));
        // The mean has one step for each pixel, and the start is a frame too: 320 × 320 + 1 =
        // 102401 for the folder and 40 × 30 + 1 = 1201 for the animation. Each lies just above its
        // own limit, 100000 and 1000.
        const struct {
            QString input, output, frames, most;
        } tooMany[] = {{large, w.path("f"), "102401", "100000 are written"},
                       {small, w.path("f.gif"), "1201", "1000 are written in an animation"}};
        for (const auto &c : tooMany) {
            batch = runBatch({c.input, "mean", "step-through=" + c.output});
            QCOMPARE(batch.status, 1);
            QCOMPARE(batch.err, QStringLiteral("step-through=%1 would write %2 frames, and at most %3: "
                                               "choose every=2 or more, or a smaller region=X,Y,W,H.\n")
                                    .arg(c.output, c.frames, c.most));
            // The count is known before anything is written, so not even an empty folder or file
            // may be left.
            QVERIFY(!QFileInfo::exists(c.output));
        }
    }

    void noiseWithoutASeedFollowsTheClock()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(8, 8, fewColours));
        // No seed is given, so the pixels cannot be foretold, and the test asks only for success
        // and a file.
        const Result batch = runBatch({input, "noise=10", "save=" + w.path("out.bmp")});
        QCOMPARE(batch.status, 0);
        QVERIFY(QFile::exists(w.path("out.bmp")));
    }

    // --png-level N packs PNG files as the window does with its setting at
    // N: the same bytes, the same pixels at every level, fewer bytes at 9.
    void pngLevelChoosesHowTightlyPngIsPacked()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(24, 20, fewColours));
        // Both sides are brought to one format before they are compared, so the depth of the file
        // does not matter.
        const QImage picture = QImage(input).convertToFormat(QImage::Format_RGB32);
        QMap<int, QByteArray> files;
        for (const int level : {0, 1, 9}) {
            const QString name = QStringLiteral("level-%1.png").arg(level);
            QCOMPARE(runBatch({"--png-level", QString::number(level), input, "save=" + w.path(name)}).status, 0);
            files[level] = bytesOf(w.path(name));
            QCOMPARE(QImage::fromData(files[level]).convertToFormat(QImage::Format_RGB32), picture);
        }
        QVERIFY(files[0].size() > 24 * 20 * 3); // stored, not compressed
        QVERIFY(files[9].size() < files[1].size());

        // The setting is written when the window is already open, so it must count without a new
        // start.
        QSettings().setValue(QStringLiteral("save/pngLevel"), 9);
        w.open(input);
        w.save(w.path("window.png"));
        // Removed before the comparison, since a failed QCOMPARE leaves the function at once and
        // the setting would then stay for the tests after it.
        QSettings().remove(QStringLiteral("save/pngLevel"));
        QCOMPARE(bytesOf(w.path("window.png")), files[9]);
    }

    // Ctrl+C stops a long step at once: status 130, and the save after it
    // never happens.
    void anInterruptStopsTheRunAndSavesNothing()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(8, 8, fewColours));
        QProcess process;
        process.start(QStringLiteral(PIXTAREL_BATCH),
                      {"--seed", "1", input, "noise=2000000000", "save=" + w.path("out.bmp")});
        QVERIFY(process.waitForStarted());
        // Gives the tool time to read the picture and get into the step, so that the signal falls
        // in the middle of it. The check below makes sure that it has not ended by itself.
        QTest::qWait(2000); // two thousand million points take minutes
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(20000));
        // A process that the signal had killed would be reported as crashed. A normal exit shows
        // that the tool caught it and left in its own way, with 130, the shells' 128 plus 2 for
        // SIGINT.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains("interrupted"));
        QVERIFY(!QFile::exists(w.path("out.bmp")));
    }

    void failuresExitWithTheWindowsMessage_data()
    {
        // steps are the ones that fail, and message is how the error text has to begin. File names
        // in the messages come without their folder.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused value") << QStringList{"threshold=12 "} << "'12 ' is not a valid integer value";
        QTest::newRow("empty value") << QStringList{"noise="} << "'' is not a valid integer value";
        QTest::newRow("unreadable file") << QStringList{"open=missing.bmp"} << "Cannot open \"missing.bmp\"";
        QTest::newRow("refused factor") << QStringList{"zero-order=0"} << "";
        QTest::newRow("failed save") << QStringList{"save=no-such-folder/x.bmp"} << "Cannot save \"x.bmp\"";
    }

    void failuresExitWithTheWindowsMessage()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, message);
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(5, 4, fewColours));
        // One save stands before the failing step and one after it, to tell what was done from
        // what was not.
        QStringList arguments{input, "complement", "save=" + w.path("kept.bmp")};
        // Names for open= and save= are put into the test's folder; a folder that does not exist
        // stays missing there, and the save into it fails.
        for (const QString &step : steps)
            arguments << (step.startsWith("open=") || step.startsWith("save=")
                              ? step.section('=', 0, 0) + '=' + w.path(step.section('=', 1))
                              : step);
        arguments << "save=" + w.path("never.bmp");
        const Result batch = runBatch(arguments);
        QCOMPARE(batch.status, 1);
        // At least one character must stand before the line break, so a bare empty line is not
        // taken for a message.
        QVERIFY2(batch.err.startsWith(message) && batch.err.endsWith('\n') && batch.err.size() > 1,
                 qPrintable(batch.err));
        QVERIFY(QFile::exists(w.path("kept.bmp")));  // earlier saves stay
        QVERIFY(!QFile::exists(w.path("never.bmp"))); // nothing runs after the failure

        // The window shows the same message for the same step.
        kit::Window window;
        window.open(input);
        // The menu item of the complement step that the tool was given. The save after it is not
        // repeated, as it shows no message.
        window.trigger("Complement1");
        for (const QString &step : steps)
            runInWindow(window, step);
        // The window's messages, put together as lines, must be the whole error output, so the
        // tool may add nothing of its own.
        QCOMPARE(window.takeMessages().join('\n') + '\n', batch.err);
    }

    void commandLineMisuse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // These rows write no in.bmp: the tool has to refuse the line for its form, with status 2,
        // and not for a file it cannot open, which is status 1.
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("no step") << QStringList{"in.bmp"};
        QTest::newRow("unknown step") << QStringList{"in.bmp", "blur"};
        QTest::newRow("value where none is taken") << QStringList{"in.bmp", "mean=3"};
        QTest::newRow("missing value") << QStringList{"in.bmp", "threshold"};
        QTest::newRow("save without a name") << QStringList{"in.bmp", "save="};
        QTest::newRow("seed not a number") << QStringList{"--seed", "x", "in.bmp", "noise=3"};
        // 4294967296 is 2 to the 32nd, one more than the largest seed.
        QTest::newRow("seed out of range") << QStringList{"--seed", "4294967296", "in.bmp", "noise=3"};
        QTest::newRow("unknown option") << QStringList{"--fast", "in.bmp", "mean"};
        QTest::newRow("PNG level above 9") << QStringList{"--png-level", "10", "in.bmp", "save=a.png"};
        QTest::newRow("PNG level not a number") << QStringList{"--png-level", "fast", "in.bmp", "save=a.png"};
        // The option is the last word, so there is no value after it to read.
        QTest::newRow("PNG level missing") << QStringList{"--png-level"};
    }

    void commandLineMisuse()
    {
        QFETCH(QStringList, arguments);
        const Result batch = runBatch(arguments);
        QCOMPARE(batch.status, 2);
        QVERIFY(batch.err.contains(QLatin1String("Usage: pixtarel-batch")));
        // The usage goes to the error stream here, so a pipe reading the output gets nothing;
        // --help prints it to the output.
        QVERIFY(batch.out.isEmpty());
    }

    // Qt's own options are file names like any other: a missing input is
    // refused as a file, never taken by Qt.
    void qtOptionsAreFileNames_data()
    {
        QTest::addColumn<QString>("name");
        // Words that a Qt application takes out of its command line when it starts, some together
        // with the word after them.
        for (const char *name : {"-platform", "-reverse", "-style", "-qwindowgeometry"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void qtOptionsAreFileNames()
    {
        QFETCH(QString, name);
        const Result batch = runBatch({name, "complement"});
        QCOMPARE(batch.status, 1);
        // Had Qt taken the word, the tool could not name it as its input file.
        QVERIFY2(batch.err.contains("Cannot open \"" + name + "\": the file does not exist."), qPrintable(batch.err));
    }

    // Edit, Copy as Command: the line the window copies, run by the batch
    // tool, gives the right view byte for byte, noise (and its seed) included.
    void copiedCommandRedoesTheWork_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("point operations") << QStringList{"noise=500", "igs", "complement", "uniform", "threshold=90"};
        QTest::newRow("filters") << QStringList{"noise=300", "mean", "midpoint", "median", "prewitt", "equalize"};
        // The mean covers only part of what the enlargements leave on the right, so the copied
        // command must redo the enlargements as well, though later steps follow them.
        QTest::newRow("enlargements leave their outside")
            << QStringList{"zero-order=3", "complement", "first-order=2", "mean"};
        QTest::newRow("labeling") << QStringList{"threshold=120", "label"};
        // An enlargement by 1 is a step in the list that changes nothing, and the noise after it
        // must still come out the same.
        QTest::newRow("factor 1 does nothing") << QStringList{"zero-order=1", "noise=40"};
        QTest::newRow("chained through results")
            << QStringList{"noise=300", "use-result", "median", "use-result", "zero-order=2", "use-result",
                           "threshold=120", "use-result", "label"};
    }

    void copiedCommandRedoesTheWork()
    {
        QFETCH(QStringList, steps);
        kit::Window w;
        // The name has an apostrophe and spaces, which a shell would split or misread without
        // quoting.
        w.open(w.write("it's a picture.bmp", kit::makePicture(13, 9, fewColours)));
        for (const QString &step : steps)
            runInWindow(w, step);
        QVERIFY(w.takeMessages().isEmpty());

        const QString out = w.path("copied.bmp");
        // The test adds no seed: whatever the noise needs has to be in these arguments already.
        const QStringList arguments = pixtarel::batchArguments(w->document(), out);
        // The tool is started below from the list, without a shell, so the quoted form is only
        // looked at here. The next test hands it to a real one.
        QVERIFY(pixtarel::shellLine(arguments).contains(QLatin1String("'")));
        const Result batch = runBatch(arguments);
        QCOMPARE(batch.err, QString());
        QCOMPARE(batch.status, 0);
        QVERIFY(kit::sameColours(pixtarel::loadPicture(out), kit::viewPixels(w->Image_Cur)));
    }

    // The copied line and the saved script, each run by a POSIX shell from
    // the folder the result goes to, write the same picture.
    void theShellRunsTheCopiedLineAndTheSavedSteps_data() { copiedCommandRedoesTheWork_data(); }

    void theShellRunsTheCopiedLineAndTheSavedSteps()
    {
        QFETCH(QStringList, steps);
        kit::Window w;
        w.open(w.write("it's a picture.bmp", kit::makePicture(13, 9, fewColours)));
        for (const QString &step : steps)
            runInWindow(w, step);
        // The answer is set first, because the menu item asks for the file name while it runs and
        // would otherwise wait for a user.
        w.answerNextSave(w.path("steps.sh"));
        w.trigger("SaveSteps1");
        QVERIFY(w.takeMessages().isEmpty());

        // The copied line and the script name the same result: the picture's name with -result
        // before the extension, in the window's folder.
        expectTheShellRedoesTheWork(w, QFile::encodeName(w.path("it's a picture-result.bmp")));
    }

    // explain=X,Y prints what the window's inspector shows for the right
    // view's pixel X,Y after the same steps; --json gives the same numbers.
    void explainsAsTheInspectorDoes_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QPoint>("pixel");
        const auto row = [](const char *name, const char *steps, QPoint pixel) {
            // Empty parts are skipped, so an empty text gives no steps at all. A plain split would
            // give one empty step, which no command matches.
            QTest::newRow(name) << QString::fromLatin1(steps).split(QLatin1Char(' '), Qt::SkipEmptyParts) << pixel;
        };
        row("opened, read from the file", "", QPoint(6, 9));
        row("mean", "mean", QPoint(5, 4));
        // Row 16 is the last one and column 0 the first, so the pixel is a corner, where a 3 × 3
        // window does not fit.
        row("mean border", "mean", QPoint(0, 16));
        row("noise", "noise=900", QPoint(3, 2));
        row("complement after threshold", "threshold=100 complement", QPoint(7, 7));
        row("first order", "first-order=3", QPoint(13, 8));
        row("first order margin", "first-order=3", QPoint(1, 8));
        // Doubling 23 × 17 gives 46 × 34, so this pixel exists on the right but lies beyond what
        // the mean wrote, and the explanation has to be about the enlargement.
        row("left over beyond the mean", "zero-order=2 mean", QPoint(40, 30));
        row("label", "threshold=100 label", QPoint(6, 9));
        row("IGS", "igs", QPoint(22, 3));
        row("equalize", "equalize", QPoint(11, 11));
        row("median", "complement median", QPoint(5, 4));
        row("midpoint", "midpoint", QPoint(9, 2));
        row("Prewitt", "prewitt", QPoint(12, 7));
        row("a result used as the picture", "threshold=100 use-result", QPoint(4, 5));
        row("label a result used", "noise=300 use-result median use-result threshold=110 label", QPoint(8, 3));
    }
    void explainsAsTheInspectorDoes()
    {
        QFETCH(QStringList, steps);
        QFETCH(QPoint, pixel);
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(23, 17, fewColours));
        runInWindow(w, "open=in.bmp");
        QString counted; // labeling's count, printed before the explanation
        for (const QString &step : steps)
            counted += runInWindow(w, step);
        w.trigger("PixelInspector1");
        // The inspector is opened before the click, which picks the pixel. cellOf gives the area
        // that the pixel takes up in the view, and its centre is clear of the edges to the
        // neighbours.
        QTest::mouseClick(w->Image_Cur, Qt::LeftButton, {}, w->Image_Cur->cellOf(pixel).center());
        const QString shown = w->Inspector->explanationText();
        QVERIFY(!shown.isEmpty());

        const QString at = QStringLiteral("explain=%1,%2").arg(pixel.x()).arg(pixel.y());
        const Result text =
            runBatch(QStringList{QStringLiteral("--seed"), QString::number(kSeed), input} + steps + QStringList{at});
        QCOMPARE(text.err, QString());
        QCOMPARE(text.status, 0);
        // The tool prints the label count while the steps run and the explanation at the end, so
        // the two are joined in that order. For rows without labeling counted is empty.
        QCOMPARE(text.out, counted + shown);

        const Result json =
            runBatch(QStringList{QStringLiteral("--json"), QStringLiteral("--seed"), QString::number(kSeed), input}
                     + steps + QStringList{at});
        QCOMPARE(json.status, 0);
        const QList<QJsonObject> lines = json.objects;
        // One object for the explanation, and one before it when a labeling ran.
        QCOMPARE(lines.size(), counted.isEmpty() ? 1 : 2);
        if (!counted.isEmpty()) // labeling's count, as an object of its own
            QCOMPARE(QStringLiteral("Label number: %1\n").arg(lines[0][QStringLiteral("label number")].toInt()), counted);
        const QJsonObject object = lines.last();
        QCOMPARE(object[QStringLiteral("x")].toInt(), pixel.x());
        // Tells whether the right view has a pixel there at all. Where it does, value must be an
        // object, and otherwise it must not be one.
        const bool inside = pixel.x() < w->Image_Cur->Picture()->Bitmap()->Width();
        QCOMPARE(object[QStringLiteral("value")].isObject(), inside);
        if (inside) {
            // A TColor has red in its lowest byte, then green, then blue: 0x102030 is red 48,
            // green 32, blue 16.
            const TColor c = kit::Canvas(w->Image_Cur).Pixel(pixel.x(), pixel.y());
            const QJsonObject value = object[QStringLiteral("value")].toObject();
            QCOMPARE(value[QStringLiteral("red")].toInt(), static_cast<int>(c & 0xFF));
            QCOMPARE(value[QStringLiteral("green")].toInt(), static_cast<int>((c >> 8) & 0xFF));
            QCOMPARE(value[QStringLiteral("blue")].toInt(), static_cast<int>((c >> 16) & 0xFF));
        }
    }

    // Each explanation names the command that made the pixel (its step
    // word), the value it worked with and as typed, and the picture it read.
    void jsonNamesTheCommandThatMadeThePixel_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QString>("reads");
        const auto row = [](const char *name, const char *steps, QPoint pixel, const char *command, QVariant parameter,
                            QVariant typed, const char *reads) {
            QTest::newRow(name) << QString::fromLatin1(steps).split(QLatin1Char(' '), Qt::SkipEmptyParts) << pixel
                                << command << parameter << typed << reads;
        };
        // An invalid QVariant, which stands in the table for a field that must be null.
        const QVariant none;
        row("as opened", "", QPoint(6, 9), "open", none, none, "file");
        row("median reads the picture as loaded", "complement median", QPoint(5, 4), "median", none, none, "as loaded");
        row("noise counts its points as typed", "noise=900", QPoint(3, 2), "noise", 900, 900, "working");
        // 16777217 is 2 to the 24th plus 1, the first whole number that single precision cannot
        // hold, and it rounds to 16777216. So the value the command worked with and the typed one
        // differ, and the test can tell the two fields apart.
        row("a threshold rounded to single precision", "threshold=16777217", QPoint(2, 2), "threshold", 16777216,
            16777217, "working");
        // The last command is mean, but the pixel lies beyond its 23 × 17 result, so the one that
        // made it is the enlargement before.
        row("left over from an enlargement", "zero-order=2 mean", QPoint(40, 30), "zero-order", 2, 2, "working");
        row("a result used as the picture was made by its command", "threshold=100 use-result", QPoint(4, 5),
            "threshold", 100, 100, "working");
        row("labeling", "threshold=100 use-result label", QPoint(6, 9), "label", none, none, "as loaded");
    }

    void jsonNamesTheCommandThatMadeThePixel()
    {
        QFETCH(QStringList, steps);
        QFETCH(QPoint, pixel);
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(23, 17, fewColours));
        const Result json = runBatch(QStringList{"--json", "--seed", QString::number(kSeed), input} + steps
                                     + QStringList{QStringLiteral("explain=%1,%2").arg(pixel.x()).arg(pixel.y())});
        QCOMPARE(json.status, 0);
        QVERIFY(!json.objects.isEmpty());
        // A labeling prints its count as an object first, so the explanation is the last one.
        const QJsonObject o = json.objects.last();
        QFETCH(QString, command);
        QFETCH(QVariant, parameter);
        QFETCH(QVariant, typed);
        QFETCH(QString, reads);
        QCOMPARE(o[QStringLiteral("command")].toString(), command);
        QCOMPARE(o[QStringLiteral("reads")].toString(), reads);
        for (const auto &[field, wanted] : {std::pair{"parameter", parameter}, std::pair{"typed", typed}}) {
            // Null is asked for first. An invalid variant and a null field both read as 0 below,
            // so that comparison alone could not tell null from 0.
            QCOMPARE(o[field].isNull(), !wanted.isValid());
            QCOMPARE(o[field].toInteger(), wanted.toLongLong());
        }
    }

    // The steps' numbers read back as the command held them: the mean
    // filter's products and sums are the single-precision values a student
    // computes from the window, bit for bit.
    void jsonStepNumbersAreTheCommandsOwn()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(23, 17, fewColours));
        const Result json = runBatch({"--json", input, "mean", "explain=5,4"});
        QCOMPARE(json.status, 0);
        const QJsonArray parts = json.objects.last()[QStringLiteral("parts")].toArray();
        QCOMPARE(parts.size(), 3);
        // The parts are the three channels, red first.
        for (int i = 0; i < 3; ++i) {
            const QJsonArray steps = parts[i][QStringLiteral("steps")].toArray();
            QCOMPARE(steps.size(), 11); // the window, nine products and sums, the truncation
            float sum = 0;
            int k = 0;
            // The 3 × 3 window around (5, 4), row by row. The order matters, since
            // single-precision sums depend on it and each running sum is compared. k counts the
            // cells from 0 to 8.
            for (int y = 3; y <= 5; ++y)
                for (int x = 4; x <= 6; ++x, ++k) {
                    const kit::Pixel p = fewColours(x, y);
                    // The picture's bytes are blue, green, red, so part 0 reads byte 2.
                    const int v = p[static_cast<std::size_t>(2 - i)]; // red, green, blue
                    // The product is made in double precision and then rounded, and the sum is
                    // kept in single precision. Working in one precision throughout could change
                    // the last bits that are compared here.
                    const float product = static_cast<float>(v * 0.11);
                    sum += product;
                    // Step 0 shows the window, so cell k is in step k + 1. Its words hold the
                    // pixel's value and the product, and its value holds the sum so far.
                    const QJsonObject numbers = steps[k + 1][QStringLiteral("numbers")].toObject();
                    const QJsonArray words = numbers[QStringLiteral("words")].toArray();
                    QCOMPARE(words.size(), 2);
                    QCOMPARE(words[0].toInt(), v);
                    // The JSON number is read as a double and brought back to single precision,
                    // which must give the very same value.
                    QCOMPARE(static_cast<float>(words[1].toDouble()), product);
                    QCOMPARE(static_cast<float>(numbers[QStringLiteral("value")].toArray()[0].toDouble()), sum);
                }
            // The last step cuts the fraction off and does not round: nine cells of 60 add up to
            // about 59.4, which gives 59.
            const QJsonArray last = steps[10][QStringLiteral("numbers")][QStringLiteral("value")].toArray();
            QCOMPARE(last.size(), 1);
            QCOMPARE(last[0].toInt(), static_cast<int>(sum));
        }
    }

    // The README's table of the JSON form names every field the objects have.
    void theReadmeDescribesEveryJsonField()
    {
        QFile readme(QStringLiteral(PIXTAREL_README));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        // Takes what follows the table's first heading and stops at the first blank line, so a
        // field named elsewhere in the README does not count. Without that heading the text is
        // empty and the next check fails.
        const QString table = text.section(QStringLiteral("| field |"), 1).section(QStringLiteral("\n\n"), 0, 0);
        QVERIFY(!table.isEmpty());
        for (const QStringList &fields : {kExplanationFields, kPartFields, kStepFields, kGridFields, kCellFields, kCountFields})
            for (const QString &field : fields)
                QVERIFY2(table.contains(QLatin1Char('`') + field + QLatin1Char('`')), qPrintable(field));
    }

    // A pixel the result does not have is a typo in the command line: the
    // status of bad usage, the picture's size named, no later step run.
    void explainingOutsideIsBadUsage()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(23, 17, fewColours));
        // Column 23 is one past the last. The save comes after the wrong step, so a file would
        // show that the tool had gone on.
        const Result text = runBatch({input, QStringLiteral("prewitt"), QStringLiteral("explain=23,0"),
                                      QStringLiteral("save=") + w.path("never.bmp")});
        QCOMPARE(text.status, 2);
        QCOMPARE(text.err, QStringLiteral("pixtarel-batch: explain=23,0 lies outside the picture, which is 23 × 17: "
                                          "X runs from 0 to 22, Y from 0 to 16\n"));
        QCOMPARE(text.out, QString());
        QVERIFY(!QFile::exists(w.path("never.bmp")));
        QCOMPARE(runBatch({input, QStringLiteral("explain=0,-1")}).status, 2);
        // The last column and row are still inside, so the limit is not one too low. No command is
        // needed before explain=.
        QCOMPARE(runBatch({input, QStringLiteral("explain=22,16")}).status, 0);
    }

    // What is wrong with a value is said of the value.
    void misusedValuesAreNamed_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("problem");
        QTest::newRow("one number") << "explain=3" << "explain= needs X,Y, two whole numbers, not '3'";
        QTest::newRow("letters") << "explain=a,b" << "explain= needs X,Y, two whole numbers, not 'a,b'";
        QTest::newRow("three numbers") << "explain=1,2,3" << "explain= needs X,Y, two whole numbers, not '1,2,3'";
        QTest::newRow("negative seed") << "seed=-5" << "seed= needs a number from 0 to 4294967295, not '-5'";
        QTest::newRow("seed too large") << "seed=4294967296" << "seed= needs a number from 0 to 4294967295, not '4294967296'";
        QTest::newRow("no number") << "threshold" << "threshold= needs a whole number N";
        QTest::newRow("no file") << "save=" << "save= needs a file name";
        QTest::newRow("a value for none") << "mean=3" << "mean takes no value, not 'mean=3'";
        QTest::newRow("unknown") << "blur" << "unknown step 'blur'";
    }

    void misusedValuesAreNamed()
    {
        QFETCH(QString, step);
        QFETCH(QString, problem);
        // The line is refused for its form, so no in.bmp has to exist.
        const Result batch = runBatch({QStringLiteral("in.bmp"), step});
        QCOMPARE(batch.status, 2);
        // The line break belongs to the comparison: the first line must be the problem and nothing
        // more, whatever follows it.
        QVERIFY2(batch.err.startsWith(QStringLiteral("pixtarel-batch: ") + problem + QLatin1Char('\n')), qPrintable(batch.err));
    }

    // A file name that is not UTF-8 (bytes 0xFF and 0xFE in it) opens, shows
    // in the title, saves, comes back from Open Recent, and the copied line
    // and the saved steps, run by /bin/sh and the batch tool, name it.
    void aNameThatIsNotUtf8WorksEverywhere()
    {
        // Empties the list of recent files, so that the first entry in the menu of the second
        // window is the file opened here.
        kit::clearSettings();
        kit::Window w;
        // Built from bytes, as no text encoded in UTF-8 could give 0xFF or 0xFE.
        const QByteArray bytes = QFile::encodeName(w.path(QString())) + "/bad\xff\xfe.bmp";
        const QString input = pixtarel::decodedName(bytes);
        // The picture is written under a plain name and then renamed by the system call, which
        // takes the bytes as they are.
        QVERIFY(::rename(QFile::encodeName(w.write("plain.bmp", kit::makePicture(7, 5, fewColours))).constData(),
                         bytes.constData()) == 0);
        w.open(input);
        QCOMPARE(w.takeMessages(), QStringList());
        QCOMPARE(w->document().path(), input);
        // Each of the two bytes that cannot be shown appears as one replacement character.
        QVERIFY2(w->windowTitle().startsWith(QStringLiteral("bad\uFFFD\uFFFD.bmp")), qPrintable(w->windowTitle()));
        w.trigger("Complement1");

        const QString saved = pixtarel::decodedName(QFile::encodeName(w.path(QString())) + "/out\xff.png");
        w.save(saved);
        QCOMPARE(w.takeMessages(), QStringList());
        QVERIFY(kit::sameColours(pixtarel::loadPicture(saved), kit::viewPixels(w->Image_Cur)));
        // Loading the file back goes through the program's own names, so a name changed the same
        // way twice would pass there. This looks for the exact bytes on the disk.
        QVERIFY(::access((QFile::encodeName(w.path(QString())) + "/out\xff.png").constData(), F_OK) == 0);

        // A new window knows the file only from what the first one stored, so the name has to
        // survive that too.
        kit::Window again;
        again.trigger("RecentFile1");
        QCOMPARE(again.takeMessages(), QStringList());
        QCOMPARE(again->document().path(), input);

        w.answerNextSave(w.path("steps.sh"));
        w.trigger("SaveSteps1");
        QCOMPARE(w.takeMessages(), QStringList());
        const QByteArray result = QFile::encodeName(w.path(QString())) + "/bad\xff\xfe-result.bmp";
        expectTheShellRedoesTheWork(w, result);
        // The test folder cannot name these files to remove them.
        for (const QByteArray &made : {bytes, result, QFile::encodeName(w.path(QString())) + "/out\xff.png"})
            ::unlink(made.constData());
    }

    // A disk that fills up under save= and regions=: status 1, the cause
    // named, the old files kept. A real file system of 64 KB, where the
    // system lets the test mount one in a mount namespace of its own.
    void aFullDiskKeepsTheOldFiles()
    {
        kit::Window w;
        // Noise: as many regions as pixels, a table larger than the disk.
        const QString input = w.write("in.bmp", kit::makePicture(300, 200, [](int x, int y) {
            // Multiplying unsigned numbers wraps without harm and spreads neighbouring positions
            // over all bits. The three low bytes become the colour, so hardly any two neighbours
            // are alike.
            const std::uint32_t h = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
            return kit::Pixel{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16), 0xFF};
        }));
        // $1 is the folder to mount on, $2 the tool and $3 the picture. Exit code 77 means that
        // nothing could be mounted. Both files get old contents first, each run's status is
        // printed, and then the contents and the list of the folder show that the old files are
        // whole and no half-written one is left.
        const QString script = QStringLiteral(
            "mount -t tmpfs -o size=64k tmpfs \"$1\" 2>/dev/null || exit 77\n"
            "printf 'old table' > \"$1/regions.csv\"; printf 'old picture' > \"$1/out.bmp\"\n"
            "\"$2\" \"$3\" label \"regions=$1/regions.csv\"; echo \"regions $?\"\n"
            "\"$2\" \"$3\" complement \"save=$1/out.bmp\"; echo \"save $?\"\n"
            "cat \"$1/regions.csv\" \"$1/out.bmp\"; echo; ls -A \"$1\"\n");
        QDir(w.path(QString())).mkdir(QStringLiteral("full"));
        QProcess shell;
        // The mount is made in a namespace of its own, so the rest of the system does not see it
        // and it goes away with the shell. The word sh after the script becomes $0, so that the
        // folder is $1.
        shell.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                                               QStringLiteral("sh"), w.path("full"), QStringLiteral(PIXTAREL_BATCH), input});
        QVERIFY(shell.waitForFinished(120000));
        if (shell.exitCode() == 77 || shell.error() == QProcess::FailedToStart)
            QSKIP("this system lets no test mount a file system");
        // The count is printed although the table cannot be written, since the labeling itself
        // succeeds. There are 59999 regions in 60000 pixels, and the picture alone takes about
        // 180000 bytes, so neither file fits in 64 KB. The two old texts have no line break
        // between them.
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()),
                 QStringLiteral("Label number: 59999\nregions 1\nsave 1\nold tableold picture\nout.bmp\nregions.csv\n"));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardError()),
                 QStringLiteral("Cannot write \"regions.csv\": the disk is full.\nCannot save \"out.bmp\": the disk is full.\n"));
    }

    // Regions before any labeling: the window's message, status 1, no file.
    void regionsWithoutALabelingFail()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(5, 4, fewColours));
        const QString csv = w.path("r.csv");
        // A labeling does run here, but complement replaces its result, and the export then has no
        // regions to write.
        const Result batch = runBatch({input, "label", "complement", "regions=" + csv});
        QCOMPARE(batch.status, 1);
        QVERIFY2(batch.err.contains("There are no regions to export"), qPrintable(batch.err));
        QVERIFY(!QFile::exists(csv));
    }

    // Labeling the thresholded result used as the picture counts what saving
    // it and opening it again would; with nothing to use, the step fails.
    void useResultChainsAsSavingAndOpeningWould()
    {
        kit::Window w;
        const QString input = w.write("in.bmp", kit::makePicture(23, 17, fewColours));
        const Result chained = runBatch({input, "threshold=100", "use-result", "label"});
        const Result reopened = runBatch({input, "threshold=100", "save=" + w.path("t.bmp"), "open=" + w.path("t.bmp"), "label"});
        QCOMPARE(chained.status, 0);
        QCOMPARE(chained.out, reopened.out);
        // label by itself reads the picture as loaded, so its count must differ here. If it were
        // the same, the comparison above would hold even with a use-result that did nothing.
        QVERIFY(chained.out != runBatch({input, "threshold=100", "label"}).out);

        // Two ways to have no result: no command has run yet, or the one result has already been
        // taken by the use-result before.
        for (const QStringList &steps : {QStringList{"use-result"}, QStringList{"mean", "use-result", "use-result"}}) {
            const Result nothing = runBatch(QStringList{input} + steps);
            QCOMPARE(nothing.status, 1);
            QVERIFY2(nothing.err.contains("use-result needs a result to use"), qPrintable(nothing.err));
        }
    }

    void helpAndVersion()
    {
        const Result help = runBatch({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith(QLatin1String("Usage: pixtarel-batch [--seed N] [--png-level N] [--json] [--max-diffs N] [--] INPUT STEP...\n"
                                                  "       pixtarel-batch --help | --version\n")));
        // Every option the tool takes is in the usage line or the one below it.
        const QString usageLines = help.out.section(QLatin1Char('\n'), 0, 1);
        // A line of an option starts with two spaces, which make fields 0 and 1 empty, so field 2
        // is the option itself: "  --seed N" gives --seed. Lines that go on with an explanation do
        // not start with dashes and are skipped.
        for (const QString &option : help.out.section(QStringLiteral("Options:\n"), 1).split(QLatin1Char('\n')))
            if (option.startsWith(QLatin1String("  --")))
                QVERIFY2(usageLines.contains(option.section(QLatin1Char(' '), 2, 2)), qPrintable(option));
        // The README shows the same list of steps.
        QFile readme(QStringLiteral(PIXTAREL_README));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString readmeText = QString::fromUtf8(readme.readAll());
        // The paragraphs of the help are parted by blank lines: the first is the usage and the
        // second is the list of steps.
        const QString steps = help.out.section(QStringLiteral("\n\n"), 1, 1);
        QVERIFY(steps.startsWith(QLatin1String("Steps")));
        // The README shows the list as a block indented by four spaces, so each line gets them
        // before the whole block is looked for. A step added to the help must be added there word
        // for word.
        QString indented;
        for (const QString &line : steps.split(QLatin1Char('\n')))
            indented += QStringLiteral("    ") + line + QLatin1Char('\n');
        QVERIFY2(readmeText.contains(indented), "README.md lists other steps than --help");

        const Result version = runBatch({"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith(QLatin1String("pixtarel-batch ")));
    }
};

// Makes the main function, with the Qt application that the windows need. The moc file is included
// after it because a class with Q_OBJECT in a source file needs its generated code in the same
// file.
QTEST_MAIN(BatchTest)
#include "test_batch.moc"
