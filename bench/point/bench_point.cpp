// Point operations on a 4096 x 4096 image of 4-byte pixels, each beside its
// closest OpenCV counterpart on the same bytes (a contiguous cv::Mat), both
// single-threaded and both writing into outputs allocated before timing,
// except for histogram equalization, whose result is a new table on both
// sides.
#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"
#include "core/PixelRows.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

using pixtarel::PixelRows;

constexpr int kSide = 4096;

// A photograph-like input: smooth gradients plus noise, so histograms are
// spread and no value dominates.
struct Inputs {
    PixelRows org = PixelRows(kSide, kSide);
    cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC4); // not braces: those pick the initializer-list constructor

    Inputs()
    {
        cv::setNumThreads(1);
        std::mt19937 engine(2024u);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const unsigned noise = engine();
                std::uint8_t *p = org[y] + 4 * x;
                p[0] = static_cast<std::uint8_t>((x / 16 + (noise & 31)) & 0xFF);
                p[1] = static_cast<std::uint8_t>((y / 16 + (noise >> 8 & 31)) & 0xFF);
                p[2] = static_cast<std::uint8_t>(((x + y) / 32 + (noise >> 16 & 31)) & 0xFF);
                p[3] = static_cast<std::uint8_t>(noise >> 24);
            }
            std::memcpy(mat.ptr(y), org[y], org.rowBytes());
        }
    }
};

const Inputs &inputs()
{
    static const Inputs instance;
    return instance;
}

void BM_Complement_Ours(benchmark::State &state)
{
    PixelRows cur = inputs().org.clone();
    for (auto _ : state) {
        pixtarel::complement(cur);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Complement_Ours)->Unit(benchmark::kMillisecond);

void BM_Complement_OpenCV(benchmark::State &state)
{
    cv::Mat cur = inputs().mat.clone();
    for (auto _ : state) {
        cv::bitwise_not(cur, cur);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Complement_OpenCV)->Unit(benchmark::kMillisecond);

void BM_Uniform_Ours(benchmark::State &state)
{
    PixelRows cur = inputs().org.clone();
    for (auto _ : state) {
        pixtarel::uniformQuantize(inputs().org, cur);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Uniform_Ours)->Unit(benchmark::kMillisecond);

void BM_Uniform_OpenCV(benchmark::State &state)
{
    cv::Mat cur = inputs().mat.clone();
    const cv::Scalar mask(0xF0, 0xF0, 0xF0, 0xFF);
    for (auto _ : state) {
        cv::bitwise_and(inputs().mat, mask, cur);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Uniform_OpenCV)->Unit(benchmark::kMillisecond);

// In place on both sides: after the first run the image is black and white,
// which costs the same for a branch-free loop.
void BM_Threshold_Ours(benchmark::State &state)
{
    PixelRows cur = inputs().org.clone();
    for (auto _ : state) {
        pixtarel::threshold(cur, 100);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Threshold_Ours)->Unit(benchmark::kMillisecond);

void BM_Threshold_OpenCV(benchmark::State &state)
{
    const cv::Matx14f mean(1.0f / 3, 1.0f / 3, 1.0f / 3, 0.0f);
    cv::Mat grey(kSide, kSide, CV_8UC1), binary(kSide, kSide, CV_8UC1);
    for (auto _ : state) {
        cv::transform(inputs().mat, grey, mean);
        cv::threshold(grey, binary, 100, 255, cv::THRESH_BINARY);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Threshold_OpenCV)->Unit(benchmark::kMillisecond);

// Our result is a new table on every run, as the window gets it, so
// OpenCV's is too (first touch of 64 MiB of new memory included on both
// sides); its channel planes are working space and are reused.
void BM_Equalize_Ours(benchmark::State &state)
{
    for (auto _ : state) {
        PixelRows out = pixtarel::equalizeHistogram(inputs().org);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_Equalize_Ours)->Unit(benchmark::kMillisecond);

void BM_Equalize_OpenCV(benchmark::State &state)
{
    std::vector<cv::Mat> planes(4);
    for (cv::Mat &plane : planes)
        plane.create(kSide, kSide, CV_8UC1);
    for (auto _ : state) {
        cv::Mat out;
        cv::split(inputs().mat, planes);
        for (int c = 0; c < 3; ++c)
            cv::equalizeHist(planes[c], planes[c]);
        cv::merge(planes, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_Equalize_OpenCV)->Unit(benchmark::kMillisecond);

void BM_Igs_Ours(benchmark::State &state)
{
    PixelRows cur = inputs().org.clone();
    for (auto _ : state) {
        pixtarel::igsQuantize(inputs().org, cur);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Igs_Ours)->Unit(benchmark::kMillisecond);

// IGS has no OpenCV counterpart; its bound is a plain copy of the image.
void BM_Igs_CopyBound(benchmark::State &state)
{
    PixelRows cur = inputs().org.clone();
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            std::memcpy(cur[y], inputs().org[y], inputs().org.rowBytes());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Igs_CopyBound)->Unit(benchmark::kMillisecond);

// No counterpart either: a million points on the image, for information.
void BM_ImpulseNoise_Ours(benchmark::State &state)
{
    PixelRows cur = inputs().org.clone();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        pixtarel::addImpulseNoise(cur, 1000000, seed++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImpulseNoise_Ours)->Unit(benchmark::kMillisecond);

} // namespace
