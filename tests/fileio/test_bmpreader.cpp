#include "fileio/BmpReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using pixtarel::BmpError;
using pixtarel::PixelRows;
using pixtarel::readPlainBmp;

namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes &b, std::size_t at, std::uint32_t v, int size = 4)
{
    for (int i = 0; i < size; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A plain bitmap whose pixel (x, y) has blue x, green y, red x + y and,
// in 32-bit files, fourth byte 200 + x.
Bytes plainBmp(int width, int height, int bits, bool padLastRow = true)
{
    const int bpp = bits / 8;
    const int stride = (width * bpp + 3) / 4 * 4;
    Bytes b(54 + static_cast<std::size_t>(stride * height));
    b[0] = 'B';
    b[1] = 'M';
    put(b, 2, static_cast<std::uint32_t>(b.size()));
    put(b, 10, 54);
    put(b, 14, 40);
    put(b, 18, static_cast<std::uint32_t>(width));
    put(b, 22, static_cast<std::uint32_t>(height));
    put(b, 26, 1, 2);
    put(b, 28, static_cast<std::uint32_t>(bits), 2);
    for (int y = 0; y < height; ++y) {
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

std::optional<PixelRows> read(const Bytes &b)
{
    std::istringstream in(std::string(b.begin(), b.end()));
    return readPlainBmp(in, b.size());
}

} // namespace

TEST(BmpReader, ReadsPlainBitmapsBottomUp)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        const auto rows = read(plainBmp(5, 3, bits));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->width(), 5);
        ASSERT_EQ(rows->height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint8_t *p = (*rows)[y] + 4 * x;
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], y);
                EXPECT_EQ(p[2], x + y);
                EXPECT_EQ(p[3], bits == 32 ? 200 + x : 0xFF);
            }
    }
}

TEST(BmpReader, AcceptsAFileWithoutTheLastRowsPadding)
{
    EXPECT_TRUE(read(plainBmp(3, 2, 24, false)));
}

TEST(BmpReader, LeavesOtherVariantsToTheGeneralReader)
{
    struct Case {
        const char *why;
        std::size_t at;
        std::uint32_t value;
        int size;
    };
    const Case cases[] = {
        {"not a bitmap", 0, 'P', 1},
        {"older core header", 14, 12, 4},
        {"newer header", 14, 124, 4},
        {"run-length compressed", 30, 1, 4},
        {"bit-field masks", 30, 3, 4},
        {"16 bits per pixel", 28, 16, 2},
        {"8 bits per pixel", 28, 8, 2},
        {"top-down", 22, static_cast<std::uint32_t>(-3), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Bytes b = plainBmp(4, 3, 24);
        put(b, c.at, c.value, c.size);
        EXPECT_FALSE(read(b));
    }
}

TEST(BmpReader, RefusesDamagedHeadersBeforeAllocating)
{
    struct Case {
        const char *why;
        std::size_t at;
        std::uint32_t value;
        const char *reason;
    };
    const Case cases[] = {
        {"zero width", 18, 0, "no pixels"},
        {"negative width", 18, static_cast<std::uint32_t>(-4), "no pixels"},
        {"zero height", 22, 0, "no pixels"},
        {"a side beyond the limit", 18, 70000, "larger than"},
        {"too many pixels in all", 18, 40000, "larger than"}, // 40000 x 40000 with height below
        {"height promising more rows than the file has", 22, 1000, "truncated"},
        {"pixels said to start beyond the end", 10, 1u << 31, "truncated"},
        {"pixels said to start inside the header", 10, 20, "truncated"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Bytes b = plainBmp(4, 3, 24);
        put(b, c.at, c.value);
        if (std::string(c.why) == "too many pixels in all")
            put(b, 22, 40000);
        try {
            read(b);
            ADD_FAILURE() << "accepted";
        } catch (const BmpError &e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(BmpReader, RefusesTruncatedFiles)
{
    const Bytes whole = plainBmp(4, 3, 32);
    for (std::size_t size : {std::size_t{2}, std::size_t{17}, std::size_t{30}, std::size_t{53}, whole.size() - 1}) {
        SCOPED_TRACE(size);
        EXPECT_THROW(read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))), BmpError);
    }
}

// Random damage to a valid file either reads, defers or is refused; never
// anything else (the sanitizers watch every access).
TEST(BmpReader, SurvivesRandomDamage)
{
    std::mt19937 random(7);
    const Bytes whole = plainBmp(7, 5, 24);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = whole;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits; ++i)
            b[random() % 54] = static_cast<unsigned char>(random());
        if (random() % 4 == 0)
            b.resize(random() % b.size());
        try {
            if (auto rows = read(b)) {
                EXPECT_LE(static_cast<std::size_t>(rows->width()) * rows->height() * 3, b.size());
            }
        } catch (const BmpError &) {
        }
    }
}
