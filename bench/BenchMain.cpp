// The main of every kernel benchmark: one allocator setting and one thread
// for both sides, set before anything is allocated, then the runs and
// their ratios.
#include "BenchRatios.h"

#include "core/Rows.h"

#include <opencv2/core.hpp>

#include <malloc.h>

#include <climits>

int main(int argc, char **argv)
{
    // A large result would otherwise be mapped afresh and handed back on
    // every run, and first touching its pages can cost several times the
    // operation; kept in the heap, it is reused by whichever side runs next.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    // Both sides run on one thread, but for the runs that say otherwise
    // (BenchThreads.h).
    cv::setNumThreads(1);
    pixtarel::setThreadLimit(1);
    return pixtarel::bench::runBenchmarks(argc, argv);
}
