#include "ops/histogram/ChannelStatistics.h"

#include <cmath>

namespace pixtarel {

namespace {

// The value at `rank` (from 0) in sorted order.
int valueAtRank(const BinCounts &bins, std::uint64_t rank)
{
    std::uint64_t below = 0;
    for (int v = 0; v < 256; ++v) {
        below += bins[static_cast<std::size_t>(v)];
        if (rank < below)
            return v;
    }
    return 255;
}

} // namespace

ChannelStatistics channelStatistics(const BinCounts &bins)
{
    ChannelStatistics s;
    // 2^64 / 255^2 pixels before the sum of squares could wrap: far beyond any picture.
    std::uint64_t sum = 0, squares = 0;
    for (int v = 0; v < 256; ++v) {
        const std::uint64_t n = bins[static_cast<std::size_t>(v)];
        s.count += n;
        sum += n * static_cast<std::uint64_t>(v);
        squares += n * static_cast<std::uint64_t>(v * v);
    }
    if (s.count == 0)
        return s;
    s.min = valueAtRank(bins, 0);
    s.max = valueAtRank(bins, s.count - 1);
    const double n = static_cast<double>(s.count);
    s.mean = static_cast<double>(sum) / n;
    // n * squares - sum^2 in 128 bits, exact, so that no cancellation creeps in.
    const unsigned __int128 spread = static_cast<unsigned __int128>(s.count) * squares
        - static_cast<unsigned __int128>(sum) * sum;
    s.deviation = std::sqrt(static_cast<double>(spread)) / n;
    s.median = (valueAtRank(bins, (s.count - 1) / 2) + valueAtRank(bins, s.count / 2)) / 2.0;
    return s;
}

} // namespace pixtarel
