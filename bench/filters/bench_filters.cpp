// The 3x3 filters on the 4096 x 4096 bench picture beside their nearest
// OpenCV counterparts on the same bytes (4-channel BGRX) and on the 3-channel
// BGR that cv::imread gives, single-threaded.
//
// Outputs: both fresh. Both sides allocate their results, and any scratch
// tables, in every run, as the program's commands do.
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"

#include "BenchPicture.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using pixtarel::PixelRows;
using pixtarel::bench::kSide;
using pixtarel::bench::timeRuns;

const cv::Mat &bgrx() { return pixtarel::bench::photoLikeMat(); }
const cv::Mat &bgr() { return pixtarel::bench::photoLikeMatBgr(); }

template <PixelRows (*Filter)(const PixelRows &)>
void ours(benchmark::State &state)
{
    const PixelRows &in = pixtarel::bench::photoLikePicture();
    timeRuns(state, [&] {
        const PixelRows out = Filter(in);
        benchmark::DoNotOptimize(out[kSide / 2][0]);
    });
}

void BM_Mean_Ours(benchmark::State &state) { ours<pixtarel::meanFilter>(state); }
void BM_Median_Ours(benchmark::State &state) { ours<pixtarel::medianFilter>(state); }
void BM_Midpoint_Ours(benchmark::State &state) { ours<pixtarel::midpointFilter>(state); }
void BM_Prewitt_Ours(benchmark::State &state) { ours<pixtarel::prewitt>(state); }

void blur(benchmark::State &state, const cv::Mat &in)
{
    timeRuns(state, [&] {
        cv::Mat out;
        cv::blur(in, out, cv::Size(3, 3));
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Mean_CvBlurBGRX(benchmark::State &state) { blur(state, bgrx()); }
void BM_Mean_CvBlurBGR(benchmark::State &state) { blur(state, bgr()); }

// Our weights of 0.11 rather than a ninth, as a general 3x3 kernel.
void meanFilter2D(benchmark::State &state, const cv::Mat &in)
{
    const cv::Mat kernel(3, 3, CV_32F, cv::Scalar(0.11));
    timeRuns(state, [&] {
        cv::Mat out;
        cv::filter2D(in, out, -1, kernel);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Mean_CvFilter2DBGRX(benchmark::State &state) { meanFilter2D(state, bgrx()); }
void BM_Mean_CvFilter2DBGR(benchmark::State &state) { meanFilter2D(state, bgr()); }

void medianBlur(benchmark::State &state, const cv::Mat &in)
{
    timeRuns(state, [&] {
        cv::Mat out;
        cv::medianBlur(in, out, 3);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Median_CvMedianBlurBGRX(benchmark::State &state) { medianBlur(state, bgrx()); }
void BM_Median_CvMedianBlurBGR(benchmark::State &state) { medianBlur(state, bgr()); }

// (erode + dilate) / 2: the midpoint of each window.
void erodeDilate(benchmark::State &state, const cv::Mat &in)
{
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    timeRuns(state, [&] {
        cv::Mat low, high, out;
        cv::erode(in, low, square);
        cv::dilate(in, high, square);
        cv::addWeighted(low, 0.5, high, 0.5, 0.0, out);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Midpoint_CvErodeDilateBGRX(benchmark::State &state) { erodeDilate(state, bgrx()); }
void BM_Midpoint_CvErodeDilateBGR(benchmark::State &state) { erodeDilate(state, bgr()); }

// The two Prewitt kernels through filter2D and the length of the gradient,
// in single precision as ours.
void prewittFilter2D(benchmark::State &state, const cv::Mat &in)
{
    const cv::Mat rowKernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, 0, 0, 0, 1, 1, 1);
    const cv::Mat columnKernel = (cv::Mat_<float>(3, 3) << -1, 0, 1, -1, 0, 1, -1, 0, 1);
    timeRuns(state, [&] {
        cv::Mat rows16, columns16, rowsF, columnsF, out;
        cv::Mat length(in.size(), CV_32FC(in.channels()));
        cv::filter2D(in, rows16, CV_16S, rowKernel);
        cv::filter2D(in, columns16, CV_16S, columnKernel);
        rows16.convertTo(rowsF, CV_32F);
        columns16.convertTo(columnsF, CV_32F);
        cv::magnitude(rowsF.reshape(1), columnsF.reshape(1), length.reshape(1));
        length.convertTo(out, CV_8U);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Prewitt_CvFilter2DBGRX(benchmark::State &state) { prewittFilter2D(state, bgrx()); }
void BM_Prewitt_CvFilter2DBGR(benchmark::State &state) { prewittFilter2D(state, bgr()); }

} // namespace

BENCHMARK(BM_Mean_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean_CvBlurBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean_CvBlurBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean_CvFilter2DBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean_CvFilter2DBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_CvMedianBlurBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_CvMedianBlurBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midpoint_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midpoint_CvErodeDilateBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midpoint_CvErodeDilateBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prewitt_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prewitt_CvFilter2DBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prewitt_CvFilter2DBGR)->Unit(benchmark::kMillisecond);

PIXTAREL_RATIO(BM_Mean_Ours, BM_Mean_CvBlurBGRX);
PIXTAREL_RATIO(BM_Mean_Ours, BM_Mean_CvBlurBGR);
PIXTAREL_RATIO(BM_Mean_Ours, BM_Mean_CvFilter2DBGRX);
PIXTAREL_RATIO(BM_Mean_Ours, BM_Mean_CvFilter2DBGR);
PIXTAREL_RATIO(BM_Median_Ours, BM_Median_CvMedianBlurBGRX);
PIXTAREL_RATIO(BM_Median_Ours, BM_Median_CvMedianBlurBGR);
PIXTAREL_RATIO(BM_Midpoint_Ours, BM_Midpoint_CvErodeDilateBGRX);
PIXTAREL_RATIO(BM_Midpoint_Ours, BM_Midpoint_CvErodeDilateBGR);
PIXTAREL_RATIO(BM_Prewitt_Ours, BM_Prewitt_CvFilter2DBGRX);
PIXTAREL_RATIO(BM_Prewitt_Ours, BM_Prewitt_CvFilter2DBGR);
