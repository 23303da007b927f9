// The picture the benchmarks share: smooth gradients with noise, so that
// neither side profits from long runs of equal bytes.
#pragma once

#include "core/PixelRows.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstring>
#include <random>

namespace pixtarel::bench {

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
