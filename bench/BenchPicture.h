// What the benchmarks share: the picture (smooth gradients with noise, so
// that neither side profits from long runs of equal bytes), as our table and
// as OpenCV's 4-channel BGRX and 3-channel BGR matrices, and timing runs that
// start after one untimed run.
//
// Each file's header says how its outputs are had, the same for both sides:
// "both reuse" (written into outputs made before timing, which the untimed
// run has already written) or "both fresh" (allocated in every run; the
// untimed run leaves that memory in the heap, see BenchMain.cpp, so neither
// side pays for the system handing out pages it has never touched).
#pragma once

#include "core/PixelRows.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

namespace pixtarel::bench {

// Times run() after one untimed run, which writes the outputs kept between
// runs, or leaves the memory of fresh ones in the heap, for both sides alike.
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

// The bench picture changed at random places, as a filter's result (or a
// student's slip) would change it.
inline const PixelRows &changedPicture()
{
    static const PixelRows rows = [] {
        PixelRows changed = photoLikePicture().clone();
        std::mt19937 random(9);
        for (int y = 0; y < kSide; ++y)
            for (int i = 0; i < 4 * kSide; i += 1 + static_cast<int>(random() % 7))
                changed[y][i] = static_cast<std::uint8_t>(random());
        return changed;
    }();
    return rows;
}

// A picture's bytes copied into an OpenCV matrix of its size.
inline cv::Mat matOf(const PixelRows &rows)
{
    cv::Mat m(rows.height(), rows.width(), CV_8UC4);
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(m.ptr(y), rows[y], rows.rowBytes());
    return m;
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

// The same picture as cv::imread gives a 24-bit file: 3-channel BGR.
inline const cv::Mat &photoLikeMatBgr()
{
    static const cv::Mat mat = [] {
        cv::Mat m;
        cv::cvtColor(photoLikeMat(), m, cv::COLOR_BGRA2BGR);
        return m;
    }();
    return mat;
}

} // namespace pixtarel::bench
