// Opening and saving through Qt: the refusals a user meets with real files,
// each on the path the program takes, and the pictures that must open.
#include "FileTestKit.h"
#include "fileio/FileNames.h"
#include "fileio/ImageFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using pixtarel::FileError;
using pixtarel::loadPicture;
using pixtarel::PixelRows;
using pixtarel::savePicture;

using filekit::contents;
using filekit::firstIdat;
using filekit::pngSum;
using filekit::put;
using filekit::refusal;
using filekit::StandardErrorCapture;
using filekit::withDamagedIdat;

namespace {

QString sample(const char *name)
{
    return QString::fromUtf8(PIXTAREL_FILEIO_SAMPLES) + QLatin1Char('/') + QLatin1String(name);
}

// ---- Paths that lead to no picture ----

TEST(LoadPicture, PathsThatLeadToNoPictureAreNamedWithTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const QByteArray picture = contents(sample("picture.png"));
    put(at("picture.png"), picture);
    put(at("empty.png"), {});
    put(at("locked.png"), picture);
    QFile::setPermissions(at("locked.png"), QFileDevice::Permissions{});
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe.png")).constData(), 0600), 0); // opening would wait for a writer
    ASSERT_TRUE(QFile::link(at("loop-b.png"), at("loop-a.png")));
    ASSERT_TRUE(QFile::link(at("loop-a.png"), at("loop-b.png")));

    struct Case { QString path; std::string message; };
    std::vector<Case> cases = {
        {at("missing.png"), "Cannot open \"missing.png\": the file does not exist."},
        {at("empty.png"), "Cannot open \"empty.png\": the file is empty."},
        {at("folder.png"), "Cannot open \"folder.png\": it is not a regular file."},
        {at("pipe.png"), "Cannot open \"pipe.png\": it is not a regular file."},
        {"/dev/zero", "Cannot open \"zero\": it is not a regular file."},
        // The system states no size for it, yet it holds text.
        {"/proc/self/status", "Cannot open \"status\": it is not a picture file that can be read."},
        {at("loop-a.png"), "Cannot open \"loop-a.png\": its path runs in a loop of symbolic links."},
        {at("picture.png") + "/inside.png", "Cannot open \"inside.png\": not a directory."},
        {at(std::string(300, 'n').c_str()), "Cannot open \"" + std::string(300, 'n') + "\": file name too long."},
    };
    if (::geteuid() != 0) // the superuser reads whatever the permissions say
        cases.push_back({at("locked.png"),
                         "Cannot open \"locked.png\": the file cannot be read (permission to read it is denied)."});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(refusal(c.path), c.message);
    }
    EXPECT_TRUE(refusal(at("picture.png")).empty()); // the same directory still serves
}

// ---- A disk that is full ----

// From here on every write to descriptor `target` fails as on a full disk,
// with ENOSPC from the kernel. A seccomp filter needs no privileges and no
// mount; it cannot tell files apart, only descriptors, so only the one the
// save's file will take is made to fail (the sanitizers write to pipes of
// their own while they check a type).
bool fillTheDisk(int target)
{
    const std::uint32_t writes[] = {
        SYS_write, SYS_writev, SYS_pwrite64, SYS_pwritev, SYS_fallocate,
#ifdef SYS_pwritev2
        SYS_pwritev2,
#endif
    };
    const auto n = static_cast<std::uint8_t>(std::size(writes));
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (std::uint8_t i = 0; i < n; ++i) // to the descriptor check below
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, writes[i], static_cast<std::uint8_t>(n - i), 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    // The descriptor is the first argument; its low half is all an int holds.
    const std::uint32_t low = offsetof(seccomp_data, args) + (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 4);
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(target), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSPC));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

struct ChildSave {
    bool setupRefused = false;
    bool saved = false;
    std::string message;
    std::string standardError; // what the save printed there
};

// Saves in a child process, set up first by `prepare` (which returns why it
// could not be, or nothing), so that this one goes on as it was.
ChildSave saveInAChild(const QImage &image, const QString &path, const std::function<std::string()> &prepare)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::FILE *standardError = std::tmpfile();
        ::dup2(::fileno(standardError), 2);
        const auto say = [&](char outcome, const std::string &text) {
            std::string report = outcome + text + '\0';
            std::rewind(standardError);
            for (int c; (c = std::fgetc(standardError)) != EOF;)
                report += static_cast<char>(c);
            [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
            ::_exit(0);
        };
        const std::string refused = prepare();
        if (!refused.empty())
            say('-', refused);
        try {
            savePicture(image, path);
            say('s', "");
        } catch (const FileError &error) {
            say('r', error.what());
        } catch (const std::exception &error) {
            say('x', error.what());
        }
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t end = report.find('\0');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || end == std::string::npos)
        throw std::runtime_error("the saving process failed: " + report);
    if (report[0] == 'x')
        throw std::runtime_error("an unexpected error: " + report.substr(1, end - 1));
    return {report[0] == '-', report[0] == 's', report.substr(1, end - 1), report.substr(end + 1)};
}

// The save opens its file on the lowest free descriptor; should anything
// else take it, the save succeeds and the test says so.
std::string fillTheDiskForTheSave()
{
    QImageWriter::supportedImageFormats(); // looks for plugins once, beforehand
    const int next = ::open("/dev/null", O_RDONLY);
    ::close(next);
    return fillTheDisk(next) ? std::string() : std::string(std::strerror(errno));
}

// The superuser writes wherever the permissions say otherwise, unless it
// gives up the capabilities that let it.
std::string dropPermissionOverrides()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return std::strerror(errno);
    for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[0].effective &= ~(1u << capability);
        data[0].permitted &= ~(1u << capability);
        data[0].inheritable &= ~(1u << capability);
    }
    return ::syscall(SYS_capset, &header, data) == 0 ? std::string() : std::string(std::strerror(errno));
}

// Every file and folder under the folder, hidden ones included.
QStringList everythingIn(const QString &folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(folder).relativeFilePath(it.next());
    all.sort();
    return all;
}

// ARGB32 goes to Qt's bitmap writer, RGB32 (a table's own rows) to the
// program's; both to the program's PNG writer.
QImage noisePicture(int side, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(side, side, format);
    std::mt19937 random(side);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = static_cast<std::uint32_t>(random()) | 0xFF000000u;
    }
    return image;
}

TEST(SavePicture, AFullDiskIsNamedAndTheFileBeingReplacedStays)
{
    // A small picture waits in the file's buffer and fails when the save is
    // committed; a large one fails while the writer is still writing.
    struct Case { const char *why; const char *name; int side; QImage::Format format = QImage::Format_ARGB32; };
    const Case cases[] = {
        {"small PNG", "out.png", 4},
        {"large PNG", "out.png", 600},
        {"small bitmap through Qt", "out.bmp", 4},
        {"large bitmap through Qt", "out.bmp", 600},
        {"small bitmap of a table's rows", "out.bmp", 4, QImage::Format_RGB32},
        {"large bitmap of a table's rows", "out.bmp", 600, QImage::Format_RGB32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        savePicture(noisePicture(3), path); // the file a save replaces
        const QByteArray before = contents(path);
        ASSERT_FALSE(before.isEmpty());

        const ChildSave outcome = saveInAChild(noisePicture(c.side, c.format), path, fillTheDiskForTheSave);
        if (outcome.setupRefused)
            GTEST_SKIP() << "this system refuses seccomp filters: " << outcome.message;
        ASSERT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.message, "Cannot save \"" + std::string(c.name) + "\": the disk is full.");
        EXPECT_EQ(outcome.standardError, ""); // libpng's "Write Error" included
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QString::fromLatin1(c.name)});
    }
}

// ---- Saves that cannot be made or are abandoned ----

TEST(SavePicture, RefusalsAreNamedInTheProgramsWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const QByteArray old = contents(sample("picture.png"));
    put(at("picture.png"), old);
    put(at("locked.png"), old);
    QFile::setPermissions(at("locked.png"), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("shut"));
    QFile::setPermissions(at("shut"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    struct Case { QString path; std::string message; bool bound = false; /* by permissions, even as root */ };
    const Case cases[] = {
        {at("missing/out.png"), "Cannot save \"out.png\": the folder \"missing\" does not exist."},
        {at("picture.png/out.png"), "Cannot save \"out.png\": \"picture.png\" is not a folder."},
        {at("folder.png"), "Cannot save \"folder.png\": a folder of that name is in the way."},
        {at("out"), "Cannot save \"out\": the name has no extension of a picture format that can be written."},
        {at("locked.png"), "Cannot save \"locked.png\": permission to write it is denied.", true},
        {at("shut/out.png"), "Cannot save \"out.png\": permission to write in its folder is denied.", true},
    };
    const QStringList before = everythingIn(dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::string message;
        if (c.bound) {
            const ChildSave outcome = saveInAChild(noisePicture(4), c.path, dropPermissionOverrides);
            if (outcome.setupRefused)
                GTEST_SKIP() << "the capabilities cannot be given up: " << outcome.message;
            message = outcome.message;
        } else {
            try {
                savePicture(noisePicture(4), c.path);
            } catch (const FileError &error) {
                message = error.what();
            }
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(everythingIn(dir.path()), before);
    }
    EXPECT_EQ(contents(at("locked.png")), old);
}

// A save can be abandoned at every look it takes at `abandon`, the last one
// included: each time the file it would replace stays byte for byte, and no
// temporary file is left beside it.
TEST(SavePicture, AnAbandonedSaveLeavesTheOldFileAndNothingElse)
{
    struct Case { const char *name; QImage::Format format; };
    for (const auto &[name, format] : {Case{"out.png", QImage::Format_ARGB32}, Case{"out.bmp", QImage::Format_ARGB32},
                                       Case{"out.bmp", QImage::Format_RGB32}}) {
        SCOPED_TRACE(std::string(name) + (format == QImage::Format_RGB32 ? " of a table's rows" : ""));
        const QImage picture = noisePicture(300, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(name));
        savePicture(noisePicture(3), path);
        const QByteArray before = contents(path);
        int looks = 0;
        savePicture(picture, dir.filePath(QStringLiteral("whole.") + QFileInfo(path).suffix()), [&] {
            ++looks;
            return false;
        });
        ASSERT_GT(looks, 2); // one at the start, at each write, and one before the file replaces the old
        const QStringList files = everythingIn(dir.path());
        for (const int yesAt : {1, 2, looks / 2, looks}) {
            SCOPED_TRACE(yesAt);
            int look = 0;
            try {
                savePicture(picture, path, [&] { return ++look == yesAt; });
                ADD_FAILURE() << "saved";
            } catch (const pixtarel::SaveAbandoned &error) {
                EXPECT_EQ(error.what(), "Cannot save \"" + std::string(name) + "\": the save was interrupted; nothing was written.");
            }
            EXPECT_EQ(look, yesAt); // asked no more once abandoned
            EXPECT_EQ(contents(path), before);
            EXPECT_EQ(everythingIn(dir.path()), files);
        }
    }
}

// ---- 16-bit PNG ----

// Bit depth and colour type from the header, to be sure what a test wrote.
std::pair<int, int> pngDepthAndColourType(const QString &path)
{
    const QByteArray bytes = contents(path);
    if (bytes.size() < 26)
        return {0, 0};
    return {static_cast<unsigned char>(bytes[24]), static_cast<unsigned char>(bytes[25])};
}

int narrowed(int v) { return static_cast<int>(std::lround(v / 257.0)); }

TEST(LoadPicture, SixteenBitChannelsNarrowToTheNearestByte)
{
    // Every 16-bit value once in each channel, alpha included.
    QImage image(256, 256, QImage::Format_RGBA64);
    const auto red = [](int v) { return v; };
    const auto green = [](int v) { return 65535 - v; };
    const auto blue = [](int v) { return static_cast<int>((v * 40503u) & 0xFFFFu); };
    const auto alpha = [](int v) { return v ^ 0xA5A5; };
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = y * 256 + x;
            image.setPixelColor(x, y, QColor::fromRgba64(static_cast<quint16>(red(v)), static_cast<quint16>(green(v)),
                                                         static_cast<quint16>(blue(v)), static_cast<quint16>(alpha(v))));
        }
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.png");
    ASSERT_TRUE(image.save(path));
    ASSERT_EQ(pngDepthAndColourType(path), std::make_pair(16, 6)); // 16-bit RGBA

    const PixelRows rows = loadPicture(path);
    ASSERT_EQ(rows.width(), 256);
    ASSERT_EQ(rows.height(), 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = y * 256 + x;
            const std::uint8_t *p = rows[y] + 4 * x;
            ASSERT_EQ(p[0], narrowed(blue(v))) << "value " << v;
            ASSERT_EQ(p[1], narrowed(green(v))) << "value " << v;
            ASSERT_EQ(p[2], narrowed(red(v))) << "value " << v;
            ASSERT_EQ(p[3], narrowed(alpha(v))) << "value " << v;
        }
}

TEST(LoadPicture, ALarge16BitPngWithinTheLimitOpens)
{
    // 8192 x 8192 x 16-bit RGB: 2^26 pixels, 512 MB once decoded.
    constexpr int kSide = 8192;
    const auto red = [](int x, int) { return x * 8; };
    const auto green = [](int, int y) { return 65535 - y * 8; };
    const auto blue = [](int x, int y) { return ((x ^ y) * 8 + 3) & 0xFFFF; };
    QTemporaryDir dir;
    const QString path = dir.filePath("large16.png");
    {
        QImage image(kSide, kSide, QImage::Format_RGBX64);
        ASSERT_FALSE(image.isNull());
        for (int y = 0; y < kSide; ++y) {
            auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
            for (int x = 0; x < kSide; ++x) {
                line[4 * x] = static_cast<quint16>(red(x, y));
                line[4 * x + 1] = static_cast<quint16>(green(x, y));
                line[4 * x + 2] = static_cast<quint16>(blue(x, y));
                line[4 * x + 3] = 0xFFFF;
            }
        }
        QImageWriter writer(path, "png");
        ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    }
    ASSERT_EQ(pngDepthAndColourType(path), std::make_pair(16, 2)); // 16-bit RGB

    const PixelRows rows = loadPicture(path);
    ASSERT_EQ(rows.width(), kSide);
    ASSERT_EQ(rows.height(), kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t *p = rows[y] + 4 * x;
            ASSERT_TRUE(p[0] == narrowed(blue(x, y)) && p[1] == narrowed(green(x, y)) && p[2] == narrowed(red(x, y))
                        && p[3] == 255)
                << "x " << x << " y " << y;
        }
}

// ---- Cut and damaged PNG ----

TEST(LoadPicture, EveryCutPngIsRefusedWithoutAWordOnStandardError)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.png");
    for (const char *name : {"picture.png", "picture16.png"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = contents(sample(name));
        ASSERT_GT(whole.size(), 8);
        ASSERT_TRUE(refusal(sample(name)).empty());
        StandardErrorCapture standardError;
        for (qsizetype length = 1; length < whole.size(); ++length) {
            put(cut, whole.first(length));
            // Without its whole signature the file is no PNG at all.
            const char *reason = length < 8 ? "it is not a picture file that can be read"
                                            : "the file ends before its picture does";
            ASSERT_EQ(refusal(cut), "Cannot open \"cut.png\": " + std::string(reason) + ".") << length << " bytes";
        }
        EXPECT_EQ(standardError.text(), "");
    }
}

TEST(LoadPicture, DamagedPngDataIsRefused)
{
    const QByteArray whole = contents(sample("picture.png"));
    const auto [idat, length] = firstIdat(whole);
    ASSERT_GT(idat, 4);
    ASSERT_GT(length, 16);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.png");

    {
        // A chunk whose check sum does not match its bytes is found before
        // libpng meets it, so nothing reaches standard error.
        QByteArray badSum = whole;
        badSum[idat + 4 + length / 2] = static_cast<char>(badSum[idat + 4 + length / 2] ^ 0x40);
        put(path, badSum);
        StandardErrorCapture standardError;
        EXPECT_EQ(refusal(path), "Cannot open \"bad.png\": its compressed data is damaged.");
        EXPECT_EQ(standardError.text(), "");
    }

    // Damage inside the compressed data, the chunk's sum made to match, so
    // that only the decoder can find it (libpng's own report of it is
    // kept from standard error).
    for (const qsizetype at : {qsizetype{2}, length / 3, length - 5}) {
        SCOPED_TRACE(at);
        put(path, withDamagedIdat(whole, at));
        StandardErrorCapture standardError;
        EXPECT_EQ(refusal(path), "Cannot open \"bad.png\": its picture data is incomplete or damaged.");
        EXPECT_EQ(standardError.text(), "");
    }
}

// A PNG of the given chunks, each with its length and check sum.
QByteArray pngOf(const std::vector<std::pair<const char *, QByteArray>> &chunks)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (const auto &[type, data] : chunks) {
        QByteArray chunk(4, '\0');
        qToBigEndian(static_cast<quint32>(data.size()), chunk.data());
        chunk += QByteArray(type) + data;
        QByteArray sum(4, '\0');
        qToBigEndian(pngSum(chunk.mid(4)), sum.data());
        png += chunk + sum;
    }
    return png;
}

QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // red, green, blue
    return header;
}

// Rows of a 4 x 4 picture, each led by its filter byte, compressed.
QByteArray pngRows(int rows)
{
    return qCompress(QByteArray(rows * (1 + 4 * 3), '\0')).mid(4); // zlib data without Qt's size prefix
}

// Each kind of damage is named for what it is, and libpng's own reports
// of it never reach standard error: only the program's message does.
TEST(LoadPicture, DamagedFilesAreRefusedForWhatIsWrong)
{
    const QByteArray png = pngOf({{"IHDR", pngHeader(4, 4)}, {"IDAT", pngRows(4)}, {"IEND", {}}});
    const qsizetype idatLength = png.indexOf("IDAT") - 4;
    auto withIdatLength = [&](quint32 length) {
        QByteArray bad = png;
        qToBigEndian(length, bad.data() + idatLength);
        return bad;
    };
    struct Case { const char *why; QByteArray bytes; std::string reason; };
    const Case cases[] = {
        {"a whole PNG", png, ""},
        {"a chunk length past the end of a whole file", withIdatLength(0x00FF0000),
         "the file is damaged: a chunk's length runs past its end"},
        {"a chunk length beyond any PNG's", withIdatLength(0xFFFFFF00),
         "the file is damaged: a chunk's length runs past its end"},
        {"a chunk length past the end of a cut file", withIdatLength(0x00FF0000).chopped(12),
         "the file ends before its picture does"},
        {"a header of no width", pngOf({{"IHDR", pngHeader(0, 4)}, {"IDAT", pngRows(4)}, {"IEND", {}}}),
         "its picture data is incomplete or damaged"},
        {"rows missing from whole data", pngOf({{"IHDR", pngHeader(4, 4)}, {"IDAT", pngRows(2)}, {"IEND", {}}}),
         "its picture data is incomplete or damaged"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.png");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        put(path, c.bytes);
        StandardErrorCapture standardError;
        EXPECT_EQ(refusal(path), c.reason.empty() ? "" : "Cannot open \"damaged.png\": " + c.reason + ".");
        EXPECT_EQ(standardError.text(), "");
    }
}

// A name that is not UTF-8 (as an old archive leaves one) saves, opens and
// is explained under its own bytes; the name Qt's dialogs show for it, with
// U+FFFD for those bytes, leads back to it when no other name looks the same.
TEST(FileNames, ANameThatIsNotUtf8IsItsOwnFile)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    for (const char *name : {"/bad\xff\xfe.png", "/bad\xff\xfe.bmp", "/\xe9t\xe9.ppm"}) {
        SCOPED_TRACE(name);
        const QString path = pixtarel::decodedName(folder + name);
        EXPECT_EQ(pixtarel::encodedName(path), folder + name);
        pixtarel::savePicture(noisePicture(5), path);
        EXPECT_EQ(::access((folder + name).constData(), F_OK), 0);
        const pixtarel::OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        EXPECT_EQ(opened.rows.width(), 5);
        const pixtarel::Explanation e = opened.source->explain(opened.rows, 4, 4);
        for (const std::string &note : e.notes)
            EXPECT_EQ(note.find("gone"), std::string::npos) << note;
        EXPECT_FALSE(e.parts.empty());
        EXPECT_EQ(pixtarel::chosenName(QFile::decodeName(folder + name)), path);
    }
    // Two names that Qt shows alike: neither is guessed.
    pixtarel::savePicture(noisePicture(2), pixtarel::decodedName(folder + "/bad\xfe\xff.png"));
    const QString shown = QFile::decodeName(folder + "/bad\xff\xfe.png");
    EXPECT_EQ(pixtarel::chosenName(shown), shown);
    // QTemporaryDir cannot name these files to remove them.
    for (const char *name : {"/bad\xff\xfe.png", "/bad\xff\xfe.bmp", "/\xe9t\xe9.ppm", "/bad\xfe\xff.png"})
        ::unlink((folder + name).constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
