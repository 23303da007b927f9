// GIF files decoded straight into their tables give the bytes Qt's GIF reader
// gave, its image converted to ARGB32, whatever the file holds: every code
// width, colour tables or none, transparency, interlacing, frames off the
// screen, clear codes early and late, damage and files cut short.
#include "FileTestKit.h"
#include "GifBytes.h"
#include "SameTables.h"
#include "fileio/shared/FileEnds.h"
#include "fileio/gif/GifReader.h"
#include "fileio/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using pixtarel::loadPicture;
using pixtarel::PixelRows;
using pixtarel::readGif;

using namespace gifbytes;

namespace {

QByteArray asBytes(const Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()));
}

PixelRows tableOf(const QImage &argb)
{
    PixelRows rows(argb.width(), argb.height());
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(rows[y], argb.constScanLine(y), rows.rowBytes());
    return rows;
}

// What opening the file gave while Qt's reader decoded every GIF: refused
// when it stops short of its first picture's end or declares a picture too
// large, else Qt's image converted to ARGB32, refused when there is none.
struct Outcome {
    std::optional<PixelRows> table;
    std::string refusal; // the message where it is known, else "refused"
};

Outcome throughQt(const QString &path)
{
    const QString cannot = QStringLiteral("Cannot open \"%1\": ").arg(QFileInfo(path).fileName());
    QImageReader reader(path);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return {std::nullopt, (cannot + QStringLiteral("it is not a picture file that can be read.")).toStdString()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, "unreadable"};
    const QString shortBy = pixtarel::whyItStopsShort("gif", file);
    if (!shortBy.isEmpty())
        return {std::nullopt, (cannot + shortBy + QLatin1Char('.')).toStdString()};
    const QSize declared = reader.size();
    if (declared.isValid() && !pixtarel::fitsImageLimit(declared.width(), declared.height()))
        return {std::nullopt, "too large"};
    const QImage image = reader.read();
    if (image.isNull() || !pixtarel::fitsImageLimit(image.width(), image.height()))
        return {std::nullopt, "refused"};
    return {tableOf(image.convertToFormat(QImage::Format_ARGB32)), {}};
}

Outcome opened(const QString &path)
{
    try {
        return {loadPicture(path), {}};
    } catch (const pixtarel::FileError &error) {
        return {std::nullopt, error.what()};
    }
}

// The same table, or both refused (in the same words where those are known).
void expectSameOutcome(const QString &path)
{
    const Outcome qt = throughQt(path);
    const Outcome ours = opened(path);
    ASSERT_EQ(ours.table.has_value(), qt.table.has_value()) << "ours: " << ours.refusal << "; Qt's: " << qt.refusal;
    if (qt.table)
        EXPECT_TRUE(kit::sameBytes(*ours.table, *qt.table));
    else if (qt.refusal.rfind("Cannot open", 0) == 0)
        EXPECT_EQ(ours.refusal, qt.refusal);
}

// The file is one our decoder reads itself, and gives Qt's table.
void expectDecodedAsQtDecodes(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<PixelRows> direct = readGif(file);
    ASSERT_TRUE(direct.has_value()) << "left to Qt's reader";
    EXPECT_EQ(file.pos(), 0);
    const Outcome qt = throughQt(path);
    ASSERT_TRUE(qt.table.has_value()) << qt.refusal;
    EXPECT_TRUE(kit::sameBytes(*direct, *qt.table));
    const Outcome ours = opened(path);
    ASSERT_TRUE(ours.table.has_value()) << ours.refusal;
    EXPECT_TRUE(kit::sameBytes(*ours.table, *qt.table));
}

std::vector<std::uint8_t> randomIndexes(std::size_t n, int bits, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> v(n);
    for (std::uint8_t &i : v)
        i = static_cast<std::uint8_t>(random() & ((1u << bits) - 1));
    return v;
}

// A 13 x 11 picture of 8-bit indexes covering its screen; the cases change it.
Gif plain()
{
    Gif g;
    g.screenWidth = g.width = 13;
    g.screenHeight = g.height = 11;
    g.globalBits = 8;
    g.indexes = randomIndexes(13 * 11, 8, 1);
    return g;
}

Gif withBits(int bits, int minimumSize)
{
    Gif g = plain();
    g.globalBits = bits;
    g.coding.minimumSize = minimumSize;
    g.indexes = randomIndexes(g.indexes.size(), bits, static_cast<unsigned>(bits));
    return g;
}

template <typename Change> Gif changed(Gif g, Change change)
{
    change(g);
    return g;
}

// A frame of width x height at left, top on the screen, all its pixels given.
Gif framed(int left, int top, int width, int height)
{
    return changed(plain(), [&](Gif &g) {
        g.left = left;
        g.top = top;
        g.width = width;
        g.height = height;
        g.indexes = randomIndexes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 8, 3);
    });
}

// A large picture whose codes fill the table many times over.
Gif crowded(bool clearWhenFull, int clearEvery)
{
    return changed(plain(), [&](Gif &g) {
        g.screenWidth = g.width = 211;
        g.screenHeight = g.height = 97;
        g.indexes = randomIndexes(211 * 97, 8, 5);
        g.coding.clearWhenFull = clearWhenFull;
        g.coding.clearEvery = clearEvery;
    });
}

struct Case {
    const char *why;
    Gif gif;
};

std::vector<Case> variants()
{
    std::vector<Case> cases = {
        {"code size 1, below what encoders write", withBits(1, 1)},
        {"a local table over the global one", changed(plain(), [](Gif &g) { g.localBits = 5; })},
        {"a local table and no global one", changed(plain(), [](Gif &g) {
             g.globalBits = 0;
             g.localBits = 8;
         })},
        {"no colour table at all", changed(plain(), [](Gif &g) { g.globalBits = 0; })},
        {"indexes beyond the colour table, and at its end", changed(plain(), [](Gif &g) { g.globalBits = 3; })},
        {"a transparent index", changed(plain(), [](Gif &g) { g.beforeImage = graphicControl(200); })},
        {"a transparent index beyond the colour table", changed(plain(), [](Gif &g) {
             g.globalBits = 4;
             g.beforeImage = graphicControl(100);
         })},
        {"the last of two graphic controls counts", changed(plain(), [](Gif &g) {
             g.beforeImage = graphicControl(9);
             const Bytes second = graphicControl(-1);
             g.beforeImage.insert(g.beforeImage.end(), second.begin(), second.end());
         })},
        {"a frame inside the screen, the background around it", framed(3, 2, 6, 5)},
        {"a frame inside the screen, transparent around it",
         changed(framed(3, 2, 6, 5), [](Gif &g) { g.beforeImage = graphicControl(44); })},
        {"a background index beyond the colour table", changed(framed(1, 1, 4, 4), [](Gif &g) {
             g.globalBits = 2;
             g.background = 77;
             g.indexes = randomIndexes(16, 2, 9);
         })},
        {"a frame over the screen's right and bottom edges", framed(9, 8, 10, 7)},
        {"a frame larger than the screen", framed(0, 0, 20, 15)},
        {"a frame right of the screen", framed(13, 0, 5, 5)},
        {"a frame below the screen", framed(0, 11, 5, 5)},
        {"a frame of no width", changed(framed(2, 2, 0, 4), [](Gif &g) { g.indexes = randomIndexes(9, 8, 4); })},
        {"more pixels than the frame holds run on below it", changed(framed(2, 1, 5, 3), [](Gif &g) {
             g.indexes = randomIndexes(5 * 9, 8, 6);
         })},
        {"fewer pixels than the frame holds", changed(plain(), [](Gif &g) { g.indexes.resize(50); })},
        {"no pixels at all", changed(framed(2, 2, 4, 4), [](Gif &g) { g.indexes.clear(); })},
        {"a screen of no size takes the frame's extent", changed(framed(3, 2, 6, 5), [](Gif &g) {
             g.screenWidth = 0;
             g.screenHeight = 0;
         })},
        {"a screen 4000 wide around a small frame", changed(framed(0, 0, 13, 11), [](Gif &g) { g.screenWidth = 4000; })},
        {"interlaced with transparency: no rows spread", changed(plain(), [](Gif &g) {
             g.interlaced = true;
             g.beforeImage = graphicControl(3);
             g.indexes.resize(60);
         })},
        {"interlaced frame off the screen's bottom", changed(framed(2, 7, 6, 9), [](Gif &g) { g.interlaced = true; })},
        {"clear code every 3 codes", changed(plain(), [](Gif &g) { g.coding.clearEvery = 3; })},
        {"no clear code first and no end code", changed(plain(), [](Gif &g) {
             g.coding.clearFirst = false;
             g.coding.endCode = false;
         })},
        {"the table cleared each time it fills", crowded(true, 0)},
        {"the table kept full, never cleared", crowded(false, 0)},
        {"the table kept full, then cleared late", crowded(false, 6000)},
        {"data in sub-blocks of one byte", changed(plain(), [](Gif &g) { g.blockLength = 1; })},
        {"extensions before the picture: looping, a comment, an unknown one", changed(plain(), [](Gif &g) {
             g.beforeImage = looping();
             const Bytes others = {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0, 0x21, 0x01, 0, 0x21, 0xF9, 6, 1, 0, 0, 8, 0, 0, 0};
             g.beforeImage.insert(g.beforeImage.end(), others.begin(), others.end());
         })},
        {"a second frame after the first", changed(plain(), [](Gif &g) {
             Gif second = framed(0, 0, 4, 4);
             const Bytes file = build(second);
             // its descriptor on: what follows the header, screen and table
             g.afterImage.assign(file.begin() + 13 + 3 * 256, file.end());
         })},
    };
    for (int bits = 1; bits <= 8; ++bits)
        cases.push_back({"codes of each width from the table's", withBits(bits, std::max(2, bits))});
    for (int height : {1, 2, 3, 4, 5, 6, 8, 9, 17})
        cases.push_back({"interlaced, its passes over a few rows",
                         changed(framed(1, 1, 7, height), [](Gif &g) { g.interlaced = true; })});
    for (const std::size_t given : {0u, 1u, 8u, 30u, 75u})
        cases.push_back({"interlaced and cut short: spread rows stay", changed(plain(), [&](Gif &g) {
                             g.interlaced = true;
                             g.indexes.resize(given);
                         })});
    return cases;
}

TEST(GifRead, VariantsGiveTheTableQtsReaderGave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case &c : variants()) {
        SCOPED_TRACE(std::string(c.why) + " (case " + std::to_string(n) + ")");
        const QString path = dir.filePath(QStringLiteral("case%1.gif").arg(n++));
        filekit::put(path, asBytes(build(c.gif)));
        expectDecodedAsQtDecodes(path);
    }
}

TEST(GifRead, RandomPicturesOfSeveralSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {17, 5}, {64, 64}, {255, 3}, {301, 203}};
    unsigned seed = 11;
    for (const auto &[width, height] : sizes)
        for (const int bits : {1, 4, 8}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(bits) + " bits");
            Gif g;
            g.screenWidth = g.width = width;
            g.screenHeight = g.height = height;
            g.globalBits = bits;
            g.coding.minimumSize = std::max(2, bits);
            g.indexes = randomIndexes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), bits, ++seed);
            const QString path = dir.filePath(QStringLiteral("random%1.gif").arg(seed));
            filekit::put(path, asBytes(build(g)));
            expectDecodedAsQtDecodes(path);
        }
}

// The plain picture with other compressed data: the code size, a clear
// code, the codes given, the end code.
Bytes withCodes(int minimumSize, const std::vector<int> &codes)
{
    Bytes file = build(changed(plain(), [](Gif &g) {
        g.indexes.clear();
        g.coding.clearFirst = false;
        g.coding.endCode = false;
    }));
    file.resize(file.size() - 3); // its code size, empty data and trailer
    file.push_back(static_cast<std::uint8_t>(minimumSize));
    CodeWriter writer(minimumSize);
    writer.clear();
    for (const int code : codes)
        writer.string(code);
    writer.end();
    const Bytes data = subBlocks(writer.finish());
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0x3B);
    return file;
}

// Files Qt's reader treats in ways of its own are left to it, and open as
// they did.
TEST(GifRead, FilesLeftToQtsReaderOpenAsTheyDid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto before = [](Bytes extensions) {
        return build(changed(plain(), [&](Gif &g) { g.beforeImage = std::move(extensions); }));
    };
    // The plain picture's code size, after its header, screen, table and descriptor.
    const std::size_t codeSize = 13 + 3 * 256 + 10;
    const auto changedAt = [](Bytes file, std::size_t at, std::vector<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        return file;
    };
    const std::pair<const char *, Bytes> cases[] = {
        {"a graphic control block too short for its transparent index", before({0x21, 0xF9, 2, 1, 0, 0})},
        {"an empty graphic control block", before({0x21, 0xF9, 0, 0x21, 0xFE, 0})},
        {"an application block of no length", before({0x21, 0xFF, 0, 0x21, 0xFE, 0})},
        {"a code size above 12", withCodes(13, {})},
        // 9-bit codes: after the clear code, 511 twice
        {"a code through one not yet made", changedAt(build(plain()), codeSize + 3, {0xFF, 0xFF, 0xFF})},
        // After the clear code 4: index 0; 7, beyond the table, makes entry 6
        // and is the old code when 6 makes entry 7, of prefix 7.
        {"a string that loops back on itself", withCodes(2, {0, 7, 6, 7})},
        {"a screen too large for Qt's reader", build(changed(plain(), [](Gif &g) {
             g.screenWidth = 20000;
             g.screenHeight = 14000;
         }))},
    };
    int n = 0;
    for (const auto &[why, file] : cases) {
        SCOPED_TRACE(why);
        const QString path = dir.filePath(QStringLiteral("left%1.gif").arg(n++));
        filekit::put(path, asBytes(file));
        QFile opened(path);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        EXPECT_FALSE(readGif(opened).has_value());
        EXPECT_EQ(opened.pos(), 0);
        expectSameOutcome(path);
    }
}

// Qt's reader fills around a first frame with a local table from that table
// before it has read it; such a file is left to it, and its frame opens as
// the file gives it.
TEST(GifRead, BackgroundFromAnUnreadLocalTableIsLeftToQtsReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("local.gif");
    Gif g = changed(framed(2, 2, 5, 4), [](Gif &f) {
        f.localBits = 3;
        f.background = 1;
        f.indexes = randomIndexes(20, 3, 8);
    });
    filekit::put(path, asBytes(build(g)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(readGif(file).has_value());
    const Outcome qt = throughQt(path);
    const Outcome ours = opened(path);
    ASSERT_TRUE(ours.table.has_value()) << ours.refusal;
    ASSERT_TRUE(qt.table.has_value());
    for (int y = 2; y < 6; ++y)
        EXPECT_EQ(std::memcmp((*ours.table)[y] + 8, (*qt.table)[y] + 8, 4 * 5), 0) << "row " << y;
}

// Cut anywhere, the file is refused in the words it was, or opens as it did.
TEST(GifRead, CutAnywhereIsTreatedAsBefore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Gif g = changed(framed(0, 0, 13, 11), [](Gif &f) {
        f.globalBits = 4;
        f.localBits = 2;
        f.beforeImage = looping();
        const Bytes control = graphicControl(2);
        f.beforeImage.insert(f.beforeImage.end(), control.begin(), control.end());
        f.interlaced = true;
        f.indexes = randomIndexes(13 * 11, 2, 12);
        f.coding.minimumSize = 2;
    });
    const Bytes whole = build(g);
    for (std::size_t n = 1; n < whole.size(); ++n) {
        SCOPED_TRACE("cut to " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
        const QString path = dir.filePath(QStringLiteral("cut%1.gif").arg(n));
        filekit::put(path, asBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))));
        expectSameOutcome(path);
    }
}

// Bits flipped anywhere after the header and the screen's size, but in the
// picture's descriptor: the same table as before, or a refusal as before.
// (A descriptor that gains a local table around a smaller frame would have
// Qt's reader fill the screen from memory it never set.)
TEST(GifRead, FlippedBitsGiveWhatQtsReaderGave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Gif> bases = {
        changed(framed(2, 1, 9, 8), [](Gif &g) {
            g.beforeImage = graphicControl(5);
            g.interlaced = true;
        }),
        changed(plain(), [](Gif &g) {
            g.globalBits = 2;
            g.localBits = 3;
            g.coding.minimumSize = 3;
            g.indexes = randomIndexes(g.indexes.size(), 3, 21);
            g.coding.clearEvery = 20;
        }),
        crowded(false, 0),
    };
    std::mt19937 random(2024);
    for (int i = 0; i < 300; ++i) {
        const Gif &base = bases[static_cast<std::size_t>(i) % bases.size()];
        Bytes file = build(base);
        const std::size_t descriptor = 13 + 3 * (std::size_t{1} << base.globalBits) + base.beforeImage.size();
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int f = 0; f < flips;) {
            const std::size_t at = 10 + random() % (file.size() - 10);
            if (at >= descriptor && at < descriptor + 10)
                continue;
            file[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            ++f;
        }
        SCOPED_TRACE("flip " + std::to_string(i));
        const QString path = dir.filePath(QStringLiteral("flip%1.gif").arg(i));
        filekit::put(path, asBytes(file));
        expectSameOutcome(path);
        if (HasFailure())
            break;
    }
}

} // namespace
