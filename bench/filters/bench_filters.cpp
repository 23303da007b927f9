// The 3x3 filters on a 4096 x 4096 picture of 4-byte pixels beside their
// nearest OpenCV counterparts on the same bytes, single-threaded. Both sides
// allocate their results, and any scratch tables, in every run, as the
// program's commands do; freed memory stays in the process, so neither side
// pays for the system handing out fresh pages.
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"

#include <benchmark/benchmark.h>
#include "BenchPicture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using pixtarel::PixelRows;

using pixtarel::bench::kSide;

using pixtarel::bench::timeRuns;

const PixelRows &picture()
{
    return pixtarel::bench::photoLikePicture();
}

const cv::Mat &pictureMat()
{
    return pixtarel::bench::photoLikeMat();
}

template <PixelRows (*Filter)(const PixelRows &)>
void ours(benchmark::State &state)
{
    const PixelRows &in = picture();
    timeRuns(state, [&] {
        const PixelRows out = Filter(in);
        benchmark::DoNotOptimize(out[kSide / 2][0]);
    });
}

void BM_Mean_Ours(benchmark::State &state) { ours<pixtarel::meanFilter>(state); }
void BM_Median_Ours(benchmark::State &state) { ours<pixtarel::medianFilter>(state); }
void BM_Midpoint_Ours(benchmark::State &state) { ours<pixtarel::midpointFilter>(state); }
void BM_Prewitt_Ours(benchmark::State &state) { ours<pixtarel::prewitt>(state); }

void BM_Mean_CvBlur(benchmark::State &state)
{
    cv::setNumThreads(1);
    const cv::Mat &in = pictureMat();
    timeRuns(state, [&] {
        cv::Mat out;
        cv::blur(in, out, cv::Size(3, 3));
        benchmark::DoNotOptimize(out.data);
    });
}

void BM_Mean_CvFilter2D(benchmark::State &state)
{
    cv::setNumThreads(1);
    const cv::Mat &in = pictureMat();
    const cv::Mat kernel(3, 3, CV_32F, cv::Scalar(0.11));
    timeRuns(state, [&] {
        cv::Mat out;
        cv::filter2D(in, out, -1, kernel);
        benchmark::DoNotOptimize(out.data);
    });
}

void BM_Median_CvMedianBlur(benchmark::State &state)
{
    cv::setNumThreads(1);
    const cv::Mat &in = pictureMat();
    timeRuns(state, [&] {
        cv::Mat out;
        cv::medianBlur(in, out, 3);
        benchmark::DoNotOptimize(out.data);
    });
}

void BM_Midpoint_CvErodeDilate(benchmark::State &state)
{
    cv::setNumThreads(1);
    const cv::Mat &in = pictureMat();
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    timeRuns(state, [&] {
        cv::Mat low, high, out;
        cv::erode(in, low, square);
        cv::dilate(in, high, square);
        cv::addWeighted(low, 0.5, high, 0.5, 0.0, out);
        benchmark::DoNotOptimize(out.data);
    });
}

void BM_Prewitt_CvFilter2DMagnitude(benchmark::State &state)
{
    cv::setNumThreads(1);
    const cv::Mat &in = pictureMat();
    const cv::Mat rowKernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, 0, 0, 0, 1, 1, 1);
    const cv::Mat columnKernel = (cv::Mat_<float>(3, 3) << -1, 0, 1, -1, 0, 1, -1, 0, 1);
    timeRuns(state, [&] {
        cv::Mat rows16, columns16, rowsF, columnsF, out;
        cv::Mat length(kSide, kSide, CV_32FC4);
        cv::filter2D(in, rows16, CV_16S, rowKernel);
        cv::filter2D(in, columns16, CV_16S, columnKernel);
        rows16.convertTo(rowsF, CV_32F);
        columns16.convertTo(columnsF, CV_32F);
        cv::magnitude(rowsF.reshape(1), columnsF.reshape(1), length.reshape(1));
        length.convertTo(out, CV_8U);
        benchmark::DoNotOptimize(out.data);
    });
}

} // namespace

BENCHMARK(BM_Mean_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean_CvBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean_CvFilter2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_CvMedianBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midpoint_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midpoint_CvErodeDilate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prewitt_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prewitt_CvFilter2DMagnitude)->Unit(benchmark::kMillisecond);
