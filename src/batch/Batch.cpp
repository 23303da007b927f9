/*
 * Runs a list of picture steps without a window: parse() turns the arguments into an Invocation,
 * and run() carries its steps out in order on one Document, with INPUT opened as the first of
 * them. Steps that are not commands, such as explain= and compare=, act on the result the commands
 * before them left in the document. A step that fails throws or adds to a list of messages, and
 * the loop in run() turns that into output and an exit status. Ctrl+C sets one process-wide flag,
 * which long work polls; stopOnInterrupt() must be called beforehand for that.
 */
#include "batch/Batch.h"

#include "batch/StepAnimation.h"
#include "core/FileName.h"
#include "core/SafeFile.h"
#include "document/Document.h"
#include "document/FileComparison.h"
#include "document/StepThrough.h"
#include "document/StrToInt.h"
#include "fileio/FileNames.h"
#include "fileio/ImageFile.h"
#include "fileio/png/PngWriter.h"
#include "fileio/TableImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <variant>

namespace pixtarel::batch {
namespace {

// Of a type that a signal handler may write. It goes from 0 to 1 and is not cleared here, so every
// later check in the process sees the interruption too.
volatile std::sig_atomic_t interruptedFlag = 0;

bool interrupted()
{
    return interruptedFlag != 0;
}

// What a step's value stands for in the usage text; empty when it takes none.
QString valueName(const Command &command)
{
    // A prompt decides first, so a command that asks for a number takes N whatever its kind.
    // parseStep() also uses an empty result as the sign that a value must be refused.
    if (command.prompt)
        return QStringLiteral("N");
    const bool takesFile = command.kind == Kind::Open || command.kind == Kind::Save || command.kind == Kind::ExportRegions;
    return takesFile ? QStringLiteral("FILE") : QString();
}

Parsed misuse(const QString &problem)
{
    return {Parsed::Action::Misuse, {}, problem};
}

// A noise seed: a decimal number from 0 to 4294967295.
const QString kSeedRange = QStringLiteral("a number from 0 to 4294967295");

std::optional<std::uint32_t> parseSeed(const QString &text)
{
    bool ok = false;
    const qulonglong seed = text.toULongLong(&ok);
    // The first character must be a digit because toULongLong also accepts leading spaces and a
    // plus sign. 4294967296 converts without error but is above UINT32_MAX, so it is refused here.
    if (!ok || seed > UINT32_MAX || text.isEmpty() || !text.front().isDigit())
        return std::nullopt;
    return static_cast<std::uint32_t>(seed);
}

// "X,Y": two whole numbers.
std::optional<std::array<int, 2>> parsePixel(const QString &text)
{
    // Empty parts are kept by the split, so "3," gives two parts and fails at the conversion,
    // while "1,2,3" fails on the count. Negative numbers pass: run() checks the range, since the
    // picture's size is not known while parsing.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false, yOk = false;
    const int x = parts[0].toInt(&xOk), y = parts[1].toInt(&yOk);
    if (!xOk || !yOk)
        return std::nullopt;
    return std::array<int, 2>{x, y};
}

// A step, or what is wrong with it.
std::variant<CommandLineStep, QString> parseStep(const QString &text)
{
    // Only the first '=' separates, so a file name may contain others: "open=a=b.png" gives the
    // word "open" and the value "a=b.png".
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QString word = equals < 0 ? text : text.left(equals);
    const QString value = equals < 0 ? QString() : text.mid(equals + 1);
    if (word == QLatin1String("explain")) { // not a command: prints why a pixel is so
        const std::optional<std::array<int, 2>> pixel = parsePixel(value);
        if (!pixel)
            return QStringLiteral("explain= needs X,Y, two whole numbers, not '%1'").arg(value);
        // The step's word field receives the whole text, value included, because messages and the
        // progress line quote the step as it was typed.
        return CommandLineStep{nullptr, text, value, std::nullopt, pixel};
    }
    if (word == QLatin1String("step-through")) { // not a command: the last one's frames
        if (value.isEmpty())
            return QStringLiteral("step-through= needs a folder to write the frames into, or a .gif or .apng file");
        return CommandLineStep{.command = nullptr, .word = text, .value = value, .stepThrough = true};
    }
    if (word == QLatin1String("region")) {
        const QStringList parts = value.split(QLatin1Char(','));
        std::array<int, 4> r{};
        bool ok = parts.size() == 4;
        // The loop ends at the first part that is not a number, so a later good part cannot set ok
        // back to true. Whether the region fits the picture is left to writeFrames(), which knows
        // the view's size.
        for (qsizetype i = 0; ok && i < 4; ++i)
            r[static_cast<std::size_t>(i)] = parts[i].toInt(&ok);
        if (!ok || r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0)
            return QStringLiteral("region= needs X,Y,W,H: a corner of whole numbers from 0 and a width and height "
                                  "from 1, not '%1'")
                .arg(value);
        return CommandLineStep{.command = nullptr, .word = text, .value = value, .region = r};
    }
    if (word == QLatin1String("every")) {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < 1)
            return QStringLiteral("every= needs a whole number from 1, not '%1'").arg(value);
        return CommandLineStep{.command = nullptr, .word = text, .value = value, .every = n};
    }
    if (word == QLatin1String("compare")) { // not a command: compares the result view with a file
        if (value.isEmpty())
            return QStringLiteral("compare= needs a file name");
        return CommandLineStep{.command = nullptr, .word = text, .value = value, .compare = true};
    }
    if (word == QLatin1String("seed")) { // not a command: seeds the noise after it
        const std::optional<std::uint32_t> seed = parseSeed(value);
        if (!seed)
            return QStringLiteral("seed= needs %1, not '%2'").arg(kSeedRange, value);
        return CommandLineStep{.command = nullptr, .word = text, .value = value, .seed = seed};
    }
    // The words handled above have returned by now, so a command with one of those names could not
    // be reached from here.
    const Command *command = commandByWord(word);
    if (!command)
        return QStringLiteral("unknown step '%1'").arg(text);
    const QString needs = valueName(*command);
    // The test is on the '=' and not on the value, so a bare '=' with nothing after it is refused
    // as well.
    if (needs.isEmpty() && equals >= 0)
        return QStringLiteral("%1 takes no value, not '%2'").arg(word, text);
    // A typed value may be anything (the prompt refuses it); a file may not be empty.
    if (!needs.isEmpty() && (equals < 0 || (!command->prompt && value.isEmpty())))
        return QStringLiteral("%1= needs %2").arg(word, command->prompt ? QStringLiteral("a whole number N") : QStringLiteral("a file name"));
    return CommandLineStep{.command = command, .word = text, .value = value};
}

// A step's summary, with the picture it reads and where its result goes.
QString describe(const Command &command)
{
    QString text = QString::fromUtf8(command.summary);
    if (command.reads == Reads::Nothing)
        return text;
    const QString reads = command.reads == Reads::LoadedImage ? QStringLiteral("picture as loaded")
                                                              : QStringLiteral("working image");
    QString goes;
    switch (command.goes) {
    case Goes::WorkingImage: goes = QStringLiteral("working image"); break;
    case Goes::View: goes = QStringLiteral("shown only"); break;
    case Goes::SizedView: goes = QStringLiteral("shown only, at its own size"); break;
    case Goes::Nowhere: break;
    }
    text += QStringLiteral(" (%1 -> %2)").arg(reads, goes);
    // The line break starts a continuation line, which usage() indents to the column of the
    // descriptions.
    if (std::holds_alternative<Label>(command.op))
        text += QStringLiteral(";\nprints \"Label number: N\" ({\"label number\": N} with --json)");
    return text;
}

// File names among the text go out as the bytes they are.
void print(std::FILE *to, const QString &text)
{
    // Flushed after each line, so that a reader on a pipe gets the line at once and it keeps its
    // place among messages on the other stream.
    std::fputs(encodedName(text).constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// What the steps after steps[i] read: a command reading the picture as
// loaded before another picture replaces it, or the working image before
// another replaces it; an explanation of steps[i], its steps walked through
// or a comparison with its result (through a result used as the picture
// too) before another command runs.
Document::LaterReads laterReads(const std::vector<CommandLineStep> &steps, std::size_t i)
{
    // run() hands this to the document before each step. The three flags below tell whether the
    // result, the loaded picture and the working image a later step meets are still those steps[i]
    // leaves behind; a read counts only while its flag holds.
    Document::LaterReads later{.loaded = false, .explained = false, .working = false};
    bool explainsThis = true;
    bool loadedIsThis = true;
    bool workingIsThis = true;
    for (std::size_t j = i + 1; j < steps.size(); ++j) {
        const Command *command = steps[j].command;
        if (steps[j].explainAt || steps[j].stepThrough || steps[j].compare)
            later.explained = later.explained || explainsThis;
        // Steps without a command, such as seed= or region=, replace no picture and so leave the
        // flags as they are.
        if (!command)
            continue;
        // Another picture replaces everything the document shows, so nothing beyond it can read
        // what steps[i] left.
        if (command->kind == Kind::Open)
            break;
        // The result becomes the picture from here on, so later reads are of that one.
        // explainsThis stays true, because an explanation after use-result still concerns the
        // operation before it.
        if (command->kind == Kind::UseResult)
            loadedIsThis = workingIsThis = false;
        // Reads are recorded before the replacement is considered. A command that both reads and
        // replaces the working image has already set later.working if it was due, so the flag need
        // not be cleared for it.
        if (command->kind == Kind::Operation) {
            explainsThis = false;
            later.loaded = later.loaded || (loadedIsThis && command->reads == Reads::LoadedImage);
            later.working = later.working || (workingIsThis && command->reads == Reads::WorkingImage);
            // A working image made from the picture as loaded is another one.
            if (command->goes == Goes::WorkingImage && command->reads != Reads::WorkingImage)
                workingIsThis = false;
        }
    }
    return later;
}

// Frames a second in an animation, and how long its last frame stays.
constexpr int kAnimationDelayMs = 100;
constexpr int kAnimationLastMs = 2000;
// The most frames step-through= writes. A folder: a region of 300 × 300
// pixels a frame each, 200,000 files with the states; past that a larger
// every= shows the same. An animation keeps every picture (up to 1.6 MB) until
// it is encoded, and a thousand are over a minute and a half at ten a second.
constexpr std::int64_t kMostFrames = 100'000;
constexpr std::int64_t kMostAnimationFrames = 1'000;

// A whole file, written safely; what stops it, in the user's words.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // The error is rethrown with the bare file name and as UTF-8 text, which is the encoding run()
    // expects when it shows an exception's message.
    try {
        writeSafely(nameBytes(path.toStdU16String()), std::string_view(bytes.constData(), bytes.size()));
    } catch (const WriteError &error) {
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2.")
                                     .arg(QFileInfo(path).fileName(), QString::fromStdU16String(nameText(error.what())))
                                     .toStdString());
    }
}

// Decided by the name alone, without looking at the disk: "out.GIF" means one animation file, and
// other names mean a folder of frames.
bool isAnimation(const QString &name)
{
    return name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".apng"), Qt::CaseInsensitive);
}

// The frames of the document's last step, for step-through=DIR: the region
// of the right view before the step, then after every `every` steps that
// touch it (steps that visit no pixel, such as a table's entries, count
// everywhere), and after the last step.
void writeFrames(const Document &document, const QString &folder, std::optional<std::array<int, 4>> part,
                 int every, Progress &progress)
{
    const std::unique_ptr<Trace> trace = traceLastStep(document, &progress);
    const int width = trace->frameWidth(), height = trace->frameHeight();
    const std::array<int, 4> r = part.value_or(std::array<int, 4>{0, 0, width, height});
    // Added in 64 bits, because X and W may each be near the largest int and their sum would
    // overflow. Without region= the whole view is taken, which passes this test.
    if (std::int64_t{r[0]} + r[2] > width || std::int64_t{r[1]} + r[3] > height)
        throw std::runtime_error(QStringLiteral("region=%1,%2,%3,%4 does not lie within the result view, which is "
                                                "%5 × %6")
                                     .arg(r[0]).arg(r[1]).arg(r[2]).arg(r[3]).arg(width).arg(height)
                                     .toStdString());
    const ReadArea region{r[0], r[1], r[2], r[3]};
    const bool animated = isAnimation(folder);
    // A step without a pixel counts as inside, so a table being filled produces frames even under
    // a small region.
    const auto inRegion = [&](std::int64_t k) {
        const std::optional<TracePoint> p = trace->pixelAt(k);
        return !p || (p->x >= region.x && p->x < region.x + region.width && p->y >= region.y
                      && p->y < region.y + region.height);
    };
    // Counted before anything is written, as the frames are below: one
    // frame a pixel of a large picture is millions of files, or an
    // animation larger than memory.
    std::int64_t counted = 0;
    // The state before the first step and the result after the last make two frames; with no steps
    // they are the same one. The loop adds those between and leaves out the last step, which is
    // written separately. Ten steps in the region with every=4 give frames after 0, 4, 8 and 10,
    // so 4; with every=5 they give 0, 5 and 10, so 3.
    std::int64_t frames = trace->steps() > 0 ? 2 : 1;
    for (std::int64_t k = 0; k < trace->steps(); ++k)
        if (inRegion(k) && ++counted % every == 0 && k + 1 < trace->steps())
            ++frames;
    const std::int64_t most = animated ? kMostAnimationFrames : kMostFrames;
    if (frames > most) {
        // Two frames are reserved for the start and the end, and the division rounds up. For an
        // animation with 5000 counted steps this is (5000 + 997) / 998 = 6: every=6 gives at most
        // 833 + 2 frames, where every=5 would exceed 1000.
        const std::int64_t enough = (counted + most - 3) / (most - 2); // every= that keeps within `most`
        throw std::runtime_error(
            QStringLiteral("step-through=%1 would write %2 frames, and at most %3 are written%4: choose every=%5 or "
                           "more, or a smaller region=X,Y,W,H.")
                .arg(folder, QString::number(frames), QString::number(most),
                     animated ? QStringLiteral(" in an animation") : QString(), QString::number(enough))
                .toStdString());
    }
    // Made only after the limits are checked, so a refused request leaves no empty folder behind.
    // mkpath also succeeds when the folder exists already.
    if (!animated && !QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("The folder %1 could not be made.").arg(folder).toStdString());
    const QDir dir(folder);
    Animation animation;
    const int scale = animationScale(region);
    // The window read lies where the result does, but for an enlargement.
    const bool outlineArea = document.steps().back().command->goes != Goes::SizedView;
    // frame holds the whole view and is carried forward from step to step; shown is one buffer of
    // the region's size, refilled for each PNG.
    PixelRows frame = trace->start();
    PixelRows shown(region.width, region.height);
    std::int64_t at = 0;
    int written = 0;
    // Brings the frame from step `at` to step `to` and emits it. The calls below pass rising
    // positions, so each move covers only the steps since the previous frame instead of starting
    // over.
    const auto write = [&](std::int64_t to) {
        trace->move(frame, at, to);
        at = to;
        if (animated) {
            animation.add(animationFrame(*trace, trace->state(to), frame, region, scale, outlineArea));
            return;
        }
        // A pixel takes four bytes, so a region at X=10 starts 40 bytes into the row. The bounds
        // check above keeps the copy within the frame.
        for (int y = 0; y < region.height; ++y)
            std::memcpy(shown[y], frame[region.y + y] + 4 * static_cast<std::size_t>(region.x),
                        shown.rowBytes());
        // Numbers are padded to five digits, so the names sort in order. The limit of 100,000
        // frames makes frame-99999 the highest, which still fits.
        const QString name = QStringLiteral("frame-%1").arg(written++, 5, 10, QLatin1Char('0'));
        saveTable(shown, dir.filePath(name + QStringLiteral(".png")), interrupted);
        writeFile(dir.filePath(name + QStringLiteral(".json")), traceStateJson(*trace, trace->state(to), region));
    };
    write(0);
    // Counting starts again so that this loop picks the same steps as the counting loop above; the
    // two conditions must stay alike, or the limit would be checked against a wrong number.
    counted = 0;
    for (std::int64_t k = 0; k < trace->steps(); ++k) {
        // Frames already in the folder stay there, while an animation is not written at all, since
        // it is encoded only at the end. run() sees the flag itself and reports the interruption.
        if (interrupted())
            return;
        if (inRegion(k) && ++counted % every == 0 && k + 1 < trace->steps())
            write(k + 1);
    }
    // The result is written even when the last step lies outside the region. With no steps, the
    // frame already written is the result.
    if (trace->steps() > 0)
        write(trace->steps());
    if (animated)
        writeFile(folder, animation.encode(folder, kAnimationDelayMs, kAnimationLastMs));
}

} // namespace

void stopOnInterrupt()
{
    // The handler does nothing but set the flag, as little else is allowed inside a signal
    // handler. No flags are set, so it stays installed after the first Ctrl+C, and system calls it
    // interrupts may return early instead of being restarted.
    struct sigaction action {};
    action.sa_handler = [](int) { interruptedFlag = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

QString usage()
{
    QString steps;
    for (const Command &command : commands()) {
        // A command without a word cannot be named on this command line, so it is left out of the
        // help.
        if (!command.batchWord)
            continue;
        QString word = QString::fromLatin1(command.batchWord);
        if (!valueName(command).isEmpty())
            word += QLatin1Char('=') + valueName(command);
        const QString indent = QStringLiteral("\n") + QString(20, QLatin1Char(' '));
        // A negative width pads on the right: two spaces, 17 columns for the word and one space
        // put the description at column 20, the same 20 spaces that indent its continuation lines.
        // The steps added by hand below keep to this layout.
        steps += QStringLiteral("  %1 %2\n").arg(word, -17).arg(describe(command).replace(QLatin1Char('\n'), indent));
    }
    steps += QStringLiteral("  %1 %2\n").arg(QStringLiteral("seed=N"), -17).arg(QStringLiteral("seeds the noise of the steps after it with N, as --seed does"));
    steps += QStringLiteral("  %1 %2\n")
                 .arg(QStringLiteral("explain=X,Y"), -17)
                 .arg(QStringLiteral("prints how the last step computed pixel X,Y of the result view,\n"
                                     "%1as the window's Pixel Inspector shows it")
                          .arg(QString(20, QLatin1Char(' '))));
    const QString pad(20, QLatin1Char(' '));
    steps += QStringLiteral("  %1 %2\n")
                 .arg(QStringLiteral("step-through=DIR"), -17)
                 .arg(QStringLiteral("writes the last step's frames into folder DIR: frame-00000.png, the\n"
                                     "%1view's part as it stood before the step, then after every N steps\n"
                                     "%1(pixels, draws or table entries) within it, each with frame-NNNNN.json,\n"
                                     "%1the cursor and the algorithm's state there; the last frame is the result.\n"
                                     "%1step-through=FILE.gif or FILE.apng writes them as one animation instead,\n"
                                     "%1the region enlarged and the state written beside it")
                          .arg(pad));
    steps += QStringLiteral("  %1 %2\n")
                 .arg(QStringLiteral("region=X,Y,W,H"), -17)
                 .arg(QStringLiteral("the part of the result view the frames hold (default: all of it)"));
    steps += QStringLiteral("  %1 %2\n")
                 .arg(QStringLiteral("every=N"), -17)
                 .arg(QStringLiteral("steps between frames (default 1); region= and every= hold for every\n"
                                     "%1step-through on the line, wherever they stand. At most 100000 frames\n"
                                     "%1are written (1000 in an animation): more is refused before any")
                          .arg(pad));
    steps += QStringLiteral("  %1 %2\n")
                 .arg(QStringLiteral("compare=FILE"), -17)
                 .arg(QStringLiteral("compares the result view with the picture FILE (a student's own result):\n"
                                     "%1prints \"identical\", or how many pixels differ, the first --max-diffs of\n"
                                     "%1them with how the exact value was computed and the known slips that\n"
                                     "%1give the file's value, and the slip that explains most of them")
                          .arg(QString(20, QLatin1Char(' '))));
    // Both values go in through a single arg() call, which does not look for place markers inside
    // the text it has just inserted.
    return QStringLiteral(
               "Usage: pixtarel-batch [--seed N] [--png-level N] [--json] [--max-diffs N] [--] INPUT STEP...\n"
               "       pixtarel-batch --help | --version\n"
               "Opens INPUT and runs each STEP in order, as the same menu command would in the window.\n"
               "\n"
               "Steps, each with the picture it reads -> where its result goes:\n"
               "%1"
               "\n"
               "Options:\n"
               "  --seed N       seeds the noise with N (0 to 4294967295) instead of the time\n"
               "  --png-level N  saves PNG files at zlib level N, from 0 (fastest) to 9 (smallest);\n"
               "                 %2 unless given, as the window does\n"
               "  --json         prints explanations (explain=X,Y), labeling's count and comparisons\n"
               "                 (compare=FILE: the summary, then each difference) as JSON, one\n"
               "                 object a line\n"
               "  --max-diffs N  prints the first N differences of compare=FILE (5 unless given)\n"
               "  --help         shows this help\n"
               "  --version      shows the version\n"
               "  --             ends the options: what follows is INPUT, even when it starts with '--'\n"
               "\n"
               "Exit status: 0 done (and every compare=FILE identical), 1 a step failed (its\n"
               "message is on standard error) or a compare=FILE found differences,\n"
               "2 the command line was not understood or explain=X,Y names a pixel outside the\n"
               "picture, 130 stopped by Ctrl+C: the step running is abandoned and no later step\n"
               "runs. A save stopped so leaves the file it would replace as it was; one that had\n"
               "already replaced it counts as done.")
        .arg(steps, QString::number(kDefaultPngLevel));
}

// Reads options first, then INPUT, then steps. Options end at the first argument without a leading
// "--", so one placed after INPUT is taken for a step. Nothing is run until the whole line has
// been understood, so a mistake in the last step costs no work.
Parsed parse(const QStringList &arguments)
{
    Parsed parsed{Parsed::Action::Run, {}, {}};
    qsizetype i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1String("--")); ++i) {
        const QString &option = arguments[i];
        if (option == QLatin1String("--")) { // what follows is INPUT, whatever its name
            // Leaving the loop by break skips its own increment, so "--" is stepped over here.
            ++i;
            break;
        }
        if (option == QLatin1String("--help"))
            return {Parsed::Action::Help, {}, {}};
        if (option == QLatin1String("--version"))
            return {Parsed::Action::Version, {}, {}};
        if (option == QLatin1String("--json")) {
            parsed.invocation.json = true;
            continue;
        }
        if (option == QLatin1String("--max-diffs")) {
            bool number = false;
            // When the value is missing, number stays false, so the same message answers a missing
            // value and a bad one. The index has then moved past the end, which does no harm
            // because misuse() returns at once.
            const int limit = ++i < arguments.size() ? arguments[i].toInt(&number) : 0;
            if (!number || limit < 0)
                return misuse(QStringLiteral("--max-diffs takes a whole number, 0 or more"));
            parsed.invocation.maxDiffs = limit;
            continue;
        }
        if (option == QLatin1String("--png-level")) {
            bool number = false;
            const int level = ++i < arguments.size() ? arguments[i].toInt(&number) : 0;
            if (!number || level < kMinPngLevel || level > kMaxPngLevel)
                return misuse(QStringLiteral("--png-level takes a number from %1 to %2").arg(kMinPngLevel).arg(kMaxPngLevel));
            parsed.invocation.pngLevel = level;
            continue;
        }
        if (option != QLatin1String("--seed"))
            return misuse(QStringLiteral("unknown option %1").arg(option));
        if (++i == arguments.size())
            return misuse(QStringLiteral("--seed needs a number"));
        const std::optional<std::uint32_t> seed = parseSeed(arguments[i]);
        if (!seed)
            return misuse(QStringLiteral("--seed takes %1, not '%2'").arg(kSeedRange, arguments[i]));
        // An option given twice keeps its last value.
        parsed.invocation.seed = *seed;
    }
    if (i == arguments.size())
        return misuse(QStringLiteral("no input picture"));
    parsed.invocation.input = arguments[i++];
    if (i == arguments.size())
        return misuse(QStringLiteral("no step to run"));
    // parseStep() gives either a step or the text of the problem, and the first problem ends the
    // parse.
    for (; i < arguments.size(); ++i) {
        std::variant<CommandLineStep, QString> step = parseStep(arguments[i]);
        if (const QString *problem = std::get_if<QString>(&step))
            return misuse(*problem);
        parsed.invocation.steps.push_back(std::get<CommandLineStep>(std::move(step)));
    }
    return parsed;
}

// Returns the exit status: 0, 1 for a failed step or a found difference, kMisused, or
// kInterrupted. The lambdas share the document, the position in the list and the collected
// messages, so they work only within this call.
int run(const Invocation &invocation, std::FILE *out, std::FILE *err, bool showProgress)
{
    Document document;
    document.setHistoryLimit(0); // nothing is undone here: hold the current state only
    QStringList shown; // what went wrong, as the window would say it
    bool misused = false;
    if (invocation.pngLevel)
        setPngLevel(*invocation.pngLevel);
    // The function returns the same number each time it is called, so noise steps with no seed=
    // between them get the same seed; a seed= step replaces the function from there on.
    if (invocation.seed)
        document.noiseSeed = [seed = *invocation.seed] { return seed; };

    std::vector<CommandLineStep> steps = invocation.steps;
    // region= and every= hold for every step-through on the line, which
    // needs the state before the last step kept.
    std::optional<std::array<int, 4>> region;
    int every = 1;
    // The whole line is scanned before anything runs, which is why region= and every= also reach a
    // step-through standing before them. When either is repeated, the last one holds for all.
    for (const CommandLineStep &step : steps) {
        if (step.region)
            region = step.region;
        if (step.every)
            every = *step.every;
        if (step.stepThrough)
            document.setHistoryLimit(UINT64_MAX);
    }
    // Opening INPUT becomes an ordinary step, so its errors, timing and interruption take the same
    // path as the others. The progress counter includes it: a line with one step ends at [2/2].
    steps.insert(steps.begin(), CommandLineStep{.command = commandByWord(QStringLiteral("open")),
                                     .word = QStringLiteral("open=") + invocation.input,
                                     .value = invocation.input});
    std::size_t current = 0;
    // While a step runs: how far it is on a terminal, and Ctrl+C heard.
    const auto watch = [&](Progress &progress) {
        // The flag cannot stop the work itself, so it is passed on here as a request to cancel.
        if (interrupted())
            progress.cancel();
        // A total of zero means there is no percentage to show, and testing for it avoids a
        // division by zero.
        if (showProgress && progress.total() > 0)
            std::fprintf(err, "\r[%zu/%zu] %s ... %3d%%", current + 1, steps.size(),
                         steps[current].word.toUtf8().constData(),
                         static_cast<int>(100 * progress.done() / progress.total()));
    };
    // The second argument is not used here, though callers pass it because the Runner type has it.
    // A false result means that the work was cancelled.
    const Runner runner = [&watch](const std::function<void(Progress &)> &work, bool) {
        return runBeside(work, watch, std::chrono::milliseconds(50));
    };
    std::optional<LabelCounts> counted;
    bool differed = false; // a comparison found differences
    // compare=FILE: the summary, the first differences explained, the slips.
    const auto compare = [&](const CommandLineStep &step) {
        if (!document.rightView().present())
            throw std::runtime_error("compare= needs a picture: there is none to compare with.");
        // Held in an optional because it is built inside the try block but used after it.
        std::optional<FileComparison> compared;
        try {
            compared.emplace(document, loadPicture(step.value), step.value);
        } catch (const std::invalid_argument &refused) { // another size
            throw std::runtime_error(step.word.toStdString() + ": " + refused.what());
        }
        FileComparison &comparison = *compared;
        const bool same = comparison.comparison().differing == 0;
        // One difference anywhere is remembered to the end of the run, so a later identical
        // comparison does not clear it. It does not stop the steps that follow.
        differed = differed || !same;
        // These are pixel positions and hide the outer list of messages of the same name, so an
        // error inside this lambda has to be thrown, not appended.
        const std::vector<std::array<int, 2>> shown =
            same ? std::vector<std::array<int, 2>>() : firstDifferences(comparison.exact(), comparison.file(), invocation.maxDiffs);
        const auto explained = [&](const std::function<void(Progress &)> &work) {
            // Throwing leaves the comparison at once, so no half-computed line is printed after a
            // cancellation.
            if (!runner(work, true))
                throw Cancelled();
        };
        if (invocation.json) {
            std::string summary;
            explained([&](Progress &progress) { summary = comparison.summaryJson(&progress); });
            print(out, QString::fromStdString(summary));
            for (const auto &at : shown) {
                std::string line;
                explained([&](Progress &progress) { line = comparison.differenceJson(document, at[0], at[1], &progress); });
                print(out, QString::fromStdString(line));
            }
            return;
        }
        print(out, step.word + QStringLiteral(": ") + comparison.summary());
        if (same)
            return;
        QString ranking;
        explained([&](Progress &progress) { ranking = comparison.rankingText(&progress); });
        print(out, ranking);
        for (const auto &at : shown) {
            Explanation explanation;
            explained([&](Progress &progress) { explanation = comparison.explain(document, at[0], at[1], &progress); });
            std::string text = explanationText(explanation);
            // A line break is put in front first, so the replacement below indents the first line
            // like the rest. Trimming removes the final line break, which would otherwise leave an
            // indented blank line.
            QString indented = QStringLiteral("\n") + QString::fromStdString(text).trimmed();
            indented.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
            print(out, QStringLiteral("Difference at (%1, %2):%3").arg(at[0]).arg(at[1]).arg(indented));
        }
    };
    // Each step as its menu command and Start would run it.
    const auto perform = [&](const CommandLineStep &step) {
        if (step.compare) {
            compare(step);
            return;
        }
        if (step.explainAt) {
            const int x = (*step.explainAt)[0], y = (*step.explainAt)[1];
            const PixelRows &right = document.rightView();
            // Coordinates are checked only when there is a picture to measure them against. The
            // message is stored and not thrown, because misused must be set as well to give the
            // exit status for a wrong command line.
            if (right.present() && (x < 0 || y < 0 || x >= right.width() || y >= right.height())) {
                shown << QStringLiteral("%1 lies outside the picture, which is %2 × %3: X runs from 0 to %4, Y from 0 to %5")
                             .arg(step.word)
                             .arg(right.width())
                             .arg(right.height())
                             .arg(right.width() - 1)
                             .arg(right.height() - 1);
                misused = true;
                return;
            }
            Explanation explained;
            // Nothing is printed for a cancelled explanation; the loop below reports the
            // interruption.
            if (runner([&](Progress &progress) { explained = document.explain(x, y, &progress); }, true))
                std::fputs(invocation.json ? (explanationJson(explained, x, y) + '\n').c_str()
                                           : explanationText(explained).c_str(),
                           out);
            std::fflush(out);
            return;
        }
        if (step.stepThrough) {
            // The result of the runner can be ignored: the loop checks the interruption flag after
            // each step.
            runner([&](Progress &progress) { writeFrames(document, step.value, region, every, progress); }, false);
            return;
        }
        // Their values were already collected by the scan before the first step.
        if (step.region || step.every)
            return;
        // The other steps without a command have returned above, so this one is seed= and its
        // value is present. A new kind of step without a command must be handled before this line,
        // or the empty seed would be read.
        if (!step.command) {
            document.noiseSeed = [seed = *step.seed] { return seed; };
            return;
        }
        const Command &command = *step.command;
        switch (command.kind) {
        case Kind::Open:
            document.open(step.value, [&] { return loadPictureWithSource(step.value); });
            return;
        case Kind::Save:
            // Written as named, in the format of its extension, without a
            // question; Ctrl+C abandons it until the new file is in place.
            if (!document.rightView().empty())
                saveTable(document.rightView(), step.value, interrupted);
            return;
        case Kind::ExportRegions:
            document.exportRegions(step.value);
            return;
        case Kind::Close:
            return;
        case Kind::UseResult:
            if (!document.canUseResult())
                throw std::runtime_error("use-result needs a result to use: run a command before it.");
            document.useResult();
            return;
        case Kind::Operation:
            break;
        }
        Typed typed;
        if (command.prompt) {
            typed = Typed::of(StrToInt(step.value));
            // Returning before the document runs anything means no step is recorded, so an
            // explain= after it still concerns the operation before.
            if (typed.whole == 1 && command.prompt->oneDoesNothing)
                return;
        }
        // The count is only noted here and is printed by the loop, once the step is known not to
        // have failed or been interrupted.
        if (document.run(command, typed, runner) && document.steps().back().labels)
            counted = document.steps().back().labels;
    };

    int status = 0;
    for (std::size_t i = 0; i < steps.size() && status == 0; ++i) {
        if (interrupted()) { // heard as a save put its file in place: that save is done
            print(err, QStringLiteral("pixtarel-batch: interrupted"));
            status = kInterrupted;
            break;
        }
        // Must be set before the step runs, because watch() uses it to name the step in the
        // progress line.
        current = i;
        // Cleared for each step, so that a labeling's count is printed once and not again after
        // the steps that follow it.
        counted.reset();
        QElapsedTimer timer;
        timer.start();
        if (showProgress)
            std::fprintf(err, "[%zu/%zu] %s ...", i + 1, steps.size(), steps[i].word.toUtf8().constData());
        try {
            // Told beforehand, so the document knows while it runs this step which of its pictures
            // later steps still need.
            document.setLaterReads(laterReads(steps, i));
            perform(steps[i]);
        } catch (const std::bad_alloc &) {
            shown << QStringLiteral("Out of memory: the operation was abandoned and nothing was changed by it.");
        } catch (const std::exception &error) {
            shown << QString::fromUtf8(error.what());
        }
        // The carriage return writes the time over the percentage that watch() left on the same
        // line.
        if (showProgress)
            std::fprintf(err, "\r[%zu/%zu] %s ... %.2f s\n", i + 1, steps.size(), steps[i].word.toUtf8().constData(),
                         static_cast<double>(timer.elapsed()) / 1000.0);
        // A save that finished although Ctrl+C was pressed counts as done. The interruption is
        // then reported at the top of the next round, or not at all if this was the last step, and
        // the run can still end with 0.
        const bool saved = steps[i].command && steps[i].command->kind == Kind::Save && shown.isEmpty();
        // Tested before the messages, so an abandoned step is reported as interrupted and not by
        // the error that its cancellation may have raised.
        if (interrupted() && !saved) {
            print(err, QStringLiteral("pixtarel-batch: interrupted"));
            status = kInterrupted; // this step abandoned, no later one runs
        } else if (!shown.isEmpty()) {
            print(err, (misused ? QStringLiteral("pixtarel-batch: ") : QString()) + shown.join(QLatin1Char('\n')));
            status = misused ? kMisused : 1;
        } else if (counted && invocation.json) {
            print(out, QStringLiteral("{\"label number\": %1, \"version\": %2}")
                           .arg(counted->regionCount() - 1)
                           .arg(kExplanationJsonVersion));
        } else if (counted) {
            print(out, labelNumberText(*counted));
        }
    }
    // A failure or interruption keeps its own status; differences turn only an otherwise
    // successful run into 1.
    return status == 0 && differed ? 1 : status;
}

} // namespace pixtarel::batch
