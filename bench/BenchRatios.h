// Ratios ours / OpenCV of real and of CPU time, printed after the runs of one
// benchmark program from the times measured in that same run (the median of
// the repetitions when there are several), so that both sides saw the same
// machine load.
#pragma once

namespace pixtarel::bench {

// Declares that the benchmark family `ours` is to be compared with `peer`;
// instances with arguments are paired by equal arguments. Returns true, so
// that it can initialise a namespace-scope constant.
bool compare(const char *ours, const char *peer);

// Runs the benchmarks the command line selects, prints their times as usual,
// then the ratio of every declared pair that ran.
int runBenchmarks(int argc, char **argv);

} // namespace pixtarel::bench

#define PIXTAREL_RATIO_NAME2(line) pixtarelRatio##line
#define PIXTAREL_RATIO_NAME(line) PIXTAREL_RATIO_NAME2(line)
// PIXTAREL_RATIO(BM_Mean_Ours, BM_Mean_CvBlur): report time(ours) / time(peer).
#define PIXTAREL_RATIO(ours, peer) \
    [[maybe_unused]] static const bool PIXTAREL_RATIO_NAME(__LINE__) = ::pixtarel::bench::compare(#ours, #peer)
