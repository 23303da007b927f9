#include "ops/histogram/ChannelHistogram.h"

#include "point/PointImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

using namespace pixtarel;
using pointtest::Bgra;

namespace {

std::uint64_t total(const BinCounts &counts) { return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}); }

} // namespace

TEST(ChannelHistograms, CountsEachColourByteAndIgnoresTheFourth)
{
    // Five pixels so that the last one falls outside the groups of four.
    const PixelRows picture = pointtest::imageOf(
        5, 1, {{0, 10, 255, 0x00}, {0, 10, 7, 0xFF}, {255, 10, 7, 0x07}, {1, 2, 3, 0x0A}, {0, 0, 0, 0x00}});
    ChannelHistograms expected;
    expected.blue[0] = 3, expected.blue[1] = 1, expected.blue[255] = 1;
    expected.green[10] = 3, expected.green[2] = 1, expected.green[0] = 1;
    expected.red[255] = 1, expected.red[7] = 2, expected.red[3] = 1, expected.red[0] = 1;
    EXPECT_EQ(channelHistograms(picture), expected);
    EXPECT_EQ(channelHistogramsPlain(picture), expected);
    EXPECT_DOUBLE_EQ(expected.mean(0), 5.0 / 3.0);
    EXPECT_DOUBLE_EQ(expected.mean(10), 1.0);
}

// Every way of counting against the definition, on widths around the groups
// the counter takes pixels in, and on several rows so that the rows' counts
// pile up in the same small tables.
TEST(ChannelHistograms, EveryWayMatchesThePlainDefinition)
{
    for (int width : pointtest::kAwkwardWidths) {
        for (int height : {1, 3}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            const PixelRows picture = pointtest::randomImage(width, height, 7u * width + height);
            const ChannelHistograms plain = channelHistogramsPlain(picture);
            EXPECT_EQ(channelHistograms(picture), plain);

            ChannelCounter rowByRow;
            for (int y = 0; y < height; ++y)
                rowByRow.addRow(picture[y], width);
            EXPECT_EQ(rowByRow.totals(), plain);

            const auto pixels = static_cast<std::uint64_t>(width) * height;
            EXPECT_EQ(total(plain.blue), pixels);
            EXPECT_EQ(total(plain.green), pixels);
            EXPECT_EQ(total(plain.red), pixels);
        }
    }
}

// Long runs of one value land on the same counters over and over.
TEST(ChannelHistograms, RunsOfOneValueOverManyRows)
{
    const PixelRows picture = pointtest::imageOf(4, 2, std::vector<Bgra>(8, Bgra{9, 9, 200, 1}));
    ChannelCounter counter;
    for (int round = 0; round < 1000; ++round)
        for (int y = 0; y < picture.height(); ++y)
            counter.addRow(picture[y], picture.width());
    const ChannelHistograms counts = counter.totals();
    EXPECT_EQ(counts.blue[9], 8000u);
    EXPECT_EQ(counts.green[9], 8000u);
    EXPECT_EQ(counts.red[200], 8000u);
    EXPECT_EQ(total(counts.red), 8000u);
    // Asking again adds nothing twice; counting on adds to what was there.
    EXPECT_EQ(counter.totals(), counts);
    counter.addRow(picture[0], 1);
    EXPECT_EQ(counter.totals().red[200], 8001u);
}

// The counter's small tables hold 65,535 counts: one bin filled past that
// in each table, by one row wider than that and by many rows that add up
// past it, keeps every count.
TEST(ChannelHistograms, OneBinPastTheSmallCountersLimit)
{
    for (const int width : {65535, 65536}) { // the widest rows a picture has
        SCOPED_TRACE(width);
        const PixelRows row = pointtest::imageOf(width, 1, std::vector<Bgra>(static_cast<std::size_t>(width), Bgra{7, 7, 7, 0}));
        EXPECT_EQ(channelHistograms(row).green[7], static_cast<std::uint64_t>(width));
    }
    const std::vector<std::uint8_t> wide(4 * 140001, 3); // rows the counter is handed from elsewhere
    ChannelCounter once;
    once.addRow(wide.data(), 140001);
    EXPECT_EQ(once.totals().red[3], 140001u);
    const PixelRows rows = pointtest::imageOf(1000, 3, std::vector<Bgra>(3000, Bgra{0, 255, 9, 0}));
    ChannelCounter counter;
    for (int round = 0; round < 50; ++round) // past the limit in each of the counter's tables
        for (int y = 0; y < rows.height(); ++y)
            counter.addRow(rows[y], rows.width());
    const ChannelHistograms counts = counter.totals();
    EXPECT_EQ(counts.blue[0], 150000u);
    EXPECT_EQ(counts.green[255], 150000u);
    EXPECT_EQ(counts.red[9], 150000u);
}

TEST(ChannelHistograms, PicturesWithoutPixelsCountNothing)
{
    const ChannelHistograms none;
    EXPECT_EQ(channelHistograms(PixelRows()), none);
    EXPECT_EQ(channelHistograms(PixelRows(0, 0)), none);
    EXPECT_EQ(channelHistograms(PixelRows(5, 0)), none);
    EXPECT_EQ(channelHistograms(PixelRows(0, 5)), none);
    ChannelCounter counter;
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    counter.addRow(pixel, 0);
    counter.addRow(pixel, -3);
    EXPECT_EQ(counter.totals(), none);
}
