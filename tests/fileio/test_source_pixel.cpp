// Explaining a pixel of an opened picture from its file: for every kind of
// bitmap and PNG the readers take, the explanation's value is the byte the
// picture holds, at random pixels and the corners; a changed or vanished
// file is said so, and decoded formats name their decoder.
#include "fileio/ImageFile.h"

#include "BmpBytes.h"
#include "ExplanationNumbers.h"
#include "FileTestKit.h"
#include "GifBytes.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <png.h>
#include <qfloat16.h>
#include <tiffio.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using bmpbytes::Bytes;
using bmpbytes::Layout;
using pixtarel::Explanation;
using pixtarel::OpenedPicture;
using pixtarel::PixelRows;

// Each byte takes the low 8 bits of one generator draw, so a picture of n bytes uses up n draws.
// The tests seed their generators with constants and share one across cases, so changing a size or
// adding a case in the middle changes every random file made after it in that test.
Bytes randomBytes(std::mt19937 &random, std::size_t count)
{
    Bytes b(count);
    for (unsigned char &byte : b)
        byte = static_cast<unsigned char>(random());
    return b;
}

// Run-length codes for a width x height picture of `bits` (8, 4 or 24):
// runs and literals of random lengths, some past the right edge, lines
// ended early, moves, and now and then an end of picture before the last
// line or no end mark at all.
Bytes randomRuns(std::mt19937 &random, int width, int height, unsigned bits)
{
    Bytes b;
    // Bytes that a literal of `count` pixels takes up before padding. At 4 bits two pixels share a
    // byte and an odd count rounds up: 5 pixels take 3 bytes. At 24 bits the same 5 pixels take
    // 15.
    const auto pixelBytes = [&](int count) {
        return bits == 24 ? 3 * count : bits == 8 ? count : (count + 1) / 2;
    };
    int x = 0;
    int y = 0;
    // x and y follow the position a decoder would have reached. The loop normally ends when
    // end-of-line codes carry y to `height`; the end-of-picture branch is the other way out.
    while (y < height) {
        const unsigned pick = random() % 12;
        // A row at or past its right edge must end here, because the count formulas below need
        // width - x to be at least 1. With pick 0 a row also ends early, leaving its remaining
        // columns without any code.
        if (x >= width || pick == 0) {
            b.insert(b.end(), {0, 0});
            x = 0;
            ++y;
        } else if (pick == 1 && y + 1 < height) {
            // dx is 0 to 2 and dy 0 or 1, and the branch is taken only when a row follows, so a
            // move never leaves the last row. It may carry x up to width + 1, in which case the
            // next turn of the loop ends the row.
            const int dx = static_cast<int>(random() % 3), dy = static_cast<int>(random() % 2);
            b.insert(b.end(), {0, 2, static_cast<unsigned char>(dx), static_cast<unsigned char>(dy)});
            x += dx;
            y += dy;
        } else if (pick == 2 && y == height - 1) {
            // Taken only on the last row, and before its right edge, so the columns from x on have
            // no code. Returning here also skips the optional end mark below, so a picture never
            // gets two.
            b.insert(b.end(), {0, 1});
            return b;
        } else if (pick < 7 || width - x + 2 < 3) {
            // The count runs from 1 to width - x + 2, capped at 255 to fit its byte, so a run can
            // pass the right edge by at most two pixels. With width 13 and x 12 it is 1 to 3, and
            // the run may stop at column 14.
            const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(255, width - x + 2)));
            b.push_back(static_cast<unsigned char>(count));
            const Bytes colour = randomBytes(random, bits == 24 ? 3 : 1);
            b.insert(b.end(), colour.begin(), colour.end());
            x += count;
        } else {
            // In these codes a zero byte followed by 0, 1 or 2 means end of line, end of picture
            // or a move, so a literal must hold at least 3 pixels. The cap of 253 choices keeps
            // the largest count at 3 + 252 = 255, and the overshoot past the edge is again at most
            // two pixels.
            const int count = 3 + static_cast<int>(random() % static_cast<unsigned>(std::min(253, width - x)));
            b.insert(b.end(), {0, static_cast<unsigned char>(count)});
            const int bytes = pixelBytes(count);
            // Literals are padded to an even number of bytes, or the next code would be read from
            // the wrong place. Five 4-bit pixels take 3 bytes and are written as 4. The padding
            // byte is random too, so a reader that took it for a pixel would show up.
            const Bytes literal = randomBytes(random, static_cast<std::size_t>((bytes + 1) / 2 * 2));
            b.insert(b.end(), literal.begin(), literal.end());
            x += count;
        }
    }
    // Half of the pictures that reach this point stop after the last end of line with no end mark,
    // which the readers have to accept as well.
    if (random() % 2)
        b.insert(b.end(), {0, 1});
    return b;
}

// One kind of bitmap for randomBmp. The fields depend on each other: masks are written only for
// compression 3 and 6, compression 1, 2 and 4 switch the pixels to randomRuns, and a 12-byte
// header makes the palette entries 3 bytes long instead of 4.
struct BmpCase {
    const char *why;
    std::uint32_t headerBytes;
    unsigned bits;
    std::uint32_t compression;
    std::array<std::uint32_t, 4> masks; // in the header (52-byte and later) or after a 40-byte one
    unsigned paletteEntries;            // written, and in the header's count
    // Written as a negative height in the header. The pixel rows themselves are random either way,
    // so only the reader's idea of which row comes first changes.
    bool topDown;
};

// Entry 15, the plain 24-bit case, is picked by its index in
// AFileChangedOrGoneIsSaidSoAndTheValueStays, which needs a 40-byte header and no palette. Add new
// cases at the end, or adjust that index.
const BmpCase kBmpCases[] = {
    {"1-bit palette", 40, 1, 0, {}, 2, false},
    {"2-bit palette, three entries", 40, 2, 0, {}, 3, false},
    {"4-bit palette, indices beyond its ten entries", 40, 4, 0, {}, 10, false},
    {"8-bit palette", 40, 8, 0, {}, 256, false},
    {"8-bit palette, top-down", 40, 8, 0, {}, 200, true},
    {"8-bit palette, 3-byte entries of the 12-byte header", 12, 8, 0, {}, 256, false},
    {"8-bit run-length", 40, 8, 1, {}, 256, false},
    {"8-bit run-length, short palette", 40, 8, 1, {}, 40, false},
    {"4-bit run-length", 40, 4, 2, {}, 16, false},
    {"24-bit run-length", 64, 24, 4, {}, 0, false},
    {"16-bit 5-5-5 without masks", 40, 16, 0, {}, 0, false},
    {"16-bit 5-6-5 masks", 40, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, 0, false},
    {"16-bit odd masks, one channel of 1 bit", 108, 16, 3, {0x0F00, 0x00F8, 0x0001, 0xF000}, 0, true},
    {"32-bit odd masks of 10, 11 and 3 bits", 40, 32, 3, {0xFFC00000, 0x003FF800, 0x00000700, 0}, 0, false},
    {"32-bit masks with a channel left out", 124, 32, 6, {0x00FF0000, 0, 0x000000FF, 0xFF000000}, 0, false},
    {"24-bit", 40, 24, 0, {}, 0, false},
    {"24-bit, top-down", 40, 24, 0, {}, 0, true},
    {"32-bit", 40, 32, 0, {}, 0, false},
};

// Builds one random file of the case. The generator is drawn from first for the palette and then
// for the pixels, and pixel indices are drawn over the full range of their bits, so a case with a
// short palette gets indices that have no entry.
Bytes randomBmp(std::mt19937 &random, const BmpCase &c, int width, int height)
{
    Layout layout;
    layout.headerBytes = c.headerBytes;
    layout.width = width;
    layout.height = c.topDown ? -height : height;
    layout.bits = c.bits;
    layout.compression = c.compression;
    // A count of 0 in the header stands for the full 2^bits entries, so the number is written only
    // when the palette is shorter. Ten entries at 4 bits give 10, while 256 entries at 8 bits give
    // 0. Pictures above 8 bits have no palette here and also get 0.
    layout.coloursUsed = c.bits <= 8 && c.paletteEntries < (1u << c.bits) ? c.paletteEntries : 0;
    if (c.compression == 3 || c.compression == 6) {
        // With a 40-byte header the masks follow it as separate 4-byte numbers, low byte first:
        // 0xF800 becomes 00 F8 00 00. Compression 3 has three of them and compression 6 a fourth
        // for alpha. Longer headers have room for the masks inside, so there they go to
        // layout.masks.
        if (c.headerBytes == 40)
            for (std::size_t i = 0; i < (c.compression == 6 ? 4u : 3u); ++i)
                for (int k = 0; k < 4; ++k)
                    layout.afterHeader.push_back(static_cast<unsigned char>(c.masks[i] >> (8 * k)));
        else
            layout.masks = c.masks;
    }
    // The palette is appended after any masks, since afterHeader is laid down in the order it is
    // filled.
    const Bytes palette = randomBytes(random, c.paletteEntries * (c.headerBytes == 12 ? 3u : 4u));
    layout.afterHeader.insert(layout.afterHeader.end(), palette.begin(), palette.end());
    if (c.compression == 1 || c.compression == 2 || c.compression == 4) {
        layout.pixels = randomRuns(random, width, height, c.bits);
    } else {
        // Rows are padded to whole 4-byte units: 13 pixels of 24 bits are 312 bits, (312 + 31) /
        // 32 = 10 units, so 40 bytes. The padding is filled with random bytes as well, so a wrong
        // stride would bring values from elsewhere into the picture.
        const std::size_t stride = (static_cast<std::size_t>(width) * c.bits + 31) / 32 * 4;
        layout.pixels = randomBytes(random, stride * static_cast<std::size_t>(height));
    }
    return bmpbytes::build(layout);
}

// The constructor with a pointer and a length copies the bytes, zeros included, so the result does
// not depend on `b` staying alive.
QByteArray asBytes(const Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()));
}

// Every corner and a few dozen random pixels.
std::vector<std::pair<int, int>> pixelsToTry(std::mt19937 &random, int width, int height)
{
    // In a 1 × 1 picture the four corners are the same pixel, tried four times, which does no
    // harm. Width and height must be at least 1, because they are the divisors of the random draws
    // below.
    std::vector<std::pair<int, int>> pixels = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
    for (int i = 0; i < 40; ++i)
        pixels.emplace_back(static_cast<int>(random() % static_cast<unsigned>(width)),
                            static_cast<int>(random() % static_cast<unsigned>(height)));
    return pixels;
}

// Joins only the notes, one to a line. Tests search this instead of the full explanation when the
// words have to be in a note and not in some step.
std::string allNotes(const Explanation &e)
{
    std::string text;
    for (const std::string &note : e.notes)
        text += note + '\n';
    return text;
}

// The explanation read from the file ends in the picture's value, with
// nothing said of a file that disagrees.
void expectExplainedAsHeld(const OpenedPicture &opened, int x, int y)
{
    SCOPED_TRACE("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    // An ASSERT in a helper leaves only the helper. It protects the dereference on the next line,
    // while the calling test goes on to its next pixel and reports that one too.
    ASSERT_TRUE(opened.source);
    const Explanation e = opened.source->explain(opened.rows, x, y);
    ASSERT_TRUE(e.value);
    // Equality alone proves little: for a changed or vanished file the explanation still gives the
    // value the picture holds, as the tests on files changed after opening expect. Only together
    // with the single note and the non-empty parts checked below does it show that the value was
    // worked out from the file.
    EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, x, y)) << explanationText(e);
    EXPECT_EQ(e.notes.size(), 1u) << explanationText(e); // what the file is, and no word of disagreement
    EXPECT_FALSE(e.parts.empty());
    // The formats' own constants: bytes an entry, bits a byte, 255 / 65535.
    explained::expectNumbered(e, {"0", "1", "2", "3", "4", "5", "7", "8", "16", "255", "257", "65535"});
}

// Files of a few sizes, written by write(width, height) and opened: the
// corners, random pixels and a few steps back up or along a row.
void expectEverySizeExplained(std::mt19937 &random, const std::function<QString(int, int)> &write)
{
    // The sizes are chosen for their edges. 1 × 1 makes every corner one pixel, 13 × 9 leaves
    // part-filled bytes and padded rows at low bit depths, and 70 × 5 has rows long enough for
    // longer runs and several tiles or codes.
    for (const auto &[width, height] : {std::pair{1, 1}, std::pair{13, 9}, std::pair{70, 5}}) {
        // The callers' `write` uses one path again and again, so each file is overwritten by the
        // next size. All pixels of a picture therefore have to be explained before the loop comes
        // round, because the source may read the file again.
        const OpenedPicture opened = pixtarel::loadPictureWithSource(write(width, height));
        std::vector<std::pair<int, int>> pixels = pixelsToTry(random, width, height);
        // Back up a row and along one: a decoder starts anew or goes on.
        pixels.insert(pixels.end(), {{0, height / 2}, {width - 1, height / 2}, {0, 0}});
        for (const auto &[x, y] : pixels)
            expectExplainedAsHeld(opened, x, y);
    }
}

// Runs each bitmap kind through expectEverySizeExplained. SCOPED_TRACE adds the case's `why` to
// any failure, which is the way to tell which of the table's entries broke.
TEST(SourcePixel, EveryKindOfBitmapExplainsTheValueItGave)
{
    QTemporaryDir dir;
    std::mt19937 random(2024);
    for (const BmpCase &c : kBmpCases) {
        SCOPED_TRACE(c.why);
        expectEverySizeExplained(random, [&](int width, int height) {
            const QString path = dir.filePath(QStringLiteral("case.bmp"));
            filekit::put(path, asBytes(randomBmp(random, c, width, height)));
            return path;
        });
    }
}

// The numbers a student checks by hand, for one 16-bit pixel and one
// palette pixel of small files.
TEST(SourcePixel, BitmapStepsShowTheFieldAndItsArithmetic)
{
    // The three masks take 12 bytes after the 14-byte file header and the 40-byte picture header,
    // so the pixel data starts at 14 + 40 + 12 = 66, the offset expected below.
    QTemporaryDir dir;
    Layout fields;
    fields.width = 1;
    fields.height = 1;
    fields.bits = 16;
    fields.compression = 3;
    for (const std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu})
        for (int k = 0; k < 4; ++k)
            fields.afterHeader.push_back(static_cast<unsigned char>(mask >> (8 * k)));
    // The 16-bit value is stored low byte first, so 0x8A41 is written 41 8A, and two zero bytes
    // fill the row up to 4.
    fields.pixels = {0x41, 0x8A, 0, 0}; // 0x8A41: red 10001, green 010010, blue 00001
    const QString path = dir.filePath(QStringLiteral("565.bmp"));
    filekit::put(path, asBytes(bmpbytes::build(fields)));
    const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
    const std::string text = explanationText(opened.source->explain(opened.rows, 0, 0));
    EXPECT_NE(text.find("byte: 66 + 4 × 0 + 0 × 16 / 8 = 66"), std::string::npos) << text;
    EXPECT_NE(text.find("41 8A"), std::string::npos) << text;
    EXPECT_NE(text.find("0x8A41 = 1000 1010 0100 0001"), std::string::npos) << text;
    EXPECT_NE(text.find("10001 = 17"), std::string::npos) << text;
    EXPECT_NE(text.find("(17 × 255 + 15) / 31, truncated = 140"), std::string::npos) << text; // 139.84 rounds up
    EXPECT_NE(text.find("(18 × 255 + 31) / 63, truncated = 73"), std::string::npos) << text;  // 72.86
    // Blue is checked only through the result: (1 × 255 + 15) / 31 is 8.7, truncated to 8. Adding
    // half the divisor before the truncating division is what rounds to the nearest value.
    EXPECT_NE(text.find("Result: R 140, G 73, B 8"), std::string::npos) << text;

    Layout indexed;
    indexed.width = 3;
    indexed.height = 1;
    indexed.bits = 4;
    indexed.coloursUsed = 2;
    // Two entries of 4 bytes, stored blue, green, red and an unused byte. They start at byte 14 +
    // 40 = 54, so entry 1 is at 54 + 1 × 4 = 58 and its bytes 40, 50, 60 read back as R 60, G 50,
    // B 40.
    indexed.afterHeader = {10, 20, 30, 0, 40, 50, 60, 0};
    // The high four bits are the left pixel, so 01 holds pixels 0 and 1 and the 5 of 50 is pixel
    // 2. Pixel 1 therefore sits in bits 3 to 0 of the first byte.
    indexed.pixels = {0x01, 0x50, 0, 0}; // pixels 0, 1, 5: the last beyond the palette
    const QString palettePath = dir.filePath(QStringLiteral("4bit.bmp"));
    filekit::put(palettePath, asBytes(bmpbytes::build(indexed)));
    const OpenedPicture paletted = pixtarel::loadPictureWithSource(palettePath);
    const std::string second = explanationText(paletted.source->explain(paletted.rows, 1, 0));
    EXPECT_NE(second.find("bits 3 to 0 = 0001 = 1"), std::string::npos) << second;
    EXPECT_NE(second.find("54 + 1 × 4 = 58"), std::string::npos) << second;
    EXPECT_NE(second.find("Result: R 60, G 50, B 40"), std::string::npos) << second;
    const std::string third = explanationText(paletted.source->explain(paletted.rows, 2, 0));
    EXPECT_NE(third.find("holds 2 entries, so index 5 has none: black"), std::string::npos) << third;
}

// A run-length row read by hand: where the code of the pixel starts, and
// the codes before it on its row, the middle ones counted when there are many.
TEST(SourcePixel, RunLengthStepsShowTheColumnAndTheCodesWalked)
{
    QTemporaryDir dir;
    Layout runs;
    runs.width = 60;
    runs.height = 2;
    runs.bits = 8;
    runs.compression = 1;
    runs.coloursUsed = 8;
    // Entry i has blue 10 × i and nothing else, so the blue of a result tells the index directly:
    // B 50 means index 5 and B 70 means index 7.
    for (int i = 0; i < 8; ++i)
        runs.afterHeader.insert(runs.afterHeader.end(), {static_cast<unsigned char>(10 * i), 0, 0, 0});
    // File row 0 (picture row 1): a run of 5 of index 1, 3 literal pixels
    // (2, 3, 4, padded), a move 4 right, a run of 33 of index 5: columns 12
    // to 44. File row 1: twelve runs of 2, the last of index 7 at columns 22-23.
    runs.pixels = {5, 1, 0, 3, 2, 3, 4, 0, 0, 2, 4, 0, 33, 5, 0, 0};
    // Run i is at byte 102 + 2 × i and covers columns 2i and 2i + 1. Run 10 is therefore at byte
    // 122 on columns 20 to 21, and run 11, the one explained, at 124.
    for (int i = 0; i < 12; ++i)
        runs.pixels.insert(runs.pixels.end(), {2, static_cast<unsigned char>(i == 11 ? 7 : i % 4)});
    runs.pixels.insert(runs.pixels.end(), {0, 1});
    const QString path = dir.filePath(QStringLiteral("runs.bmp"));
    filekit::put(path, asBytes(bmpbytes::build(runs)));
    const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
    // 14 + 40 + 32 = 86. The palette has 8 entries because coloursUsed says so; a full 8-bit
    // palette would push the codes much further on.
    constexpr int kData = 14 + 40 + 8 * 4; // where the codes start

    // Bitmap rows are stored bottom up, so picture row 1 is file row 0. The pixel lies in the run
    // at byte 98, whose count 33 appears as hex 21; the run starts at column 12, so column 33 is
    // its pixel 33 - 12 = 21, which happens to have the same digits.
    const std::string first = explanationText(opened.source->explain(opened.rows, 33, 1));
    EXPECT_NE(first.find("reaches this row at byte " + std::to_string(kData) + "."), std::string::npos) << first;
    EXPECT_NE(first.find("Byte 86 (05 01): a run of 5 pixels, columns 0 to 4"), std::string::npos) << first;
    EXPECT_NE(first.find("Byte 88 (00 03): 3 literal pixels, columns 5 to 7"), std::string::npos) << first;
    EXPECT_NE(first.find("Byte 94 (00 02 04 00): a move 4 right and 0 up, to column 12"), std::string::npos) << first;
    EXPECT_NE(first.find("The code at byte 98, in hex = 21 05"), std::string::npos) << first;
    EXPECT_NE(first.find("Its 33 pixels start at column 12: column 33 is its pixel number 21 (from 0)."), std::string::npos)
        << first;
    EXPECT_NE(first.find("Result: R 0, G 0, B 50"), std::string::npos) << first;
    // Guards the layout of the text: two equals signs in a row would mean that a step was printed
    // with nothing between them.
    EXPECT_EQ(first.find(" = = "), std::string::npos) << first;

    // Eleven runs come before the one holding column 23. The text lists the first four and the
    // last four and counts the 3 between, so the run at byte 122 must still be spelled out.
    const std::string second = explanationText(opened.source->explain(opened.rows, 23, 0));
    EXPECT_NE(second.find("reaches this row at byte 102."), std::string::npos) << second;
    EXPECT_NE(second.find("Byte 102 (02 00): a run of 2 pixels, columns 0 to 1"), std::string::npos) << second;
    EXPECT_NE(second.find("… 3 codes more …"), std::string::npos) << second; // 11 walked: 4, the count, 4
    EXPECT_NE(second.find("Byte 122 (02 02): a run of 2 pixels, columns 20 to 21"), std::string::npos) << second;
    EXPECT_NE(second.find("column 23 is its pixel number 1 (from 0)."), std::string::npos) << second;
    EXPECT_NE(second.find("Result: R 0, G 0, B 70"), std::string::npos) << second;
    EXPECT_EQ(*opened.source->explain(opened.rows, 23, 0).value, pixtarel::rgbAt(opened.rows, 23, 0));
}

// ---- GIF

QString writeGif(const QString &path, const gifbytes::Gif &g)
{
    const gifbytes::Bytes b = gifbytes::build(g);
    filekit::put(path, QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size())));
    return path;
}

// One kind of GIF. The table sizes are given in bits, 2 bits meaning 4 entries, and indexBits is
// independent of them, so indexes can point past the end of a table, as the case with 8 local
// entries and indexes up to 15 does.
struct GifCase {
    const char *why;
    int screen;        // extra columns and rows of screen around the frame
    int globalBits, localBits;
    bool interlaced;
    // The index marked transparent through a graphic control block before the image. With -1 the
    // block is not written at all.
    int transparent;
    int indexBits;     // the indexes range over 2^indexBits, beyond small tables
    // How often the coder sends a clear code: 1 puts one before every code, and 0 leaves only the
    // one at the start, as the hand-read GIF test below relies on.
    int clearEvery;
};

const GifCase kGifCases[] = {
    {"global table", 0, 8, 0, false, -1, 8, 0},
    {"local table, short of the indexes", 0, 0, 3, false, -1, 4, 0},
    {"interlaced, spread rows", 0, 4, 0, true, -1, 4, 0},
    {"interlaced with a transparent index", 0, 4, 0, true, 3, 4, 0},
    {"a frame smaller than its screen", 3, 4, 0, false, -1, 4, 0},
    {"no colour table, clear codes often", 0, 0, 0, false, -1, 2, 5},
    {"interlaced frame on a larger screen", 2, 4, 0, true, -1, 3, 7},
};

TEST(SourcePixel, EveryKindOfGifExplainsTheValueItGave)
{
    QTemporaryDir dir;
    std::mt19937 random(36);
    for (const GifCase &c : kGifCases) {
        SCOPED_TRACE(c.why);
        // About one pixel in three gets a random index. The others follow i / 5, so five
        // neighbours tend to share one and the LZW coder has repeated strings to build codes from;
        // with purely random indexes most codes would stand for a single pixel.
        expectEverySizeExplained(random, [&](int width, int height) {
            gifbytes::Gif g;
            g.width = width;
            g.height = height;
            // The frame is moved in by `screen` on the left and top, and the screen gets the same
            // again on the right and bottom. The pixels tried are counted from the screen's corner
            // over the frame's size: with a border of 3 and width 13, columns 0 to 2 are
            // background and 3 to 12 lie within the frame's columns.
            g.left = g.top = c.screen;
            g.screenWidth = width + 2 * c.screen;
            g.screenHeight = height + 2 * c.screen;
            g.globalBits = c.globalBits;
            g.localBits = c.localBits;
            g.interlaced = c.interlaced;
            g.background = 1;
            if (c.transparent >= 0)
                g.beforeImage = gifbytes::graphicControl(c.transparent);
            // GIF's minimum code size is at least 2 even for fewer colours, hence the max.
            g.coding.minimumSize = std::max(2, c.indexBits);
            g.coding.clearEvery = c.clearEvery;
            // Runs of one index, so that codes stand for strings.
            for (int i = 0; i < width * height; ++i)
                g.indexes.push_back(static_cast<std::uint8_t>(random() % 3 == 0 ? random() % (1u << c.indexBits)
                                                                                   : (i / 5) % (1 << c.indexBits)));
            return writeGif(dir.filePath(QStringLiteral("case.gif")), g);
        });
    }
}

// A GIF pixel read by hand: its index, the code that gave it at its byte and
// bit, and the colour table entry with its bytes.
TEST(SourcePixel, GifStepsShowTheIndexItsCodeAndTheTableEntry)
{
    QTemporaryDir dir;
    gifbytes::Gif g;
    g.screenWidth = g.width = 4;
    g.screenHeight = g.height = 2;
    g.globalBits = 2; // 4 entries at byte 13; the data's first sub-block at 13 + 12 + 10 + 1 = 36
    g.coding.minimumSize = 2;
    g.coding.clearEvery = 1; // a clear code before every code: each 3 bits, pixel k's at bit 6k + 3
    g.indexes = {0, 1, 2, 3, 3, 2, 1, 0};
    const OpenedPicture cleared = pixtarel::loadPictureWithSource(writeGif(dir.filePath(QStringLiteral("cleared.gif")), g));
    // Pixel (2, 1) is index number 1 × 4 + 2 = 6 in a frame 4 wide, and g.indexes[6] is 1.
    const std::string text = explanationText(cleared.source->explain(cleared.rows, 2, 1)); // k = 6: bit 39
    EXPECT_NE(text.find("LZW codes from byte 36 on"), std::string::npos) << text;
    EXPECT_NE(text.find("index number 6 is this pixel's: row 1 as sent, column 2."), std::string::npos) << text;
    // Byte 36 holds the length of the first sub-block, so the code bits start at byte 37. Bit 6 ×
    // 6 + 3 = 39 is bit 7 of the fifth data byte, 37 + 4 = 41. The code is 3 bits wide, so it runs
    // over into byte 42.
    EXPECT_NE(text.find("The code that gives it starts at byte 41, bit 7, 3 bits wide = 1"), std::string::npos) << text;
    EXPECT_NE(text.find("The first code after a clear code is an index itself = 1"), std::string::npos) << text;
    // Entry 1 of the test's tables: 1 × 37 + 101, 255 − 11 + 7, 73 + 1.
    EXPECT_NE(text.find("entry 1 starts at byte 13 + 3 × 1 = 16"), std::string::npos) << text;
    EXPECT_NE(text.find("Its bytes (red, green, blue), in hex = 8A FB 4A"), std::string::npos) << text;
    EXPECT_NE(text.find("Result: R 138, G 251, B 74"), std::string::npos) << text;

    // Eight pixels of index 1: codes 1 (pixel 0), 6 (1-2), 7 (3-5), 6 (6-7),
    // after a clear code at bit 0; code 7 is the third, at bit 9.
    g.screenWidth = g.width = 8;
    g.screenHeight = g.height = 1;
    g.coding.clearEvery = 0;
    g.indexes.assign(8, 1);
    const OpenedPicture strings = pixtarel::loadPictureWithSource(writeGif(dir.filePath(QStringLiteral("strings.gif")), g));
    // Bit 9 is bit 1 of the second data byte, 37 + 1 = 38. Code 7 covers pixels 3 to 5, so pixel 4
    // is its number 1 counted from 0. This checks the string path, which the
    // clear-before-every-code picture above never enters.
    const std::string run = explanationText(strings.source->explain(strings.rows, 4, 0));
    EXPECT_NE(run.find("starts at byte 38, bit 1, 3 bits wide = 7"), std::string::npos) << run;
    EXPECT_NE(run.find("Code 7 stands for a string of indexes the codes before it built; the pixel's is its number 1 "
                       "(from 0) = 1"),
              std::string::npos)
        << run;
}

// The frame covers columns 2 to 3 and rows 1 to 2 of a 6 × 5 screen. Of the pixels tried, (0, 0)
// and (5, 4) are opposite corners, and (1, 2) lies on a row that the frame crosses, just left of
// it, so a test of the row alone would not find it outside.
TEST(SourcePixel, GifPixelsAroundTheFrameShowTheBackground)
{
    QTemporaryDir dir;
    gifbytes::Gif g;
    g.screenWidth = 6;
    g.screenHeight = 5;
    g.left = 2;
    g.top = 1;
    g.width = g.height = 2;
    g.globalBits = 2;
    g.background = 3;
    g.indexes = {0, 1, 2, 0};
    const OpenedPicture opened = pixtarel::loadPictureWithSource(writeGif(dir.filePath(QStringLiteral("small.gif")), g));
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{5, 4}, std::pair{1, 2}}) {
        const Explanation e = opened.source->explain(opened.rows, x, y);
        const std::string text = explanationText(e);
        EXPECT_NE(text.find("puts no index here: the reader fills the screen around it with the screen's background index = 3"),
                  std::string::npos)
            << text;
        // Entries are 3 bytes and the global table starts at byte 13, so the background index 3 is
        // found at 13 + 9 = 22.
        EXPECT_NE(text.find("entry 3 starts at byte 13 + 3 × 3 = 22"), std::string::npos) << text;
        EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, x, y));
    }
}

// ---- PNG

struct PngCase {
    const char *why;
    int colourType;
    int depth;
    bool interlaced;
    bool transparency; // a tRNS chunk
    bool everyValue;   // 16-bit samples 0 to 65535 along the picture, not random
};

// Other tests pick entries by position: 0 (palette 8-bit), 8 (16-bit grey, every value) and 13
// (16-bit RGB, every value). Keep those places when adding cases.
const PngCase kPngCases[] = {
    {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, false, false, false},
    {"palette 4-bit with transparency", PNG_COLOR_TYPE_PALETTE, 4, false, true, false},
    {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, false, false, false},
    {"palette 2-bit, interlaced", PNG_COLOR_TYPE_PALETTE, 2, true, false, false},
    {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false, false, false},
    {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, false, false, false},
    {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, false, false, false},
    {"grey 8-bit with transparency", PNG_COLOR_TYPE_GRAY, 8, false, true, false},
    {"grey 16-bit, every value", PNG_COLOR_TYPE_GRAY, 16, false, false, true},
    {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false},
    {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, false},
    {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, false, false, false},
    {"RGB 8-bit, interlaced", PNG_COLOR_TYPE_RGB, 8, true, false, false},
    {"RGB 16-bit, every value", PNG_COLOR_TYPE_RGB, 16, false, false, true},
    {"RGB 16-bit with transparency", PNG_COLOR_TYPE_RGB, 16, false, true, false},
    {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false},
    {"RGBA 16-bit, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, false},
};

// Writes one PNG with libpng. It returns void because ASSERT needs that, so a file that can't be
// opened ends only this function, with the failure recorded.
void writePng(const QString &path, const PngCase &c, int width, int height, std::mt19937 &random)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), c.depth, c.colourType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int entries = c.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << c.depth : 0;
    // The max keeps one entry for pictures without a palette, so data() points at something; that
    // entry is never written, since `entries` is then 0. Its colour still costs generator draws.
    std::vector<png_color> palette(static_cast<std::size_t>(std::max(entries, 1)));
    for (png_color &colour : palette)
        colour = {static_cast<png_byte>(random()), static_cast<png_byte>(random()), static_cast<png_byte>(random())};
    if (entries)
        png_set_PLTE(png, info, palette.data(), entries);
    std::vector<png_byte> alphas(static_cast<std::size_t>(std::max(entries, 1)), 0x80);
    png_color_16 transparent{};
    // For grey and RGB the transparency chunk names a single colour, here grey 1 or red 1 with
    // green and blue 0. For palettes it holds the alphas instead, 0x80 for each entry, and
    // `entries` gives their number.
    transparent.gray = transparent.red = 1;
    if (c.transparency)
        png_set_tRNS(png, info, alphas.data(), entries, &transparent);
    png_write_info(png, info);
    // Lets the loop below store one sample in a byte at each depth under 8, with libpng packing
    // them into bits as it writes. Without it libpng would take each row as already packed and the
    // picture would be wrong.
    if (c.depth < 8)
        png_set_packing(png);
    const int channels = png_get_channels(png, info);
    const int sampleBytes = c.depth == 16 ? 2 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(width * channels * sampleBytes);
    std::vector<png_byte> pixels(rowBytes * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size() / static_cast<std::size_t>(sampleBytes); ++i) {
        // `i` counts samples, not pixels, so in an every-value RGB picture the red, green and blue
        // of a pixel are three consecutive numbers. The random branch stays within the depth: 0 to
        // 3 at 2 bits.
        const unsigned sample = c.everyValue ? static_cast<unsigned>(i % 65536) : random() % (1u << c.depth);
        if (sampleBytes == 2) {
            // PNG stores 16-bit samples high byte first and libpng writes the bytes as they stand,
            // so the order is made by hand and is the same on any machine.
            pixels[2 * i] = static_cast<png_byte>(sample >> 8);
            pixels[2 * i + 1] = static_cast<png_byte>(sample);
        } else {
            pixels[i] = static_cast<png_byte>(sample);
        }
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = pixels.data() + rowBytes * static_cast<std::size_t>(y);
    // png_write_image takes the whole picture at once and runs the Adam7 passes itself, so
    // interlaced cases need no code of their own.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(SourcePixel, EveryKindOfPngExplainsTheValueItGave)
{
    QTemporaryDir dir;
    std::mt19937 random(77);
    for (const PngCase &c : kPngCases) {
        SCOPED_TRACE(c.why);
        expectEverySizeExplained(random, [&](int width, int height) {
            const QString path = dir.filePath(QStringLiteral("case.png"));
            writePng(path, c, width, height, random);
            return path;
        });
    }
}

// Narrowing 16 bits to 8 rounds to nearest in both of the PNG readers (the
// one for grey and the one for colour): every value, every pixel.
// A PNG inside a bitmap is explained as a PNG file is, its offsets counted
// from the bitmap's start.
TEST(SourcePixel, PngInsideABitmapIsExplainedFromItsBytes)
{
    QTemporaryDir dir;
    std::mt19937 random(7);
    // Two entries are enough for the two paths of interest: an 8-bit palette, whose entries have
    // an offset of their own in the file, and 16-bit colour, whose samples are narrowed.
    for (const PngCase &c : {kPngCases[0], kPngCases[13]}) {
        SCOPED_TRACE(c.why);
        const QString pngPath = dir.filePath(QStringLiteral("inner.png"));
        writePng(pngPath, c, 13, 9, random);
        QFile png(pngPath);
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        const QByteArray inner = png.readAll();
        Layout holder;
        holder.width = 13;
        holder.height = 9;
        holder.bits = 0;
        holder.compression = 5;
        // The PNG's bytes are put in unchanged where a bitmap's pixels would be. With the headers
        // taking 14 + 40 bytes, byte n of the PNG is byte 54 + n of the bitmap.
        holder.pixels.assign(inner.begin(), inner.end());
        const QString path = dir.filePath(QStringLiteral("holder.bmp"));
        filekit::put(path, asBytes(bmpbytes::build(holder)));
        const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        for (const auto &[x, y] : pixelsToTry(random, 13, 9))
            expectExplainedAsHeld(opened, x, y);
        const std::string text = explanationText(opened.source->explain(opened.rows, 3, 4));
        EXPECT_NE(text.find("a Windows bitmap holding a PNG picture from byte 54."), std::string::npos) << text;
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
            // The search finds the chunk's type, and its 4 letters are skipped to reach the first
            // entry. The palette chunk has to come before the compressed data, so the same letters
            // turning up by chance in that data can't be found first.
            const qsizetype plte = inner.indexOf("PLTE") + 4; // the entries, in the PNG alone
            EXPECT_NE(text.find("entries start at byte " + std::to_string(54 + plte) + ","), std::string::npos) << text;
        }
    }
}

TEST(SourcePixel, SixteenBitSamplesNarrowAsTheReadersDo)
{
    QTemporaryDir dir;
    std::mt19937 random(5);
    for (const PngCase &c : {kPngCases[8], kPngCases[13]}) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(QStringLiteral("deep.png"));
        // Grey needs 256 × 256 = 65536 samples to show each value once. RGB has three samples a
        // pixel, so 128 rows give 98304: every value once, and the first 32768 a second time.
        writePng(path, c, 256, 256 / (c.colourType == PNG_COLOR_TYPE_RGB ? 2 : 1), random);
        const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        for (int y = 0; y < opened.rows.height(); ++y)
            for (int x = 0; x < opened.rows.width(); ++x) {
                const Explanation e = opened.source->explain(opened.rows, x, y);
                // ASSERT stops at the first wrong pixel. With EXPECT a fault in the rounding could
                // print tens of thousands of explanations.
                ASSERT_EQ(*e.value, pixtarel::rgbAt(opened.rows, x, y)) << x << ", " << y << '\n' << explanationText(e);
            }
    }
}

// A wide picture keeps only its last rows decoded: a row above them is
// decoded again from the top, a row below goes on.
TEST(SourcePixel, RowsAboveThoseKeptAreDecodedAgain)
{
    QTemporaryDir dir;
    std::mt19937 random(9);
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    // A row is 16384 × 8 = 131072 bytes, so the 70 rows come to about 9 MB, the size that makes
    // the source keep only part of them.
    writePng(path, {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, false}, 16384, 70, random);
    const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
    // The order is the test. It starts at the last row, goes back to row 0, forward to 68, back to
    // 1 and forward to 60, so starting anew and going on are both tried, each more than once.
    // Sorting the pixels would leave only the forward way.
    for (const auto &[x, y] : {std::pair{16383, 69}, std::pair{5, 0}, std::pair{100, 68}, std::pair{7, 1}, std::pair{9, 60}})
        expectExplainedAsHeld(opened, x, y);
}

// ---- PBM, PGM and PPM

struct NetpbmCase {
    const char *why;
    char type;          // '1' to '6'
    int maxval;
    const char *header; // printf form of width, height (and maxval)
    bool aboveMaxval;   // some samples above the maxval, as damaged files hold
};

const NetpbmCase kNetpbmCases[] = {
    {"text bitmap", '1', 1, "P1\n%d %d\n", false},
    {"text grey, maxval 255, above the maxval", '2', 255, "P2\n%d %d\n%d\n", true},
    {"text grey, maxval 1000", '2', 1000, "P2 %d %d %d\n", false},
    {"text colour, maxval 255", '3', 255, "P3\n# made by hand\n%d %d\n%d\n", false},
    {"text colour, maxval 4095, above the maxval", '3', 4095, "P3\n%d %d\n%d\n", true},
    {"bitmap", '4', 1, "P4\n%d %d\n", false},
    {"grey, maxval 255", '5', 255, "P5\n%d %d\n%d\n", false},
    {"grey, maxval 100, a comment in the header", '5', 100, "P5\n# made by hand\n%d %d\n%d\n", false},
    {"grey, maxval 1000, a comment right after the maxval", '5', 1000, "P5 %d %d %d# to the line's end\n", false},
    {"grey, maxval 4095, above the maxval", '5', 4095, "P5\n%d %d\n%d\n", true},
    {"grey, maxval 100, above the maxval", '5', 100, "P5\n%d %d\n%d\n", true},
    {"colour, maxval 255, one return ends the header", '6', 255, "P6\r%d\r%d\r%d\r\n", false},
    {"colour, maxval 7", '6', 7, "P6\n%d %d\n%d\n", false},
    {"colour, maxval 40000", '6', 40000, "P6 %d %d\t%d\n", false},
    {"colour, maxval 65535", '6', 65535, "P6\n%d %d\n%d\n", false},
    {"colour, maxval 1000, above the maxval", '6', 1000, "P6\n%d %d\n%d\n", true},
};

// A file of the case with the given samples (bits for a bitmap: each a byte
// of 8 pixels), 2 bytes each, high first, beyond maxval 255; a byte more at
// its end, which the reader leaves unread unless the header ends a byte
// before the case means it to.
QByteArray netpbmFile(const NetpbmCase &c, int width, int height, const std::vector<unsigned> &samples)
{
    char header[128];
    // The header comes from the table as a format string. The bitmap forms have no maxval and so
    // only two conversions; printf ignores arguments left over, which lets one call serve all the
    // cases. A header must keep the order width, height, maxval.
    std::snprintf(header, sizeof header, c.header, width, height, c.maxval);
    QByteArray bytes(header);
    // The separator depends on the sample's place: 3, 10 and 17 are followed at once by a comment,
    // with no space before the #, the other multiples of 5 by a line end, and the rest by a space.
    // At place 10 both rules apply and the comment wins.
    if (c.type < '4') {
        // Spaces, line ends and now and then a comment between the numbers.
        for (std::size_t i = 0; i < samples.size(); ++i)
            bytes += QByteArray::number(samples[i]) + (i % 7 == 3 ? "#a comment\n" : i % 5 == 0 ? "\n" : " ");
        return bytes;
    }
    // One sample at a time, high byte first when there are two: 1000 is written 03 E8. For a
    // packed bitmap the maxval is 1, so its bytes of 8 pixels go out as they are.
    for (const unsigned s : samples) {
        if (c.maxval > 255)
            bytes.append(static_cast<char>(s >> 8));
        bytes.append(static_cast<char>(s));
    }
    return bytes.append('\0');
}

// How many values netpbmFile needs. A packed bitmap counts bytes, with each row rounded up on its
// own: 13 × 9 gives 2 × 9 = 18. The text bitmap has one number a pixel, and the colour forms have
// three.
std::size_t netpbmSamples(const NetpbmCase &c, int width, int height)
{
    const auto rows = static_cast<std::size_t>(height);
    return c.type == '4' ? (static_cast<std::size_t>(width) + 7) / 8 * rows
                         : static_cast<std::size_t>(width) * rows * (c.type == '6' || c.type == '3' ? 3u : 1u);
}

TEST(SourcePixel, EveryKindOfNetpbmExplainsTheValueItGave)
{
    QTemporaryDir dir;
    std::mt19937 random(31);
    for (const NetpbmCase &c : kNetpbmCases) {
        SCOPED_TRACE(c.why);
        expectEverySizeExplained(random, [&](int width, int height) {
            std::vector<unsigned> samples(netpbmSamples(c, width, height));
            // The largest value drawn. Damaged cases go as far as their storage allows: 65535 in
            // two bytes and 255 in one, while text with a maxval of 255 goes to 999. The maxval is
            // tested before the type, so text with maxval 4095 also reaches 65535.
            const unsigned top = c.type == '4' ? 255u
                : c.aboveMaxval                  ? (c.maxval > 255 ? 65535u : c.type < '4' ? 999u : 255u)
                                                 : static_cast<unsigned>(c.maxval);
            for (unsigned &s : samples)
                s = random() % (top + 1);
            const QString path = dir.filePath(QStringLiteral("case.pnm"));
            filekit::put(path, netpbmFile(c, width, height, samples));
            return path;
        });
    }
}

// Every sample value of several maxvals, and a few above each, in grey and
// in colour: grey is scaled to a byte and truncated, colour is widened to 16
// bits, truncated, and narrowed, rounded.
TEST(SourcePixel, NetpbmSamplesScaleAsTheReaderDoes)
{
    QTemporaryDir dir;
    for (const char type : {'5', '6'})
        for (const int maxval : {1, 7, 100, 254, 255, 256, 1000, 4095, 40000, 65535}) {
            SCOPED_TRACE(std::string("P") + type + ", maxval " + std::to_string(maxval));
            std::vector<unsigned> values;
            for (int v = 0; v <= maxval; ++v)
                values.push_back(static_cast<unsigned>(v));
            const unsigned top = maxval > 255 ? 65535u : 255u;
            // The first value past the maxval, the middle of the storage range and its end, kept
            // only where they really lie above the maxval and still fit. Maxval 100 adds 101, 128
            // and 255; maxval 255 and 65535 fill their storage and add none.
            for (const unsigned above : {static_cast<unsigned>(maxval) + 1, top / 2 + 1, top})
                if (above > static_cast<unsigned>(maxval) && above <= top)
                    values.push_back(above);
            const int width = 256;
            // Rounded up to whole rows of 256, with the rest filled with zeros. Maxval 1000 has
            // 1001 values and 3 above, 1004 in all, which takes 4 rows.
            const int height = static_cast<int>((values.size() + width - 1) / width);
            values.resize(static_cast<std::size_t>(width * height), 0);
            std::vector<unsigned> samples;
            // A colour pixel gets the same value in all three samples, so one picture tries each
            // value in red, green and blue.
            for (const unsigned v : values)
                samples.insert(samples.end(), type == '6' ? 3 : 1, v);
            const NetpbmCase c{"", type, maxval, type == '5' ? "P5\n%d %d\n%d\n" : "P6\n%d %d\n%d\n", true};
            const QString path = dir.filePath(QStringLiteral("every.pnm"));
            filekit::put(path, netpbmFile(c, width, height, samples));
            const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
            ASSERT_EQ(opened.rows.height(), height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const Explanation e = opened.source->explain(opened.rows, x, y);
                    ASSERT_EQ(*e.value, pixtarel::rgbAt(opened.rows, x, y)) << x << ", " << y << '\n' << explanationText(e);
                }
        }
}

// The numbers a student checks by hand: offsets, bytes and the scaling of a
// colour, a grey and a bitmap pixel.
TEST(SourcePixel, NetpbmStepsShowTheSamplesAndTheirScaling)
{
    QTemporaryDir dir;
    const QString colourPath = dir.filePath(QStringLiteral("deep.ppm"));
    // The lengths are given because the data contains zero bytes, which would end a plain C
    // string. The header is 12 bytes, pixel 0 takes the next 6, and pixel 1 at byte 18 holds 1000,
    // 500 and 1.
    filekit::put(colourPath, QByteArray("P6\n2 1\n1000\n", 12) + QByteArray("\0\0\0\0\0\0\x03\xE8\x01\xF4\0\x01", 12));
    const OpenedPicture colour = pixtarel::loadPictureWithSource(colourPath);
    const std::string text = explanationText(colour.source->explain(colour.rows, 1, 0));
    EXPECT_NE(text.find("12 + (0 × 2 + 1) × 6 = 18"), std::string::npos) << text;
    EXPECT_NE(text.find("03 E8 01 F4 00 01"), std::string::npos) << text;
    EXPECT_NE(text.find("0x01F4 = 500"), std::string::npos) << text;
    // The middle truncation decides the result. 32767.5 / 257 is exactly 127.5, which would round
    // up to 128, but from 32767 the quotient is 127.498 and the answer is 127.
    EXPECT_NE(text.find("500 × 65535 / 1000 ≈ 32767.5, truncated = 32767"), std::string::npos) << text;
    EXPECT_NE(text.find("32767 / 257 ≈ 127.498054"), std::string::npos) << text; // in full: 127.50 would hide its way
    EXPECT_NE(text.find(", rounded to nearest = 127"), std::string::npos) << text;
    EXPECT_NE(text.find("Result: R 255, G 127, B 0"), std::string::npos) << text;

    const QString greyPath = dir.filePath(QStringLiteral("grey.pgm"));
    filekit::put(greyPath, QByteArray("P5 1 1 100\n\x32", 12));
    const OpenedPicture grey = pixtarel::loadPictureWithSource(greyPath);
    const std::string second = explanationText(grey.source->explain(grey.rows, 0, 0));
    // Grey takes one step straight to a byte and truncates, so 127.5 becomes 127 here without the
    // detour over 16 bits.
    EXPECT_NE(second.find("50 × 255 / 100 ≈ 127.5, truncated = 127"), std::string::npos) << second;

    const QString bitsPath = dir.filePath(QStringLiteral("bits.pbm"));
    // Ten columns need 2 bytes a row, so row 1 starts at byte 8 + 2 = 10. The two set bits are
    // column 1 of row 0 (0x40) and column 8 of row 1, the top bit of byte 11 (0x80). In a PBM a
    // set bit is black.
    filekit::put(bitsPath, QByteArray("P4\n10 2\n\x40\x00\x00\x80", 12));
    const OpenedPicture bits = pixtarel::loadPictureWithSource(bitsPath);
    const std::string third = explanationText(bits.source->explain(bits.rows, 1, 0));
    EXPECT_NE(third.find("0100 0000"), std::string::npos) << third;
    EXPECT_NE(third.find("Result: R 0, G 0, B 0"), std::string::npos) << third;
    const std::string fourth = explanationText(bits.source->explain(bits.rows, 8, 1));
    EXPECT_NE(fourth.find("8 + 2 × 1 + 8 / 8 (truncated) = 11"), std::string::npos) << fourth;
    EXPECT_NE(fourth.find("Result: R 0, G 0, B 0"), std::string::npos) << fourth;
}

// The text forms: the numbers found in turn, however far apart.
TEST(SourcePixel, TextNetpbmStepsShowTheNumbersRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.ppm"));
    // The samples start at byte 12. Pixel 1 has the numbers 1000 at byte 19, 500 at 24 and 1 at
    // 34: the double space and the comment stuck to the 500 move the offsets, so they can't be
    // worked out from the pixel's place and must be found by reading.
    filekit::put(path, QByteArray("P3\n2 2\n1000\n0 0 0  1000 500#seven\n1\n2 3 4 5 6 7\n"));
    const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
    const std::string text = explanationText(opened.source->explain(opened.rows, 1, 0));
    EXPECT_NE(text.find("is number 0 × 6 + 1 × 3 (from 0) = 3"), std::string::npos) << text;
    EXPECT_NE(text.find("The number at byte 34 = 1"), std::string::npos) << text; // past the comment
    EXPECT_NE(text.find("500 × 65535 / 1000 ≈ 32767.5, truncated = 32767"), std::string::npos) << text;
    EXPECT_NE(text.find("Result: R 255, G 127, B 0"), std::string::npos) << text;
    // A row below, then one above: the rows walked are kept, the walk starts anew from one.
    for (const auto &[x, y] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{0, 1}})
        expectExplainedAsHeld(opened, x, y);
}

// ---- TIFF

struct TiffCase {
    // The text shown with a failure. The entries are filled in by position, so a new field belongs
    // at the end with a default, as `separate` has, or every entry must change.
    const char *why;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    std::uint16_t sampleFormat;
    std::uint16_t compression;
    bool bigEndian;
    bool tiled;       // 16 x 16 tiles, else strips of 4 rows
    int extra;        // the kind of its fourth sample, -1 for none
    bool everyValue;  // 16-bit samples 0 to 65535 along the picture
    bool separate = false; // each sample in a plane of its own
};

constexpr std::uint16_t kUint = SAMPLEFORMAT_UINT;
constexpr std::uint16_t kFloat = SAMPLEFORMAT_IEEEFP;

// Entries 5 and 11, the 16-bit every-value pictures in grey and RGB, and 13, the 16-bit deflate
// one, are used by index in later tests. Keep their places.
const TiffCase kTiffCases[] = {
    {"grey 1-bit, 0 black", PHOTOMETRIC_MINISBLACK, 1, 1, kUint, COMPRESSION_NONE, false, false, -1, false},
    {"grey 1-bit, 0 white, PackBits", PHOTOMETRIC_MINISWHITE, 1, 1, kUint, COMPRESSION_PACKBITS, true, false, -1, false},
    {"grey 8-bit", PHOTOMETRIC_MINISBLACK, 8, 1, kUint, COMPRESSION_NONE, false, false, -1, false},
    {"grey 8-bit, 0 white, LZW, tiled", PHOTOMETRIC_MINISWHITE, 8, 1, kUint, COMPRESSION_LZW, false, true, -1, false},
    {"palette 8-bit, big-endian", PHOTOMETRIC_PALETTE, 8, 1, kUint, COMPRESSION_NONE, true, false, -1, false},
    {"grey 16-bit, every value", PHOTOMETRIC_MINISBLACK, 16, 1, kUint, COMPRESSION_NONE, false, false, -1, true},
    {"grey 16-bit, big-endian, LZW", PHOTOMETRIC_MINISBLACK, 16, 1, kUint, COMPRESSION_LZW, true, false, -1, false},
    {"grey 16-bit, deflate, tiled", PHOTOMETRIC_MINISBLACK, 16, 1, kUint, COMPRESSION_ADOBE_DEFLATE, false, true, -1, false},
    {"RGB 8-bit", PHOTOMETRIC_RGB, 8, 3, kUint, COMPRESSION_NONE, false, false, -1, false},
    {"RGB 8-bit, LZW, tiled", PHOTOMETRIC_RGB, 8, 3, kUint, COMPRESSION_LZW, true, true, -1, false},
    {"RGBA 8-bit, alpha of no stated kind", PHOTOMETRIC_RGB, 8, 4, kUint, COMPRESSION_ADOBE_DEFLATE, false, false,
     EXTRASAMPLE_UNSPECIFIED, false},
    {"RGB 16-bit, every value", PHOTOMETRIC_RGB, 16, 3, kUint, COMPRESSION_NONE, false, false, -1, true},
    {"RGB 16-bit, big-endian, uncompressed tiles", PHOTOMETRIC_RGB, 16, 3, kUint, COMPRESSION_NONE, true, true, -1, false},
    {"RGB 16-bit, deflate", PHOTOMETRIC_RGB, 16, 3, kUint, COMPRESSION_ADOBE_DEFLATE, true, false, -1, false},
    {"RGBA 16-bit, alpha apart, LZW", PHOTOMETRIC_RGB, 16, 4, kUint, COMPRESSION_LZW, false, false, EXTRASAMPLE_UNASSALPHA, false},
    {"RGBA 16-bit, alpha apart, tiled", PHOTOMETRIC_RGB, 16, 4, kUint, COMPRESSION_NONE, true, true, EXTRASAMPLE_UNASSALPHA, false},
    {"RGB 32-bit floats", PHOTOMETRIC_RGB, 32, 3, kFloat, COMPRESSION_NONE, false, false, -1, false},
    {"RGB 16-bit floats, big-endian, LZW", PHOTOMETRIC_RGB, 16, 3, kFloat, COMPRESSION_LZW, true, false, -1, false},
    {"RGB 32-bit floats, deflate, tiled", PHOTOMETRIC_RGB, 32, 3, kFloat, COMPRESSION_ADOBE_DEFLATE, false, true, -1, false},
    {"RGB 8-bit, separate planes", PHOTOMETRIC_RGB, 8, 3, kUint, COMPRESSION_NONE, false, false, -1, false, true},
    {"RGB 8-bit, separate planes, LZW, tiled", PHOTOMETRIC_RGB, 8, 3, kUint, COMPRESSION_LZW, true, true, -1, false, true},
    {"RGB 16-bit, separate planes, big-endian", PHOTOMETRIC_RGB, 16, 3, kUint, COMPRESSION_NONE, true, false, -1, false, true},
    {"RGB 16-bit, separate planes, deflate, tiled", PHOTOMETRIC_RGB, 16, 3, kUint, COMPRESSION_ADOBE_DEFLATE, false, true, -1,
     false, true},
    {"RGB 32-bit floats, separate planes, uncompressed tiles", PHOTOMETRIC_RGB, 32, 3, kFloat, COMPRESSION_NONE, false, true, -1,
     false, true},
};

// A sample of the case: random, or the pixel's place for every value;
// floats a little beyond 0 to 1 now and then.
void putSample(const TiffCase &c, std::uint8_t *to, std::size_t i, std::mt19937 &random)
{
    // The float runs from -0.1 to just under 1.1, so some samples fall outside 0 to 1 on either
    // side and have to be clamped in the same way by the reader and the explanation.
    if (c.sampleFormat == kFloat) {
        const float f = static_cast<float>(random() % 2400) / 2000.0f - 0.1f;
        if (c.bits == 32) {
            std::memcpy(to, &f, sizeof f);
        } else {
            const qfloat16 half(f);
            std::memcpy(to, &half, sizeof half);
        }
    } else if (c.bits == 16) {
        // The sample number is cut to 16 bits, so it starts again at 0 after 65535. The value is
        // copied in the machine's byte order; libtiff swaps it on writing when the file's order
        // differs. memcpy is used because `to` is only a byte pointer.
        const auto v = static_cast<std::uint16_t>(c.everyValue ? i : random());
        std::memcpy(to, &v, sizeof v);
    } else {
        *to = static_cast<std::uint8_t>(random());
    }
}

void writeTiff(const QString &path, const TiffCase &c, int width, int height, std::mt19937 &random)
{
    // "b" and "l" in the mode force the file's byte order; with a plain "w" it would follow the
    // machine the test runs on.
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), c.bigEndian ? "wb" : "wl");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, c.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, c.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.compression);
    // Set after SAMPLESPERPIXEL, because libtiff checks the number of extra samples against it.
    if (c.extra >= 0) {
        const std::uint16_t kind = static_cast<std::uint16_t>(c.extra);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    // libtiff takes 2^BITSPERSAMPLE entries from each of the three arrays, so 256 fits only 8-bit
    // pictures, and the bit depth must be set before the map.
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<std::uint16_t> red(256), green(256), blue(256);
        for (int i = 0; i < 256; ++i) {
            red[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(random());
            green[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(random());
            blue[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(random());
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const std::uint16_t planes = c.separate ? c.samples : 1;
    // In separate planes a row holds one sample a pixel: 16 × 3 / 3 = 16 bits for 16-bit RGB,
    // against 48 when the samples lie together.
    const std::size_t pixelBits = std::size_t{c.bits} * c.samples / planes; // of a pixel in one plane
    // The unit that putSample fills. 1-bit pictures get whole random bytes, each covering 8
    // pixels.
    const std::size_t sampleBytes = std::max<std::size_t>(1, c.bits / 8);
    if (c.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16u);
        // TIFFTileSize works from the fields set so far, so the tile's width and length have to
        // come first.
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        std::size_t i = 0;
        // Every tile is written at its full 16 × 16 size. For a width of 37 the third column of
        // tiles has only 5 columns inside the picture, and the rest is random filler, so an
        // explanation that picked the wrong place in a tile would give a wrong value.
        for (std::uint16_t plane = 0; plane < planes; ++plane)
            for (int y = 0; y < height; y += 16)
                for (int x = 0; x < width; x += 16) {
                    for (std::size_t k = 0; k < tile.size() / sampleBytes; ++k)
                        putSample(c, tile.data() + k * sampleBytes, i++, random);
                    ASSERT_GE(TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, plane), 0);
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4u);
        // Rounded up to a whole byte: 13 pixels of 1 bit take 2 bytes.
        std::vector<std::uint8_t> row((static_cast<std::size_t>(width) * pixelBits + 7) / 8);
        std::size_t i = 0;
        // All rows of one plane are written before the next plane begins, which is the order in
        // which libtiff numbers the strips: first every strip of plane 0, then those of plane 1.
        for (std::uint16_t plane = 0; plane < planes; ++plane)
            for (int y = 0; y < height; ++y) {
                for (std::size_t k = 0; k < row.size() / sampleBytes; ++k)
                    putSample(c, row.data() + k * sampleBytes, i++, random);
                ASSERT_GE(TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), plane), 0);
            }
    }
    // Closing writes the directory that describes the picture, so the file can be opened only
    // after this.
    TIFFClose(tiff);
}

TEST(SourcePixel, EveryKindOfTiffExplainsTheValueItGave)
{
    QTemporaryDir dir;
    std::mt19937 random(41);
    for (const TiffCase &c : kTiffCases) {
        SCOPED_TRACE(c.why);
        // Qt's reader takes no tile larger than its whole picture.
        const std::vector<std::pair<int, int>> sizes = c.tiled ? std::vector<std::pair<int, int>>{{70, 5}, {37, 40}}
                                                               : std::vector<std::pair<int, int>>{{1, 1}, {13, 9}, {70, 5}};
        // For tiles, 70 × 5 is five tiles across and less than one tile high, and 37 × 40 is three
        // by three with the last ones cut off on both sides.
        for (const auto &[width, height] : sizes) {
            const QString path = dir.filePath(QStringLiteral("case.tif"));
            writeTiff(path, c, width, height, random);
            const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
            // Catches a picture that failed to load before its pixels are asked for, and names the
            // case as the one that went wrong.
            ASSERT_EQ(opened.rows.width(), width);
            for (const auto &[x, y] : pixelsToTry(random, width, height))
                expectExplainedAsHeld(opened, x, y);
        }
    }
}

// Every 16-bit value narrows as the reader narrows it, grey and colour.
TEST(SourcePixel, SixteenBitTiffSamplesNarrowAsTheReaderDoes)
{
    QTemporaryDir dir;
    std::mt19937 random(6);
    for (const TiffCase &c : {kTiffCases[5], kTiffCases[11]}) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(QStringLiteral("deep.tif"));
        // Grey shows each value once in 256 × 256. RGB has 768 samples a row, and 86 rows make
        // 66048; 85 would give 65280 and miss the highest values.
        writeTiff(path, c, 256, c.samples == 1 ? 256 : 86, random);
        const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        for (int y = 0; y < opened.rows.height(); ++y)
            for (int x = 0; x < opened.rows.width(); ++x) {
                const Explanation e = opened.source->explain(opened.rows, x, y);
                ASSERT_EQ(*e.value, pixtarel::rgbAt(opened.rows, x, y)) << x << ", " << y << '\n' << explanationText(e);
            }
    }
}

// Uncompressed samples are shown at their offset in the file, in the file's
// byte order; 16 bits narrow to a byte rounded to nearest.
TEST(SourcePixel, TiffStepsShowTheSamplesAndTheirNarrowing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.tif"));
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::uint16_t row[6] = {0, 0, 0, 0x7FFF, 0x8080, 0xFFFF}; // 127.498, 128.0 and 255
    ASSERT_GE(TIFFWriteScanline(tiff, row, 0, 0), 0);
    TIFFClose(tiff);
    const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
    const Explanation e = opened.source->explain(opened.rows, 1, 0);
    const std::string text = explanationText(e);
    EXPECT_NE(allNotes(e).find("big-endian TIFF of 2 × 1 16-bit RGB, uncompressed"), std::string::npos) << text;
    // A row is 2 × 48 bits, 12 bytes, and the second pixel lies 6 bytes in. The text is checked
    // only up to the equals sign, so the test does not depend on where libtiff placed the strip.
    EXPECT_NE(text.find("12 × 0 + 1 × 48 / 8 = "), std::string::npos) << text;
    EXPECT_NE(text.find("high byte first = 7F FF 80 80 FF FF"), std::string::npos) << text;
    EXPECT_NE(text.find("32767 / 257 ≈ 127.498054"), std::string::npos) << text;
    // 0x8080 is 32896, exactly 128 × 257, and 0xFFFF is 255 × 257, so only red needs rounding:
    // 127.498 goes down to 127.
    EXPECT_NE(text.find("Result: R 127, G 128, B 255"), std::string::npos) << text;
}

// Each sample of an uncompressed picture in separate planes is shown where
// it lies in the file: its plane, its strip and its byte offset.
TEST(SourcePixel, SeparatePlaneSamplesAreShownInTheirPlanes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("planes.tif"));
    std::mt19937 random(12);
    writeTiff(path, {"", PHOTOMETRIC_RGB, 16, 3, kUint, COMPRESSION_NONE, true, false, -1, false, true}, 3, 6, random);
    const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
    const Explanation e = opened.source->explain(opened.rows, 2, 5);
    const std::string text = explanationText(e);
    EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, 2, 5)) << text;
    EXPECT_NE(allNotes(e).find("big-endian TIFF of 3 × 6 16-bit RGB, uncompressed, in separate planes, in strips of 4 rows"),
              std::string::npos)
        << text;
    // Strips of 4 rows: row 5 is in each plane's second strip, the file's
    // strips 1, 3 and 5, at 6 × 1 + 2 × 2 bytes into it.
    const QByteArray file = filekit::contents(path);
    // The file is opened a second time with libtiff itself, so the expected offsets come from its
    // directory and not from the explanation under test.
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(tiff, nullptr);
    const char *names[] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(names[c]);
        // Each plane has two strips, rows 0 to 3 and rows 4 to 5. Row 5 is thus in strips 1, 3 and
        // 5, the second row of each, 10 bytes in for column 2.
        const std::uint32_t strip = static_cast<std::uint32_t>(1 + 2 * c);
        const auto offset = static_cast<qsizetype>(TIFFGetStrileOffset(tiff, strip) + 10);
        const std::string where = "The " + std::string(names[c]) + " sample, in plane " + std::to_string(c) + ", strip "
            + std::to_string(strip) + ": the strip starts at byte " + std::to_string(offset - 10) + ", + 6 × 1 + 2 × 2 = "
            + std::to_string(offset);
        EXPECT_NE(text.find(where), std::string::npos) << text;
        const std::string hex = QByteArray(file.constData() + offset, 2).toHex(' ').toUpper().toStdString();
        // The line end makes sure that the offset is the last thing on its line. Without it, an
        // expected 120 would also be found at the start of 1205.
        EXPECT_NE(text.find(where + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("high byte first = " + hex), std::string::npos) << text;
    }
    TIFFClose(tiff);
}

// What the reader gets through conversions of many kinds gets a plain note:
// colour multiplied by alpha, and floats with alpha, which Qt converts so.
TEST(SourcePixel, TiffOfOtherKindsIsLeftToItsDecoder)
{
    // These two kinds still open and show a value, but the explanation must offer no steps. The
    // empty parts below check that, and the value must still be the picture's.
    const TiffCase kOthers[] = {
        {"RGBA 8-bit, alpha multiplied in", PHOTOMETRIC_RGB, 8, 4, kUint, COMPRESSION_NONE, false, false,
         EXTRASAMPLE_ASSOCALPHA, false},
        {"RGBA 32-bit floats, alpha apart", PHOTOMETRIC_RGB, 32, 4, kFloat, COMPRESSION_NONE, false, false,
         EXTRASAMPLE_UNASSALPHA, false},
    };
    QTemporaryDir dir;
    std::mt19937 random(8);
    for (const TiffCase &c : kOthers) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(QStringLiteral("other.tif"));
        writeTiff(path, c, 5, 3, random);
        const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        const Explanation e = opened.source->explain(opened.rows, 4, 2);
        EXPECT_NE(allNotes(e).find("a TIFF of 4 samples of " + std::to_string(c.bits) + " bits"), std::string::npos)
            << explanationText(e);
        EXPECT_TRUE(e.parts.empty());
        EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, 4, 2));
    }
}

// ---- the file after Open

struct Afterwards {
    const char *why;
    // A plain function pointer, so that a test can compare it with one of the functions below and
    // leave a change out.
    void (*change)(const QString &path);
    const char *said;
};

void rewriteLonger(const QString &path)
{
    // Four bytes more change the size, so the change can be noticed even if the file system's
    // clock is too coarse to give the file a new time.
    QByteArray bytes = filekit::contents(path);
    bytes.append("more");
    filekit::put(path, bytes);
}

void removeIt(const QString &path)
{
    QFile::remove(path);
}

// Same size and time, other bytes: only the bytes can tell.
void rewriteInPlace(const QString &path)
{
    // The times are read before anything is written, since writing replaces them.
    struct stat before {};
    ::stat(QFile::encodeName(path).constData(), &before);
    QByteArray bytes = filekit::contents(path);
    // Starting at byte 54 keeps both headers of a plain bitmap, so the file still opens as the
    // same picture. Inverting means every byte from there on differs from before. In the 6 × 4 PPM
    // of the later test the last pixel starts at byte 12 + 23 × 6 = 150, so it is changed too.
    for (qsizetype i = 54; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    filekit::put(path, bytes);
    // Put back after the write and in nanoseconds. Any other order, or a coarser time, would leave
    // a stamp that gives the change away and the test would no longer depend on the bytes.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

const Afterwards kAfterwards[] = {
    {"changed", rewriteLonger, "has changed since it was opened"},
    {"gone", removeIt, "is gone since it was opened"},
    {"rewritten in place", rewriteInPlace, "the file was rewritten in place"},
};

TEST(SourcePixel, AFileChangedOrGoneIsSaidSoAndTheValueStays)
{
    QTemporaryDir dir;
    std::mt19937 random(3);
    for (const Afterwards &a : kAfterwards) {
        SCOPED_TRACE(a.why);
        const QString path = dir.filePath(QStringLiteral("later.bmp"));
        // The file is written anew for each change, because the round before has altered or
        // removed it. Entry 15 has its pixels right at byte 54, where rewriteInPlace begins.
        filekit::put(path, asBytes(randomBmp(random, kBmpCases[15], 6, 4)));
        const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        a.change(path);
        // The source was made while the file was still whole, so the change can only be noticed if
        // explain looks at the file again.
        const Explanation e = opened.source->explain(opened.rows, 5, 3);
        EXPECT_NE(allNotes(e).find(a.said), std::string::npos) << explanationText(e);
        EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, 5, 3));
    }
}

// PPM and TIFF sources look at the file again as the bitmap's does. A TIFF
// rewritten in place may no longer be a TIFF, so only its change and its
// going are tried.
TEST(SourcePixel, ANetpbmOrTiffChangedOrGoneIsSaidSo)
{
    QTemporaryDir dir;
    std::mt19937 random(12);
    for (const Afterwards &a : kAfterwards) {
        SCOPED_TRACE(a.why);
        const QString ppm = dir.filePath(QStringLiteral("later.ppm"));
        std::vector<unsigned> samples(6 * 4 * 3);
        // The remainder by 1001 gives 0 to 1000, within the maxval, so no sample needs to be cut
        // down and the change to the file is the only thing out of the ordinary.
        for (unsigned &s : samples)
            s = random() % 1001;
        filekit::put(ppm, netpbmFile({"", '6', 1000, "P6\n%d %d\n%d\n", false}, 6, 4, samples));
        const QString tif = dir.filePath(QStringLiteral("later.tif"));
        writeTiff(tif, kTiffCases[13], 6, 4, random);
        for (const QString &path : {ppm, tif}) {
            if (path == tif && a.change == rewriteInPlace)
                continue;
            const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
            a.change(path);
            const Explanation e = opened.source->explain(opened.rows, 5, 3);
            EXPECT_NE(allNotes(e).find(a.said), std::string::npos) << explanationText(e);
            EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, 5, 3));
        }
    }
}

// A picture replaced by a narrower one of the same byte size and time of
// change (cp -p, tar, rsync -t): read again, its rows are shorter than the
// column explained, and the source must say the file changed rather than
// read past them.
TEST(SourcePixel, AFileReplacedUnderTheSameStampIsNotReadPastItsRows)
{
    QTemporaryDir dir;
    // Both pictures have 160 pixels, but the new one is only 10 columns wide. Column 35 does not
    // exist in its rows.
    QImage wide(40, 4, QImage::Format_RGB32), narrow(10, 16, QImage::Format_RGB32);
    wide.fill(qRgb(10, 200, 30));
    narrow.fill(qRgb(250, 1, 2));
    for (const char *format : {"png", "bmp", "ppm", "tif"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(format));
        const auto bytesOf = [&](const QImage &image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // EXPECT and not ASSERT, since the lambda returns a value and ASSERT can only leave a
            // function that returns nothing.
            EXPECT_TRUE(image.save(&buffer, format));
            return bytes;
        };
        const QByteArray before = bytesOf(wide);
        QByteArray after = bytesOf(narrow);
        // Both files are filled with zeros to one common length, so neither the size nor, after
        // utimensat below, the time differs. That leaves the contents as the only sign of the
        // change.
        const qsizetype size = std::max(before.size(), after.size()) + 16; // bytes after the picture are ignored
        filekit::put(path, before + QByteArray(size - before.size(), '\0'));
        const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        ASSERT_TRUE(opened.source);
        struct stat stamp {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &stamp), 0);
        filekit::put(path, after + QByteArray(size - after.size(), '\0'));
        const timespec times[2] = {stamp.st_atim, stamp.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

        // (35, 2) lies outside the narrow picture and (3, 3) inside both. The second shows that a
        // change is noticed also where reading the new rows would have worked and merely given
        // another colour.
        for (const auto &[x, y] : {std::pair{35, 2}, {3, 3}}) {
            const Explanation e = opened.source->explain(opened.rows, x, y);
            EXPECT_NE(allNotes(e).find("The file changed since it was opened"), std::string::npos) << explanationText(e);
            EXPECT_TRUE(e.parts.empty());
            EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, x, y));
        }
    }
}

// libtiff cuts a large uncompressed strip into strips of its own; the
// explanation names the file's strip and the byte in it.
TEST(SourcePixel, TiffStripsAreTheFilesOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one-strip.tif"));
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "wl");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 48u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip for the whole picture: 48 rows of 192 bytes are 9216 bytes, more than the 8 KB
    // pieces that libtiff cuts such strips into.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 48u);
    std::vector<std::uint8_t> row(64 * 3);
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>(i + 5 * y);
        ASSERT_GE(TIFFWriteScanline(tiff, row.data(), y, 0), 0);
    }
    TIFFClose(tiff);
    // The "c" in the mode turns the cutting off, so strip 0 here is the strip as the file lists
    // it.
    tiff = TIFFOpen(QFile::encodeName(path).constData(), "rc");
    ASSERT_NE(tiff, nullptr);
    const std::uint64_t start = TIFFGetStrileOffset(tiff, 0);
    TIFFClose(tiff);

    const OpenedPicture opened = pixtarel::loadPictureWithSource(path);
    // Row 45 starts 8640 bytes into the strip, beyond the first 8 KB, so it lies in a later piece
    // of a cut strip. A source that took over libtiff's numbering would name strip 1, which the
    // check below rules out.
    const Explanation e = opened.source->explain(opened.rows, 5, 45);
    const std::string text = explanationText(e);
    EXPECT_NE(allNotes(e).find("in strips of 48 rows"), std::string::npos) << text;
    EXPECT_NE(text.find("Row 45 lies in strip 0 (rows 0 to 47), as its row"), std::string::npos) << text;
    // The byte is the strip's start plus 192 × 45 + 15 = 8655, counted in one go through the
    // file's strip.
    EXPECT_NE(text.find(std::to_string(start + 192 * 45 + 5 * 3)), std::string::npos) << text;
    EXPECT_EQ(text.find("strip 1"), std::string::npos) << text;
    EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, 5, 45));
}

// For these formats the explanation is a note on the decoder. Each must carry its own wording and
// not the words "no single field", and the value must still be the one the picture holds.
TEST(SourcePixel, DecodedFormatsSayWhatTheirDecoderDid)
{
    struct Case {
        const char *file;
        const char *says;
    };
    const Case cases[] = {
        {"picture.jpg", "is a JPEG picture: libjpeg computed the pixel from its 8 × 8 block's coefficients"},
        {"picture.webp", "WebP picture: libwebp"},
        {"picture.ico", "is an ICO picture that Qt's reader decoded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The samples' folder comes from the build as a string literal, joined to the slash by the
        // compiler. These pictures are stored files, not ones the test writes.
        const OpenedPicture opened = pixtarel::loadPictureWithSource(QStringLiteral(PIXTAREL_FILEIO_SAMPLES "/") + QLatin1String(c.file));
        const Explanation e = opened.source->explain(opened.rows, 3, 2);
        EXPECT_NE(allNotes(e).find(c.says), std::string::npos) << explanationText(e);
        EXPECT_EQ(allNotes(e).find("no single field"), std::string::npos) << explanationText(e);
        EXPECT_EQ(*e.value, pixtarel::rgbAt(opened.rows, 3, 2));
    }
}

} // namespace
