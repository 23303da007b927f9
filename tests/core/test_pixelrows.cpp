#include "core/PixelRows.h"

#include "core/OpaqueCopy.h"

#include "TargetSweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

using pixtarel::PixelRows;

TEST(PixelRows, RowsAreSeparateBlocksOfFourBytesPerPixel)
{
    PixelRows rows(3, 2);
    ASSERT_EQ(rows.width(), 3);
    ASSERT_EQ(rows.height(), 2);
    EXPECT_EQ(rows.rowBytes(), 12u);
    std::memset(rows[0], 0x11, rows.rowBytes());
    std::memset(rows[1], 0x22, rows.rowBytes());
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_EQ(rows[0][11], 0x11);
    EXPECT_EQ(rows[1][0], 0x22);
}

TEST(PixelRows, CloneCopiesEveryByteIncludingTheFourth)
{
    PixelRows rows(2, 2);
    for (int y = 0; y < 2; ++y)
        for (std::size_t i = 0; i < rows.rowBytes(); ++i)
            rows[y][i] = static_cast<std::uint8_t>(y * 16 + i);
    PixelRows copy = rows.clone();
    for (int y = 0; y < 2; ++y) {
        EXPECT_NE(copy[y], rows[y]);
        EXPECT_EQ(std::memcmp(copy[y], rows[y], rows.rowBytes()), 0);
    }
}

TEST(PixelRows, EmptyAndAbsentTables)
{
    PixelRows absent;
    EXPECT_FALSE(absent.present());
    EXPECT_TRUE(absent.empty());
    PixelRows none(0, 0);
    EXPECT_TRUE(none.present());
    EXPECT_TRUE(none.empty());
}

TEST(PixelRows, RefusesSizesBeyondTheLimit)
{
    EXPECT_THROW(PixelRows(-1, 1), std::length_error);
    EXPECT_THROW(PixelRows(1, -1), std::length_error);
    EXPECT_THROW(PixelRows(pixtarel::kMaxImageSide + 1, 1), std::length_error);
    EXPECT_THROW(PixelRows(1 << 15, 1 << 15), std::length_error);
}

TEST(CopyOpaque, MatchesThePlainDefinitionOnEveryTarget)
{
    std::mt19937 random(5);
    for (int pixels : {0, 1, 3, 7, 8, 9, 16, 17, 33, 100}) {
        SCOPED_TRACE(testing::Message() << pixels << " pixels");
        std::vector<std::uint8_t> from(4 * static_cast<std::size_t>(pixels));
        for (std::uint8_t &byte : from)
            byte = static_cast<std::uint8_t>(random());
        // One more pixel than copied: the copy must stop where it is told.
        std::vector<std::uint8_t> plain(from.size() + 4, 0x5A);
        pixtarel::copyOpaquePlain(from.data(), plain.data(), static_cast<std::size_t>(pixels));
        for (std::size_t i = 0; i < from.size(); ++i)
            ASSERT_EQ(plain[i], i % 4 == 3 ? 0xFF : from[i]) << i;
        forEachTarget([&] {
            std::vector<std::uint8_t> fast(plain.size(), 0x5A);
            pixtarel::copyOpaque(from.data(), fast.data(), static_cast<std::size_t>(pixels));
            ASSERT_EQ(fast, plain);
        });
    }
}
