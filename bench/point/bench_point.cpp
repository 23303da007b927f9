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
//
// Beside them: ours counting a live Progress (...OursProgress, against Ours:
// what the counting costs), and ours and OpenCV on all cores (...Cores).
//
// The threshold prompt's live preview (ThresholdPreview), on all cores as the
// window runs it: a copy of the working image thresholded and its white
// pixels counted, beside cv::cvtColor, cv::threshold and cv::countNonZero;
// both reuse their outputs from value to value, as the preview does.
#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"

#include "BenchPicture.h"
#include "BenchRatios.h"
#include "BenchThreads.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace {

using pixtarel::PixelRows;
using pixtarel::Progress;
using pixtarel::bench::AllCores;
using pixtarel::bench::kSide;
using pixtarel::bench::timeRuns;

const PixelRows &org() { return pixtarel::bench::photoLikePicture(); }
const cv::Mat &bgrx() { return pixtarel::bench::photoLikeMat(); }
const cv::Mat &bgr() { return pixtarel::bench::photoLikeMatBgr(); }

// In place on every side.
void complementOurs(benchmark::State &state, Progress *progress)
{
    PixelRows cur = org().clone();
    timeRuns(state, [&] {
        pixtarel::complement(cur, progress);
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

void uniformOurs(benchmark::State &state, Progress *progress)
{
    PixelRows cur(kSide, kSide);
    timeRuns(state, [&] {
        pixtarel::uniformQuantize(org(), cur, progress);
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
void thresholdOurs(benchmark::State &state, Progress *progress)
{
    PixelRows cur = org().clone();
    timeRuns(state, [&] {
        pixtarel::threshold(cur, 100, progress);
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

void BM_ThresholdPreview_OursCores(benchmark::State &state)
{
    const AllCores cores;
    PixelRows into(kSide, kSide);
    std::int32_t t = 90;
    timeRuns(state, [&] {
        benchmark::DoNotOptimize(pixtarel::thresholdPreview(org(), t, into));
        t = t == 90 ? 110 : 90; // a value typed, then another
        benchmark::ClobberMemory();
    });
}

void BM_ThresholdPreview_CvBGRXCores(benchmark::State &state)
{
    const AllCores cores;
    cv::Mat grey(kSide, kSide, CV_8UC1), binary(kSide, kSide, CV_8UC1);
    double t = 90;
    timeRuns(state, [&] {
        cv::cvtColor(bgrx(), grey, cv::COLOR_BGRA2GRAY);
        cv::threshold(grey, binary, t, 255, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(cv::countNonZero(binary));
        t = t == 90 ? 110 : 90;
        benchmark::ClobberMemory();
    });
}
void BM_Threshold_CvBGR(benchmark::State &state) { thresholdCv(state, bgr(), cv::COLOR_BGR2GRAY); }

void equalizeOurs(benchmark::State &state, Progress *progress)
{
    timeRuns(state, [&] {
        PixelRows out = pixtarel::equalizeHistogram(org(), progress);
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

void igsOurs(benchmark::State &state, Progress *progress)
{
    PixelRows cur(kSide, kSide);
    timeRuns(state, [&] {
        pixtarel::igsQuantize(org(), cur, progress);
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
void noiseOurs(benchmark::State &state, Progress *progress)
{
    PixelRows cur = org().clone();
    std::uint32_t seed = 1;
    timeRuns(state, [&] {
        pixtarel::addImpulseNoise(cur, 1000000, seed++, progress);
        benchmark::ClobberMemory();
    });
}

// Each operation as it was, with a live Progress, and on all cores; OpenCV's
// peers on all cores too.
#define PIXTAREL_OURS(Op, ours)                                                                                        \
    void BM_##Op##_Ours(benchmark::State &state) { ours(state, nullptr); }                                           \
    void BM_##Op##_OursProgress(benchmark::State &state)                                                             \
    {                                                                                                                  \
        Progress progress;                                                                                             \
        ours(state, &progress);                                                                                        \
    }                                                                                                                  \
    void BM_##Op##_OursCores(benchmark::State &state)                                                                \
    {                                                                                                                  \
        const AllCores cores;                                                                                          \
        ours(state, nullptr);                                                                                          \
    }
PIXTAREL_OURS(Complement, complementOurs)
PIXTAREL_OURS(Uniform, uniformOurs)
PIXTAREL_OURS(Threshold, thresholdOurs)
PIXTAREL_OURS(Equalize, equalizeOurs)
PIXTAREL_OURS(Igs, igsOurs)

void BM_ImpulseNoise_Ours(benchmark::State &state) { noiseOurs(state, nullptr); }
void BM_ImpulseNoise_OursProgress(benchmark::State &state)
{
    Progress progress;
    noiseOurs(state, &progress);
}

void BM_Complement_CvBGRXCores(benchmark::State &state)
{
    const AllCores cores;
    complementCv(state, bgrx());
}
void BM_Uniform_CvBGRXCores(benchmark::State &state)
{
    const AllCores cores;
    uniformCv(state, bgrx());
}
void BM_Threshold_CvBGRXCores(benchmark::State &state)
{
    const AllCores cores;
    thresholdCv(state, bgrx(), cv::COLOR_BGRA2GRAY);
}
void BM_Equalize_CvBGRXCores(benchmark::State &state)
{
    const AllCores cores;
    equalizeCv(state, bgrx());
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

BENCHMARK(BM_Complement_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uniform_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalize_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Igs_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImpulseNoise_OursProgress)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Complement_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Complement_CvBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Uniform_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Uniform_CvBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Threshold_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Threshold_CvBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThresholdPreview_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThresholdPreview_CvBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Equalize_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Equalize_CvBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Igs_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();

PIXTAREL_RATIO(BM_Complement_Ours, BM_Complement_CvBGRX);
PIXTAREL_RATIO(BM_Complement_Ours, BM_Complement_CvBGR);
PIXTAREL_RATIO(BM_Uniform_Ours, BM_Uniform_CvBGRX);
PIXTAREL_RATIO(BM_Uniform_Ours, BM_Uniform_CvBGR);
PIXTAREL_RATIO(BM_Threshold_Ours, BM_Threshold_CvBGRX);
PIXTAREL_RATIO(BM_Threshold_Ours, BM_Threshold_CvBGR);
PIXTAREL_RATIO(BM_Equalize_Ours, BM_Equalize_CvBGRX);
PIXTAREL_RATIO(BM_Equalize_Ours, BM_Equalize_CvBGR);
PIXTAREL_RATIO(BM_Igs_Ours, BM_Igs_CopyBound);

PIXTAREL_RATIO(BM_Complement_OursProgress, BM_Complement_Ours);
PIXTAREL_RATIO(BM_Uniform_OursProgress, BM_Uniform_Ours);
PIXTAREL_RATIO(BM_Threshold_OursProgress, BM_Threshold_Ours);
PIXTAREL_RATIO(BM_Equalize_OursProgress, BM_Equalize_Ours);
PIXTAREL_RATIO(BM_Igs_OursProgress, BM_Igs_Ours);
PIXTAREL_RATIO(BM_ImpulseNoise_OursProgress, BM_ImpulseNoise_Ours);

PIXTAREL_RATIO(BM_Complement_OursCores, BM_Complement_Ours);
PIXTAREL_RATIO(BM_Complement_OursCores, BM_Complement_CvBGRXCores);
PIXTAREL_RATIO(BM_Uniform_OursCores, BM_Uniform_Ours);
PIXTAREL_RATIO(BM_Uniform_OursCores, BM_Uniform_CvBGRXCores);
PIXTAREL_RATIO(BM_Threshold_OursCores, BM_Threshold_Ours);
PIXTAREL_RATIO(BM_Threshold_OursCores, BM_Threshold_CvBGRXCores);
PIXTAREL_RATIO(BM_ThresholdPreview_OursCores, BM_ThresholdPreview_CvBGRXCores);
PIXTAREL_RATIO(BM_Equalize_OursCores, BM_Equalize_Ours);
PIXTAREL_RATIO(BM_Equalize_OursCores, BM_Equalize_CvBGRXCores);
PIXTAREL_RATIO(BM_Igs_OursCores, BM_Igs_Ours);
