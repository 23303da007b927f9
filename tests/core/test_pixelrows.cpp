#include "core/PixelRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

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
