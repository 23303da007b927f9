// Threads in the benchmarks. Every program runs ours and OpenCV on one thread
// (BenchMain.cpp); the runs named ...Cores put both back on all cores, ours
// through its thread limit and OpenCV at its default threading, for as long
// as an AllCores lives.
#pragma once

#include "core/Rows.h"

#include <opencv2/core.hpp>

namespace pixtarel::bench {

class AllCores {
public:
    AllCores()
    {
        setThreadLimit(0);
        cv::setNumThreads(-1);
    }
    ~AllCores()
    {
        setThreadLimit(1);
        cv::setNumThreads(1);
    }
    AllCores(const AllCores &) = delete;
    AllCores &operator=(const AllCores &) = delete;
};

} // namespace pixtarel::bench
