/*
 * Checks histogram equalization, which maps a channel value to the share of pixels at or below it,
 * times 255 and truncated. Small images with hand-worked results go through both the fast and the
 * plain version, and random images compare the two with each other. The remaining tests call the
 * counting and table-building steps directly with counts too large to build as test images. They
 * pin the single-precision arithmetic, whose results differ from exact arithmetic in known cases.
 */
#include "ops/point/HistogramEqualization.h"

#include "PointImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace pixtarel;
using pointtest::Bgra;

namespace {

using Values = std::vector<std::uint8_t>;

// One row whose channel `channel` holds values; the other channels hold a
// single value and so must come out white.
PixelRows rowInChannel(const Values &values, int channel, int height = 1)
{
    // Values fill the image row by row, so their number has to be a multiple of height.
    const int width = static_cast<int>(values.size()) / height;
    std::vector<Bgra> pixels(values.size(), Bgra{9, 9, 9, 0x77});
    for (std::size_t i = 0; i < values.size(); ++i)
        (&pixels[i].blue)[channel] = values[i];
    return pointtest::imageOf(width, height, pixels);
}

// Reads one channel back in the same row-by-row order in which rowInChannel laid it out, so input
// and output lists match by index.
Values channelOf(const PixelRows &image, int channel)
{
    Values values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values.push_back(image[y][4 * x + channel]);
    return values;
}

// Both ways to equalize: the fast one the window uses, and the plain
// definition it is held against.
using Equalizer = PixelRows (*)(const PixelRows &);
const std::pair<const char *, Equalizer> kWays[] = {
    {"fast", [](const PixelRows &image) { return equalizeHistogram(image); }}, {"plain", equalizeHistogramPlain}};

struct Case {
    const char *why;
    Values in, out;
};

const Case kCases[] = {
    {"two extremes: 0.5 * 255 truncates", {0, 255}, {127, 255}},
    {"a repeated value shares its cumulative count", {10, 10, 20, 30}, {127, 127, 191, 255}},
    {"eight distinct values", {0, 1, 2, 3, 4, 5, 6, 7}, {31, 63, 95, 127, 159, 191, 223, 255}},
    {"the smallest value maps to its share, not to 0", {0, 0, 0, 255}, {191, 191, 191, 255}},
    {"a single value becomes white", {77, 77, 77}, {255, 255, 255}},
};

} // namespace

TEST(EqualizeHistogram, ValuesInEachChannel)
{
    for (auto [way, equalize] : kWays)
        for (const Case &c : kCases)
            for (int channel : {kBlue, kGreen, kRed}) {
                SCOPED_TRACE(testing::Message() << way << ": " << c.why << ", channel " << channel);
                const PixelRows out = equalize(rowInChannel(c.in, channel));
                EXPECT_EQ(channelOf(out, channel), c.out);
                for (int other : {kBlue, kGreen, kRed}) {
                    if (other != channel) {
                        // The other channels hold 9 throughout, so the cumulative share at 9 is
                        // already 1 and the result is 255.
                        EXPECT_EQ(channelOf(out, other), Values(c.in.size(), 255));
                    }
                }
                EXPECT_EQ(channelOf(out, kFourth), Values(c.in.size(), 0x77));
            }
}

TEST(EqualizeHistogram, ChannelsDoNotInfluenceOneAnother)
{
    // Red and green each hold one value; blue is spread over 0 and 255.
    const PixelRows image = pointtest::imageOf(2, 1, {{0, 0, 0, 1}, {255, 0, 0, 2}});
    // Counting the three channels together would find 0 in five of six bytes and map it to 212.
    // The expected 127 for blue needs a histogram per channel.
    for (auto [way, equalize] : kWays) {
        SCOPED_TRACE(way);
        const PixelRows out = equalize(image);
        EXPECT_EQ(pointtest::pixelAt(out, 0, 0), (Bgra{127, 255, 255, 1}));
        EXPECT_EQ(pointtest::pixelAt(out, 1, 0), (Bgra{255, 255, 255, 2}));
    }
}

TEST(EqualizeHistogram, QuotientIsRoundedToSinglePrecision)
{
    // 132333 of 132854 pixels hold 0: 255 * 132333 / 132854 is just under
    // 254, but the quotient rounded to single precision lies just above
    // 254 / 255, so 0 maps to 254, not 253.
    constexpr int kWidth = 362, kHeight = 367;
    Values values(kWidth * kHeight, 200);
    // The zeros come first and 521 pixels of 200 follow, so the first pixel of the image shows the
    // mapping of 0 and the last one that of 200.
    std::fill(values.begin(), values.begin() + 132333, 0);
    const PixelRows image = rowInChannel(values, kRed, kHeight);
    for (auto [way, equalize] : kWays) {
        SCOPED_TRACE(way);
        const PixelRows out = equalize(image);
        EXPECT_EQ(out[0][kRed], 254);
        EXPECT_EQ(out[kHeight - 1][4 * (kWidth - 1) + kRed], 255);
    }
}

TEST(EqualizeHistogram, MatchesThePlainDefinitionOnRandomImages)
{
    for (int width : pointtest::kAwkwardWidths)
        for (int height : {1, 5}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            const PixelRows image = pointtest::randomImage(width, height, 13u * width + height);
            const auto before = pointtest::bytesOf(image);
            const PixelRows out = equalizeHistogram(image);
            EXPECT_EQ(pointtest::bytesOf(out), pointtest::bytesOf(equalizeHistogramPlain(image)));
            // The result is a separate image; the input must keep its bytes.
            EXPECT_EQ(pointtest::bytesOf(image), before);
        }
}

TEST(EqualizeHistogram, EmptyImageGivesAnEmptyTable)
{
    for (auto [way, equalize] : kWays) {
        SCOPED_TRACE(way);
        // equalizationMap throws on an empty histogram, so equalizing an image without pixels must
        // not let that exception out. The result still keeps the width and height it was given.
        for (auto [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}}) {
            const PixelRows out = equalize(PixelRows(w, h));
            EXPECT_EQ(out.width(), w);
            EXPECT_EQ(out.height(), h);
        }
        const PixelRows fromAbsent = equalize(PixelRows());
        EXPECT_TRUE(fromAbsent.empty());
    }
}

TEST(SinglePrecisionCount, StopsAtTwoToThe24LikeAFloatCounter)
{
    // The checkpoints must ascend, because n and counter carry on from one to the next.
    const std::uint32_t checkpoints[] = {0, 1, 2, 1000, (1u << 24) - 1, 1u << 24, (1u << 24) + 1, (1u << 24) + 3};
    float counter = 0.0f;
    std::uint32_t n = 0;
    for (std::uint32_t checkpoint : checkpoints) {
        // At 16777216 adding 1 gives a tie that rounds back to 16777216, so the float stops there
        // while n goes on.
        for (; n < checkpoint; ++n)
            counter += 1.0f;
        EXPECT_EQ(singlePrecisionCount(checkpoint), counter) << checkpoint;
    }
    EXPECT_EQ(singlePrecisionCount(0xFFFFFFFFu), 16777216.0f);
}

TEST(EqualizationMap, CountsBeyondTwoToThe24)
{
    ChannelCounts counts{};
    // 2^24 + 2^23 zeros count as 2^24, as many as the 2^24 pixels of 255:
    // exact counting would give 0.6 * 255 = 153.
    counts[0] = (1u << 24) + (1u << 23);
    counts[255] = 1u << 24;
    // Half of the counted total lies at 0, giving 127.5 and so 127. The values from 1 to 254 have
    // no pixels and share that result.
    ChannelMap map = equalizationMap(counts);
    EXPECT_EQ(map[0], 127);
    EXPECT_EQ(map[254], 127);
    EXPECT_EQ(map[255], 255);

    // Past 2^24 each cumulative sum plus 1 rounds back to 2^24, so the total
    // stays 2^24 and every value maps to 255 (exact sums would give 254 for 0).
    counts.fill(1);
    // This has to follow the fill, which would otherwise put 1 back into the first count.
    counts[0] = 1u << 24;
    map = equalizationMap(counts);
    EXPECT_EQ(map[0], 255);
    EXPECT_EQ(map[128], 255);
}

TEST(EqualizationMap, RefusesAnEmptyHistogram)
{
    // With no pixels the total is 0, and there is no share to compute.
    EXPECT_THROW(equalizationMap(ChannelCounts{}), std::invalid_argument);
}
