/*
 * Checks readBmp against bitmaps put together byte by byte in memory, so that each expected colour
 * can be worked out by hand. The bytes come from plainBmp, which lays out a file itself, or from a
 * Layout that build turns into one; readContent then feeds them to readBmp through a string
 * stream. On top of that, read insists on a pixel table and refusal turns a BmpError into its
 * message, so a test compares either colours or words. The tests share only constants and helpers,
 * no state, and can run in any order.
 */
#include "fileio/bmp/BmpReader.h"

#include "BmpBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using pixtarel::BmpContent;
using pixtarel::BmpError;
using pixtarel::EmbeddedPicture;
using pixtarel::PixelRows;
using pixtarel::readBmp;

namespace {

using bmpbytes::Bytes;
using bmpbytes::Layout;
using bmpbytes::build;
using bmpbytes::put;

using Colour = std::array<int, 4>; // blue, green, red, fourth

// A plain bitmap whose pixel (x, y) has blue x, green y, red x + y and,
// in 32-bit files, fourth byte 200 + x.
Bytes plainBmp(int width, int height, int bits, bool padLastRow = true)
{
    const int bpp = bits / 8;
    // Lines are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) /
    // 4 * 4 gives 16.
    const int stride = (width * bpp + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header and the 40-byte picture header behind it; the pixel
    // offset written below must stay the same number.
    Bytes b(54 + static_cast<std::size_t>(stride * height));
    b[0] = 'B';
    b[1] = 'M';
    // Written before the last line's padding may be cut off, so a file made with padLastRow false
    // states a size a few bytes larger than it has.
    put(b, 2, static_cast<std::uint32_t>(b.size()));
    put(b, 10, 54);
    put(b, 14, 40);
    put(b, 18, static_cast<std::uint32_t>(width));
    put(b, 22, static_cast<std::uint32_t>(height));
    put(b, 26, 1, 2);
    put(b, 28, static_cast<std::uint32_t>(bits), 2);
    for (int y = 0; y < height; ++y) {
        // A positive height means the bottom line is stored first. Of 3 lines, y = 0 therefore
        // goes into the third slot, at 54 + 2 * stride, and y = 2 into the first.
        unsigned char *row = &b[54 + static_cast<std::size_t>(stride * (height - 1 - y))];
        for (int x = 0; x < width; ++x) {
            unsigned char *p = row + bpp * x;
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x + y);
            if (bpp == 4)
                p[3] = static_cast<unsigned char>(200 + x);
        }
    }
    if (!padLastRow) // the top line is stored last
        b.resize(b.size() - static_cast<std::size_t>(stride - width * bpp));
    return b;
}

// Palette entries of 4 bytes (3 in the 12-byte header): blue, green, red.
Bytes palette(std::initializer_list<Colour> colours, int entryBytes = 4)
{
    // The fourth value of each Colour is not stored, since palette entries carry no alpha. The
    // filler 0x5A makes a reader that took the reserved byte for alpha fail against the expected
    // 255.
    Bytes b;
    for (const Colour &c : colours) {
        b.push_back(static_cast<unsigned char>(c[0]));
        b.push_back(static_cast<unsigned char>(c[1]));
        b.push_back(static_cast<unsigned char>(c[2]));
        if (entryBytes == 4)
            b.push_back(0x5A); // reserved: never shown
    }
    return b;
}

// Writes each value lowest byte first, as bitmaps store numbers: 0x7FFF with size 2 becomes FF 7F.
// With size 2 the upper half of a value is dropped, so masks, which are 32 bits wide in the file,
// need size 4.
Bytes words(std::initializer_list<std::uint32_t> values, int size)
{
    Bytes b;
    for (std::uint32_t v : values)
        for (int i = 0; i < size; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return b;
}

// An empty result means the bytes are no bitmap at all; a bitmap that cannot be read throws
// BmpError instead. The string is built from iterators, so zero bytes do not end it early.
std::optional<BmpContent> readContent(const Bytes &b)
{
    std::istringstream in(std::string(b.begin(), b.end()));
    return readBmp(in, b.size());
}

// A BmpError from the reader passes straight through. An empty result or an embedded picture
// becomes a logic_error, which the handlers for BmpError further down do not catch, so it fails
// the test instead of counting as a refusal.
PixelRows read(const Bytes &b)
{
    auto content = readContent(b);
    if (!content || !std::holds_alternative<PixelRows>(*content))
        throw std::logic_error("not read as a table");
    return std::move(std::get<PixelRows>(*content));
}

// Gives "accepted" when nothing is thrown, also for bytes that are no bitmap. No expected reason
// contains that word, so a file wrongly let through fails the search for its reason.
std::string refusal(const Bytes &b)
{
    try {
        readContent(b);
    } catch (const BmpError &e) {
        return e.what();
    }
    return "accepted";
}

// Every pixel, top line first, as blue, green, red, fourth.
std::vector<Colour> pixels(const PixelRows &rows)
{
    std::vector<Colour> all;
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x) {
            // The table holds 4 bytes a pixel whatever depth the file had, hence the fixed step.
            const std::uint8_t *p = rows[y] + 4 * x;
            all.push_back({p[0], p[1], p[2], p[3]});
        }
    return all;
}

// Scales a channel of any width to 0..255, rounded to the nearest: 16 of 31 is 131.6 and gives
// 132, 1 of 63 is 4.05 and gives 4, and 1 of 1023 is 0.25 and gives 0. Max is the channel's
// largest value, not its number of bits.
int widened(std::uint32_t value, std::uint32_t max)
{
    return static_cast<int>((value * 255.0) / max + 0.5);
}

// What a pixel shows when its index has no palette entry: black, but opaque.
constexpr Colour kBlack{0, 0, 0, 255};
constexpr Colour kA{10, 20, 30, 255};
constexpr Colour kB{40, 50, 60, 255};
constexpr Colour kC{70, 80, 90, 255};
constexpr Colour kD{100, 110, 120, 255};

} // namespace

// Five pixels of 24 bits leave one padding byte a line, so a wrong stride shifts the colours, and
// green holds y, so lines in the wrong order show up too.
TEST(BmpReader, ReadsPlainBitmapsBottomUp)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        const PixelRows rows = read(plainBmp(5, 3, bits));
        ASSERT_EQ(rows.width(), 5);
        ASSERT_EQ(rows.height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint8_t *p = rows[y] + 4 * x;
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], y);
                EXPECT_EQ(p[2], x + y);
                // A 24-bit file has no fourth byte and the table gets 0xFF there; a 32-bit file
                // keeps its own, 200 to 204 across the line.
                EXPECT_EQ(p[3], bits == 32 ? 200 + x : 0xFF);
            }
    }
}

TEST(BmpReader, AcceptsAFileWithoutTheLastRowsPadding)
{
    // Three 24-bit pixels take 9 of the 12 bytes in a line, so the file ends 3 bytes early, at 75
    // instead of the 78 its header states.
    EXPECT_NO_THROW(read(plainBmp(3, 2, 24, false)));
}

TEST(BmpReader, LeavesFilesThatAreNoBitmapToOtherReaders)
{
    // The single letter is shorter than the two-byte mark "BM"; it too must give an empty result,
    // not an error about a short file.
    for (const char *text : {"P", "PNG image", "\x89PNG\r\n"}) {
        const std::string s(text);
        EXPECT_FALSE(readContent(Bytes(s.begin(), s.end())));
    }
}

// Each variant of the format, with the colours a correct reader shows.
TEST(BmpReader, ReadsEveryVariantWithItsExactColours)
{
    struct Case {
        const char *what;
        Layout layout;
        std::vector<Colour> expected; // top line first
    };
    const Bytes four = palette({kA, kB, kC, kD});
    // Masks are listed red, green, blue, alpha, while colours are blue first. In the 4-4-4-4 case
    // 0x7A51 has alpha 7, red 10, green 5 and blue 1, each times 17 because 255 / 15 = 17. In the
    // 1-bit case the first stored byte 01000000 is the bottom line, A B A, and 10100000 the top
    // one, B A B. The masks stand behind a 40-byte header but inside the larger ones, hence
    // afterHeader in some cases and masks in others.
    const Case cases[] = {
        {"1-bit palette, bottom-up", {.width = 3, .height = 2, .bits = 1, .afterHeader = palette({kA, kB}),
                                      .pixels = {0b01000000, 0, 0, 0, 0b10100000, 0, 0, 0}},
         {kB, kA, kB, kA, kB, kA}},
        {"2-bit palette", {.width = 5, .height = 1, .bits = 2, .afterHeader = four, .pixels = {0b00011011, 0b10000000, 0, 0}},
         {kA, kB, kC, kD, kC}},
        {"4-bit palette", {.width = 3, .height = 1, .bits = 4, .afterHeader = four, .pixels = {0x32, 0x10, 0, 0}},
         {kD, kC, kB}},
        {"8-bit palette, top-down", {.width = 2, .height = -2, .bits = 8, .afterHeader = four, .pixels = {3, 2, 0, 0, 1, 0, 0, 0}},
         {kD, kC, kB, kA}},
        {"12-byte header, 3-byte palette entries", {.headerBytes = 12, .width = 2, .height = 1, .bits = 8,
                                                    .afterHeader = palette({kA, kB}, 3), .pixels = {1, 0, 0, 0}},
         {kB, kA}},
        {"12-byte header, 24-bit", {.headerBytes = 12, .width = 1, .height = 1, .bits = 24, .pixels = {1, 2, 3, 0}},
         {{1, 2, 3, 255}}},
        {"16-byte header", {.headerBytes = 16, .width = 1, .height = 1, .bits = 24, .pixels = {4, 5, 6, 0}},
         {{4, 5, 6, 255}}},
        {"64-byte header", {.headerBytes = 64, .width = 1, .height = 1, .bits = 24, .pixels = {7, 8, 9, 0}},
         {{7, 8, 9, 255}}},
        // 5-5-5 without masks: 31 is 255, 1 is 8 (8.2), 16 is 132 (131.6), not 248, 8, 128.
        {"16-bit without masks", {.width = 3, .height = 1, .bits = 16, .pixels = words({0x7FFF, 0x0421, 0x4210, 0}, 2)},
         {{255, 255, 255, 255}, {8, 8, 8, 255}, {132, 132, 132, 255}}},
        {"16-bit 5-6-5 masks after a 40-byte header",
         {.width = 2, .height = 1, .bits = 16, .compression = 3, .afterHeader = words({0xF800, 0x07E0, 0x001F}, 4),
          .pixels = words({0xFFFF, (3u << 11) | (32u << 5) | 1u}, 2)},
         {{255, 255, 255, 255}, {widened(1, 31), widened(32, 63), widened(3, 31), 255}}},
        {"16-bit 4-4-4-4 with alpha, 56-byte header",
         {.headerBytes = 56, .width = 1, .height = 1, .bits = 16, .compression = 3,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}, .pixels = words({0x7A51, 0}, 2)},
         {{17, 5 * 17, 10 * 17, 7 * 17}}},
        {"16-bit 5-6-5 masks in a 52-byte header",
         {.headerBytes = 52, .width = 1, .height = 1, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = words({(16u << 11) | (1u << 5) | 30u, 0}, 2)},
         {{widened(30, 31), widened(1, 63), widened(16, 31), 255}}},
        {"32-bit 10-10-10 masks", {.width = 1, .height = 1, .bits = 32, .compression = 3,
                                   .afterHeader = words({0x3FF00000, 0x000FFC00, 0x000003FF}, 4),
                                   .pixels = words({(512u << 20) | (1u << 10) | 1023u}, 4)},
         {{255, widened(1, 1023), widened(512, 1023), 255}}},
        {"32-bit alpha bit fields", {.width = 1, .height = 1, .bits = 32, .compression = 6,
                                     .afterHeader = words({0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 4),
                                     .pixels = words({0x11223344}, 4)},
         {{0x22, 0x33, 0x44, 0x11}}},
        {"108-byte header without masks keeps the fourth byte",
         {.headerBytes = 108, .width = 1, .height = 1, .bits = 32, .pixels = words({0x11223344}, 4)},
         {{0x44, 0x33, 0x22, 0x11}}},
        {"124-byte header with masks", {.headerBytes = 124, .width = 1, .height = 1, .bits = 32, .compression = 3,
                                        .masks = {0xFF, 0xFF00, 0xFF0000, 0}, .pixels = words({0x11223344}, 4)},
         {{0x22, 0x33, 0x44, 255}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pixels(read(build(c.layout))), c.expected);
    }
}

// Run-length data: runs, literals, moves, line and picture ends; skipped
// pixels take entry 0, runs into the line's padding are cut at the edge.
TEST(BmpReader, ReadsRunLengthData)
{
    struct Case {
        const char *what;
        Layout layout;
        std::vector<Colour> expected;
    };
    const Bytes four = palette({kA, kB, kC, kD});
    const Case cases[] = {
        {"8-bit: run, literal, end of line, move, end",
         {.width = 4, .height = 3, .bits = 8, .compression = 1, .afterHeader = four,
          .pixels = {2, 1, 0, 3, 3, 2, 1, 0, /* line 0: B B D C, cut at 4 */ 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}},
         {kA, kD, kA, kA, kA, kA, kA, kA, kB, kB, kD, kC}},
        {"4-bit: alternating run and literal",
         {.width = 5, .height = 1, .bits = 4, .compression = 2, .afterHeader = four,
          .pixels = {3, 0x12, 0, 3, 0x30, 0, 0, 1}},
         {kB, kC, kB, kD, kA}},
        {"24-bit runs in a 64-byte header",
         {.headerBytes = 64, .width = 3, .height = 1, .bits = 24, .compression = 4,
          .pixels = {2, 1, 2, 3, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1}},
         {{1, 2, 3, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"8-bit ends after its last line without an end mark",
         {.width = 1, .height = 1, .bits = 8, .compression = 1, .afterHeader = four, .pixels = {1, 2, 0, 0}},
         {kC}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pixels(read(build(c.layout))), c.expected);
    }
}

// A palette shorter than the pixels address, longer than they can, or
// indices beyond it: missing entries are black, every time.
TEST(BmpReader, HandlesShortAndOversizedPalettes)
{
    // Indices 2 and 255 have no entry: one lies just past the palette, the other at the far end of
    // what 8 bits can address.
    Layout layout{.width = 4, .height = 1, .bits = 8, .coloursUsed = 2, .afterHeader = palette({kA, kB}),
              .pixels = {0, 1, 2, 255}};
    EXPECT_EQ(pixels(read(build(layout))), (std::vector<Colour>{kA, kB, kBlack, kBlack}));
    // The palette must stop where the pixels begin. If the pixel bytes 0, 1, 2, 255 were taken as
    // a third entry, index 2 would show blue 0, green 1, red 2 instead of black.
    layout.coloursUsed = 200; // more than the file holds before its pixels
    EXPECT_EQ(pixels(read(build(layout))), (std::vector<Colour>{kA, kB, kBlack, kBlack}));
    // The same layout is changed further, still 4 x 1. One bit reaches only entries 0 and 1, so kC
    // must not show: 0110 reads A B B A.
    layout.bits = 1;
    layout.coloursUsed = 1000000; // more than one bit can address
    layout.afterHeader = palette({kA, kB, kC});
    layout.pixels = {0b01100000, 0, 0, 0};
    EXPECT_EQ(pixels(read(build(layout))), (std::vector<Colour>{kA, kB, kB, kA}));
}

TEST(BmpReader, EmbeddedPicturesAreHandedBack)
{
    // The same bytes serve for both formats, so the format reported has to come from the
    // compression number and not from the data.
    const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    for (auto [compression, format] : {std::pair{5u, "png"}, std::pair{4u, "jpeg"}}) {
        auto content = readContent(build({.width = 6, .height = -2, .bits = 0, .compression = compression, .pixels = png}));
        // An assertion that stops the test, because std::get below would throw on any other
        // content.
        ASSERT_TRUE(content && std::holds_alternative<EmbeddedPicture>(*content));
        const auto &embedded = std::get<EmbeddedPicture>(*content);
        EXPECT_EQ(embedded.format, format);
        EXPECT_EQ(embedded.width, 6);
        // The file says -2, which only means that the top line comes first; the size handed back
        // is positive.
        EXPECT_EQ(embedded.height, 2);
        EXPECT_EQ(embedded.data, png);
    }
}

TEST(BmpReader, RefusesWhatItCannotReadNamingIt)
{
    struct Case {
        const char *what;
        Layout layout;
        // Only a part of the message needs to match, so short reasons such as "damaged" leave the
        // rest of the wording free.
        const char *reason;
        void (*damage)(Bytes &) = nullptr; // what is done to the built file
    };
    // With the 54 bytes of headers these 64 make a file of 118 bytes, the number that two of the
    // messages below spell out. Changing the length here changes those texts.
    const Bytes px(64, 0);
    // Some cases turn on one detail. Compression 3 means Huffman in a 64-byte header but masks
    // elsewhere. Mask 0xF0F0 has bits 4 to 7 and 12 to 15 with a hole between. In a picture one
    // line high, a pixel after 0 0 or a move of two lines up lands above the top and is damage,
    // whereas 2 0 0 0 in a picture two lines high merely stops early. 40000 x -40000 is refused
    // for its 1,600,000,000 pixels.
    const Case cases[] = {
        {"64 bits", {.width = 1, .height = 1, .bits = 64, .pixels = px}, "64-bit bitmaps are not supported"},
        {"3 bits", {.width = 1, .height = 1, .bits = 3, .pixels = px}, "3-bit bitmaps are not supported"},
        {"CMYK", {.width = 1, .height = 1, .bits = 32, .compression = 11, .pixels = px}, "CMYK bitmaps are not supported"},
        {"OS/2 Huffman", {.headerBytes = 64, .width = 8, .height = 1, .bits = 1, .compression = 3, .pixels = px},
         "Huffman-compressed bitmaps are not supported"},
        {"unknown compression", {.width = 1, .height = 1, .compression = 9, .pixels = px}, "method 9 are not supported"},
        {"unknown header", {.headerBytes = 44, .width = 1, .height = 1, .pixels = px}, "headers of 44 bytes are not supported"},
        {"run-length 8 on 4 bits", {.width = 1, .height = 1, .bits = 4, .compression = 1, .pixels = px}, "damaged"},
        {"masks on 24 bits", {.width = 1, .height = 1, .bits = 24, .compression = 3, .afterHeader = Bytes(12), .pixels = px},
         "damaged"},
        {"masks with gaps", {.width = 1, .height = 1, .bits = 16, .compression = 3,
                             .afterHeader = words({0xF0F0, 0x0F00, 0x000F}, 4), .pixels = px},
         "not contiguous"},
        {"16-bit masks beyond 16 bits", {.width = 1, .height = 1, .bits = 16, .compression = 3,
                                         .afterHeader = words({0xFF0000, 0xFF00, 0xFF}, 4), .pixels = px},
         "do not fit"},
        {"runs above the top line", {.width = 2, .height = 1, .bits = 8, .compression = 1, .afterHeader = Bytes(8),
                                     .pixels = {1, 0, 0, 0, 1, 0, 0, 1}},
         "its compressed data is damaged"},
        {"a move above the top line", {.width = 2, .height = 1, .bits = 8, .compression = 1, .afterHeader = Bytes(8),
                                       .pixels = {0, 2, 0, 2, 0, 1}},
         "its compressed data is damaged"},
        {"runs that stop short", {.width = 2, .height = 2, .bits = 8, .compression = 1, .afterHeader = Bytes(8),
                                  .pixels = {2, 0, 0, 0}},
         "the file ends before its picture does"},
        {"zero width", {.width = 0, .height = 1, .pixels = px}, "no pixels"},
        {"a side beyond the limit", {.width = 70000, .height = 1, .pixels = px}, "larger than"},
        {"too many pixels in all", {.width = 40000, .height = -40000, .pixels = px}, "larger than"},
        {"rows the file does not hold", {.width = 4, .height = 1000, .pixels = px}, "the file ends before its picture does"},
        // Damage is called damage, never a kind of bitmap or a short file.
        {"negative width", {.width = -127, .height = 64, .pixels = px},
         "the file is damaged: its header gives a negative width (-127)"},
        {"no bits at all", {.width = 1, .height = 1, .bits = 0, .pixels = px},
         "the file is damaged: its header gives 0 bits per pixel"},
        {"8224 bits", {.width = 1, .height = 1, .bits = 8224, .pixels = px},
         "the file is damaged: its header gives 8224 bits per pixel"},
        {"30000 bits", {.width = 1, .height = 1, .bits = 30000, .compression = 3, .pixels = px},
         "the file is damaged: its header gives 30000 bits per pixel"},
        {"pixel offset far past the end", {.width = 1, .height = 1, .pixels = px},
         "the file is damaged: its picture data is said to start at byte 5000000, past the end of the file (118 bytes)",
         [](Bytes &b) { put(b, 10, 5000000); }},
        {"pixel offset past the end, no file size stated", {.width = 1, .height = 1, .pixels = px},
         "the file is damaged: its picture data is said to start at byte 118, past the end of the file (118 bytes)",
         [](Bytes &b) {
             // With the stated size zeroed, the reader has only the real length to compare with.
             // Offset 118 is the first byte after the file, so an offset equal to the length
             // already counts as past the end.
             put(b, 2, 0);
             put(b, 10, 118);
         }},
        {"OS/2 bitmap array", {.width = 1, .height = 1, .pixels = px}, "OS/2 bitmap arrays are not supported",
         [](Bytes &b) {
             // Puts a 14-byte array header in front, so the file starts with "BA" and its own "BM"
             // follows at byte 14.
             Bytes array(14);
             array[0] = 'B';
             array[1] = 'A';
             // Taken before the insertion, so 14 is added to give the length of the finished file.
             put(array, 2, static_cast<std::uint32_t>(14 + b.size()));
             b.insert(b.begin(), array.begin(), array.end());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = build(c.layout);
        if (c.damage)
            c.damage(b);
        // The message on the right is only built when the check fails, so the second call of
        // refusal costs nothing otherwise.
        EXPECT_NE(refusal(b).find(c.reason), std::string::npos) << refusal(b);
    }
}

TEST(BmpReader, APixelOffsetInsideTheHeaderIsDamageNotTruncation)
{
    Bytes b = plainBmp(4, 3, 24);
    // Byte 23 lies inside the 40-byte header, which runs from 14 to 53. All the pixels are there,
    // so calling the file cut short would be wrong.
    put(b, 10, 23);
    const std::string why = refusal(b);
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    EXPECT_EQ(why.find("ends before"), std::string::npos) << why;
}

// Every prefix of every variant is refused as truncated, or, where only
// optional bytes are gone (last padding, a final end mark), reads the same
// picture as the whole file.
TEST(BmpReader, EveryPrefixOfEveryVariantIsRefusedOrWhole)
{
    const Bytes four = palette({kA, kB, kC, kD});
    // The uncompressed files hold exactly the bytes their lines need: 9 pixels of 1 bit take 2
    // bytes, padded to 4, and two lines make 8. Spare bytes at the end would let more of the cuts
    // pass as whole pictures.
    const Bytes files[] = {
        plainBmp(5, 3, 24),
        plainBmp(3, 2, 32),
        build({.headerBytes = 12, .width = 5, .height = 2, .bits = 4, .afterHeader = palette({kA, kB}, 3),
               .pixels = Bytes(8, 0x10)}),
        build({.width = 3, .height = -2, .bits = 16, .compression = 3, .afterHeader = words({0xF800, 0x07E0, 0x1F}, 4),
               .pixels = Bytes(16, 0xA5)}),
        build({.headerBytes = 124, .width = 9, .height = 2, .bits = 1, .afterHeader = four, .pixels = Bytes(8, 0x5A)}),
        build({.width = 4, .height = 3, .bits = 8, .compression = 1, .afterHeader = four,
               .pixels = {2, 1, 0, 3, 3, 2, 1, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}}),
        build({.width = 5, .height = 2, .bits = 4, .compression = 2, .afterHeader = four,
               .pixels = {3, 0x12, 0, 0, 0, 3, 0x30, 0, 0, 1}}),
        build({.headerBytes = 64, .width = 3, .height = 1, .bits = 24, .compression = 4,
               .pixels = {2, 1, 2, 3, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1}}),
    };
    for (const Bytes &whole : files) {
        // The uncut file is its own reference, so this test does not show that the colours are
        // right; the tests of the variants do.
        const std::vector<Colour> expected = pixels(read(whole));
        // Starts at 2 because a shorter piece lacks the full "BM" and is no bitmap to the reader.
        // The first file has 102 bytes: cut to 101 it lacks only padding and may read whole, cut
        // to 100 it has lost the red byte of its last stored pixel and should be refused.
        for (std::size_t size = 2; size < whole.size(); ++size) {
            SCOPED_TRACE(size);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            try {
                EXPECT_EQ(pixels(read(cut)), expected);
            } catch (const BmpError &e) {
                // Holds for cuts inside the headers and palette as well: they must be reported as
                // a short file, not as damage.
                EXPECT_NE(std::string(e.what()).find("the file ends before its picture does"), std::string::npos)
                    << e.what();
            }
        }
    }
}

// Random damage to valid files either reads or is refused; never anything
// else (the sanitizers watch every access).
TEST(BmpReader, SurvivesRandomDamage)
{
    // A fixed seed gives the same sequence on each run, so a failure can be repeated. Adding a
    // file, changing a length or drawing one more number shifts all the damage that follows.
    std::mt19937 random(7);
    const Bytes files[] = {
        plainBmp(7, 5, 24),
        build({.width = 6, .height = 4, .bits = 8, .compression = 1, .afterHeader = Bytes(1024, 7),
               .pixels = {2, 1, 0, 3, 3, 2, 1, 0, 0, 0, 0, 2, 1, 1, 4, 3, 0, 1}}),
        build({.headerBytes = 56, .width = 3, .height = 3, .bits = 16, .compression = 3,
               .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}, .pixels = Bytes(24, 0x3C)}),
    };
    for (const Bytes &whole : files)
        for (int round = 0; round < 2000; ++round) {
            // Each round starts from the undamaged file, so edits do not pile up until nothing but
            // noise is left.
            Bytes b = whole;
            const int edits = 1 + static_cast<int>(random() % 4);
            // The right side of an assignment is evaluated first, so the new byte is drawn before
            // its position. Splitting this into two statements in the other order would change the
            // damage.
            for (int i = 0; i < edits; ++i)
                b[random() % b.size()] = static_cast<unsigned char>(random());
            // About one round in four also cuts the file, to a length from 0 to one byte less than
            // it had, so an empty file can occur.
            if (random() % 4 == 0)
                b.resize(random() % b.size());
            // What comes back is ignored: a picture, or an empty result when the "BM" was hit, is
            // as good as a BmpError. Any other exception leaves the test and fails it.
            try {
                readContent(b);
            } catch (const BmpError &) {
            }
        }
}
