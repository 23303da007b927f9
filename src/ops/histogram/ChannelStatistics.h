// Statistics of one channel from its histogram: least and greatest value,
// mean, standard deviation (of the population, as numpy's std) and median
// (the mean of the two middle values when the count is even, as numpy's
// median). Exact: the sums are whole numbers until the last division.
#pragma once

#include "ops/histogram/ChannelHistogram.h"

#include <cstdint>

namespace pixtarel {

struct ChannelStatistics {
    std::uint64_t count = 0; // pixels; the rest is 0 when there are none
    int min = 0;
    int max = 0;
    double mean = 0;
    double deviation = 0;
    double median = 0;
};

ChannelStatistics channelStatistics(const BinCounts &bins);

} // namespace pixtarel
