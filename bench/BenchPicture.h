// What the benchmarks share: the picture (smooth gradients with noise, so
// that neither side profits from long runs of equal bytes), and timing runs
// that allocate their results afresh without paying for fresh pages.
#pragma once

#include "core/PixelRows.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

namespace pixtarel::bench {

// A large result would otherwise be mapped afresh and given back on every
// run, and first touching its pages can cost several times the operation.
inline const bool kHeapKeepsFreedMemory = [] {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    return true;
}();

// Times run(), which allocates its own results; one untimed run first leaves
// the memory they take in the heap, for both sides alike.
template <class Run>
void timeRuns(benchmark::State &state, const Run &run)
{
    run();
    for (auto _ : state)
        run();
}

inline constexpr int kSide = 4096;

inline const PixelRows &photoLikePicture()
{
    static const PixelRows rows = [] {
        PixelRows image(kSide, kSide);
        std::mt19937 random(42);
        std::uniform_int_distribution<int> noise(-24, 24);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int c = 0; c < 4; ++c) {
                    const int base = (x * (c + 1) / 32 + y * (3 - c) / 48) % 256;
                    image[y][x * 4 + c] = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
                }
        return image;
    }();
    return rows;
}

// The same bytes in one contiguous OpenCV matrix.
inline const cv::Mat &photoLikeMat()
{
    static const cv::Mat mat = [] {
        const PixelRows &picture = photoLikePicture();
        cv::Mat m(kSide, kSide, CV_8UC4);
        for (int y = 0; y < kSide; ++y)
            std::memcpy(m.ptr(y), picture[y], picture.rowBytes());
        return m;
    }();
    return mat;
}

} // namespace pixtarel::bench
