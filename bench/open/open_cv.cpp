// Reads one picture file COUNT times in this process with cv::imread and
// prints each read's time in milliseconds, one line per read. With "bgrx",
// each read is also widened to 4-byte pixels, the form ours holds.
//
//     open_cv FILE COUNT [bgrx]
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4 || std::atoi(argv[2]) < 1 || (argc == 4 && std::strcmp(argv[3], "bgrx") != 0)) {
        std::fprintf(stderr, "usage: open_cv FILE COUNT [bgrx]\n");
        return 2;
    }
    // OpenCV's pictures come from the heap: kept there when freed, repeated
    // loads reuse the pages of earlier ones, as our tables reuse their blocks.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    cv::setNumThreads(1);
    const int count = std::atoi(argv[2]);
    const bool widen = argc == 4;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
        if (widen && !picture.empty())
            cv::cvtColor(picture, picture, cv::COLOR_BGR2BGRA);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (picture.empty()) {
            std::fprintf(stderr, "open_cv: cannot read %s\n", argv[1]);
            return 1;
        }
        std::printf("%.3f\n", took.count());
    }
    return 0;
}
