// Point operations on the 4096 x 4096 bench picture, each beside its closest
// OpenCV counterpart on the same bytes (4-channel BGRX) and on the 3-channel
// BGR that cv::imread gives, single-threaded.
//
// Outputs: both reuse (written before timing), except histogram
// equalization, whose result is a new table in the program: there both fresh
// (OpenCV's channel planes are working space and are reused).
//
// Thresholding compares with cv::cvtColor to grey and cv::threshold: the same
// work as ours, a weighted sum of three channels and a comparison per pixel
// (OpenCV weighs the channels as luma, ours equally; the cost is the same).
#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"

#include "BenchPicture.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace {

using pixtarel::PixelRows;
using pixtarel::bench::kSide;
using pixtarel::bench::timeRuns;

const PixelRows &org() { return pixtarel::bench::photoLikePicture(); }
const cv::Mat &bgrx() { return pixtarel::bench::photoLikeMat(); }
const cv::Mat &bgr() { return pixtarel::bench::photoLikeMatBgr(); }

// In place on every side.
void BM_Complement_Ours(benchmark::State &state)
{
    PixelRows cur = org().clone();
    timeRuns(state, [&] {
        pixtarel::complement(cur);
        benchmark::ClobberMemory();
    });
}

void complementCv(benchmark::State &state, const cv::Mat &in)
{
    cv::Mat cur = in.clone();
    timeRuns(state, [&] {
        cv::bitwise_not(cur, cur);
        benchmark::ClobberMemory();
    });
}
void BM_Complement_CvBGRX(benchmark::State &state) { complementCv(state, bgrx()); }
void BM_Complement_CvBGR(benchmark::State &state) { complementCv(state, bgr()); }

void BM_Uniform_Ours(benchmark::State &state)
{
    PixelRows cur(kSide, kSide);
    timeRuns(state, [&] {
        pixtarel::uniformQuantize(org(), cur);
        benchmark::ClobberMemory();
    });
}

void uniformCv(benchmark::State &state, const cv::Mat &in)
{
    cv::Mat cur(in.size(), in.type());
    const cv::Scalar mask(0xF0, 0xF0, 0xF0, 0xFF);
    timeRuns(state, [&] {
        cv::bitwise_and(in, mask, cur);
        benchmark::ClobberMemory();
    });
}
void BM_Uniform_CvBGRX(benchmark::State &state) { uniformCv(state, bgrx()); }
void BM_Uniform_CvBGR(benchmark::State &state) { uniformCv(state, bgr()); }

// In place: after the first run the picture is black and white, which costs
// the same for a branch-free loop.
void BM_Threshold_Ours(benchmark::State &state)
{
    PixelRows cur = org().clone();
    timeRuns(state, [&] {
        pixtarel::threshold(cur, 100);
        benchmark::ClobberMemory();
    });
}

void thresholdCv(benchmark::State &state, const cv::Mat &in, int toGrey)
{
    cv::Mat grey(kSide, kSide, CV_8UC1), binary(kSide, kSide, CV_8UC1);
    timeRuns(state, [&] {
        cv::cvtColor(in, grey, toGrey);
        cv::threshold(grey, binary, 100, 255, cv::THRESH_BINARY);
        benchmark::ClobberMemory();
    });
}
void BM_Threshold_CvBGRX(benchmark::State &state) { thresholdCv(state, bgrx(), cv::COLOR_BGRA2GRAY); }
void BM_Threshold_CvBGR(benchmark::State &state) { thresholdCv(state, bgr(), cv::COLOR_BGR2GRAY); }

void BM_Equalize_Ours(benchmark::State &state)
{
    timeRuns(state, [&] {
        PixelRows out = pixtarel::equalizeHistogram(org());
        benchmark::DoNotOptimize(out[0]);
    });
}

void equalizeCv(benchmark::State &state, const cv::Mat &in)
{
    std::vector<cv::Mat> planes(static_cast<std::size_t>(in.channels()));
    for (cv::Mat &plane : planes)
        plane.create(kSide, kSide, CV_8UC1);
    timeRuns(state, [&] {
        cv::Mat out;
        cv::split(in, planes);
        for (int c = 0; c < 3; ++c)
            cv::equalizeHist(planes[static_cast<std::size_t>(c)], planes[static_cast<std::size_t>(c)]);
        cv::merge(planes, out);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Equalize_CvBGRX(benchmark::State &state) { equalizeCv(state, bgrx()); }
void BM_Equalize_CvBGR(benchmark::State &state) { equalizeCv(state, bgr()); }

void BM_Igs_Ours(benchmark::State &state)
{
    PixelRows cur(kSide, kSide);
    timeRuns(state, [&] {
        pixtarel::igsQuantize(org(), cur);
        benchmark::ClobberMemory();
    });
}

// IGS has no OpenCV counterpart; its bound is a plain copy of the picture.
void BM_Igs_CopyBound(benchmark::State &state)
{
    PixelRows cur(kSide, kSide);
    timeRuns(state, [&] {
        for (int y = 0; y < kSide; ++y)
            std::memcpy(cur[y], org()[y], org().rowBytes());
        benchmark::ClobberMemory();
    });
}

// No counterpart either: a million points on the picture, for information.
void BM_ImpulseNoise_Ours(benchmark::State &state)
{
    PixelRows cur = org().clone();
    std::uint32_t seed = 1;
    timeRuns(state, [&] {
        pixtarel::addImpulseNoise(cur, 1000000, seed++);
        benchmark::ClobberMemory();
    });
}

} // namespace

BENCHMARK(BM_Complement_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Complement_CvBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Complement_CvBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uniform_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uniform_CvBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uniform_CvBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_CvBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_CvBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalize_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalize_CvBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalize_CvBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Igs_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Igs_CopyBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImpulseNoise_Ours)->Unit(benchmark::kMillisecond);

PIXTAREL_RATIO(BM_Complement_Ours, BM_Complement_CvBGRX);
PIXTAREL_RATIO(BM_Complement_Ours, BM_Complement_CvBGR);
PIXTAREL_RATIO(BM_Uniform_Ours, BM_Uniform_CvBGRX);
PIXTAREL_RATIO(BM_Uniform_Ours, BM_Uniform_CvBGR);
PIXTAREL_RATIO(BM_Threshold_Ours, BM_Threshold_CvBGRX);
PIXTAREL_RATIO(BM_Threshold_Ours, BM_Threshold_CvBGR);
PIXTAREL_RATIO(BM_Equalize_Ours, BM_Equalize_CvBGRX);
PIXTAREL_RATIO(BM_Equalize_Ours, BM_Equalize_CvBGR);
PIXTAREL_RATIO(BM_Igs_Ours, BM_Igs_CopyBound);
