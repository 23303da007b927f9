// Channel statistics from a histogram against plain loops over the values, as
// numpy computes them: min, max, mean, std (population), median.
#include "ops/histogram/ChannelStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using pixtarel::BinCounts;
using pixtarel::ChannelStatistics;
using pixtarel::channelStatistics;

namespace {

// Each value indexes its bin unchecked, so callers pass only 0 to 255; {0, 0, 5, 200} gives
// bins[0] = 2, bins[5] = 1 and bins[200] = 1.
BinCounts histogramOf(const std::vector<int> &values)
{
    BinCounts bins{};
    for (int v : values)
        ++bins[static_cast<std::size_t>(v)];
    return bins;
}

// The same numbers the long way: sorted values, two-pass deviation.
ChannelStatistics plain(std::vector<int> values)
{
    ChannelStatistics s;
    s.count = values.size();
    std::sort(values.begin(), values.end());
    // The list must not be empty: front() and back() need an element, and the divisions below a
    // count above zero.
    s.min = values.front();
    s.max = values.back();
    double sum = 0;
    for (int v : values)
        sum += v;
    s.mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (int v : values)
        squares += (v - s.mean) * (v - s.mean);
    s.deviation = std::sqrt(squares / static_cast<double>(values.size()));
    const std::size_t n = values.size();
    // Sorted 0, 0, 5, 200 has the middle pair values[1] and values[2], so (0 + 5) / 2.0 gives 2.5;
    // sorted 0, 3, 3, 128, 255 takes values[2], which is 3.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return s;
}

} // namespace

TEST(ChannelStatistics, AgreeWithPlainLoops)
{
    std::mt19937 random(5);
    struct Case {
        const char *why;
        std::vector<int> values;
    };
    std::vector<int> skewed(10001);
    // About one value in seven gets a second draw over the full range; the fixed seed keeps the
    // numbers the same from run to run.
    for (int &v : skewed)
        v = random() % 7 == 0 ? static_cast<int>(random() % 256) : 0; // a photo's black, and a little of all
    std::vector<int> uniform(4096);
    for (int &v : uniform)
        v = static_cast<int>(random() % 256);
    const Case cases[] = {
        {"one value", {77}},
        {"two values: the median between them", {10, 13}},
        {"even count, middle values in different bins", {0, 0, 5, 200}},
        {"odd count", {255, 0, 128, 3, 3}},
        {"both ends of the range", {0, 255, 0, 255}},
        {"all one value: no spread", std::vector<int>(1000, 42)},
        {"mostly zero", skewed},
        {"uniform", uniform},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const ChannelStatistics got = channelStatistics(histogramOf(c.values));
        const ChannelStatistics want = plain(c.values);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.min, want.min);
        EXPECT_EQ(got.max, want.max);
        EXPECT_NEAR(got.mean, want.mean, 1e-9);
        EXPECT_NEAR(got.deviation, want.deviation, 1e-9);
        EXPECT_DOUBLE_EQ(got.median, want.median);
    }
}

// A large count: squares past 32 bits, a spread that single sums would lose.
TEST(ChannelStatistics, LargeCountsStayExact)
{
    BinCounts bins{};
    bins[254] = 3'000'000'000ull;
    bins[255] = 1'000'000'000ull;
    const ChannelStatistics s = channelStatistics(bins);
    EXPECT_EQ(s.count, 4'000'000'000ull);
    // (3 x 254 + 255) / 4 is 254.25, and a quarter of the values one step above the rest gives the
    // variance 0.25 x 0.75 = 0.1875. Both middle positions, near 2,000,000,000, fall within the
    // first 3,000,000,000 values, so the median is 254.
    EXPECT_DOUBLE_EQ(s.mean, 254.25);
    EXPECT_NEAR(s.deviation, std::sqrt(0.1875), 1e-12);
    EXPECT_DOUBLE_EQ(s.median, 254.0);
}

// plain() cannot supply the expected numbers here, as it needs at least one value.
TEST(ChannelStatistics, NoPixelsNoNumbers)
{
    const ChannelStatistics s = channelStatistics(BinCounts{});
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(s.mean, 0.0);
}
