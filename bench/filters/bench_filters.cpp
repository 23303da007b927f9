// The 3x3 filters on the 4096 x 4096 bench picture beside their nearest
// OpenCV counterparts on the same bytes (4-channel BGRX) and on the 3-channel
// BGR that cv::imread gives, single-threaded.
//
// Outputs: both fresh. Both sides allocate their results, and any scratch
// tables, in every run, as the program's commands do.
//
// Beside them: ours counting a live Progress (...OursProgress, against Ours:
// what the counting costs), and ours and OpenCV on all cores (...Cores).
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"

#include "BenchPicture.h"
#include "BenchRatios.h"
#include "CvPrewitt.h"
#include "BenchThreads.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using pixtarel::PixelRows;
using pixtarel::Progress;
using pixtarel::bench::AllCores;
using pixtarel::bench::kSide;
using pixtarel::bench::timeRuns;

// The picture is fetched while the helper's arguments are evaluated, before timeRuns starts, so
// making it on first use stays out of the measured body.
const cv::Mat &bgrx() { return pixtarel::bench::photoLikeMat(); }
const cv::Mat &bgr() { return pixtarel::bench::photoLikeMatBgr(); }

// The filter is a template argument and has to match this signature exactly; one with other
// parameters needs a wrapper first. A null progress, the default, is passed straight on to the
// filter.
template <PixelRows (*Filter)(const PixelRows &, Progress *)>
void ours(benchmark::State &state, Progress *progress = nullptr)
{
    const PixelRows &in = pixtarel::bench::photoLikePicture();
    timeRuns(state, [&] {
        // Declared inside the lambda, so each run pays for allocating the result and for releasing
        // it. Moving it outside would change what is compared, since the OpenCV bodies make their
        // results afresh too.
        const PixelRows out = Filter(in, progress);
        // Reading one pixel from the middle row, 2048 for a side of 4096, gives the result a use,
        // so the compiler cannot drop the filter call as dead code.
        benchmark::DoNotOptimize(out[kSide / 2][0]);
    });
}

// BENCHMARK wants a function that takes only the state, while ours has a second parameter, so each
// filter gets a thin named wrapper. The same names serve the ratios at the end.
void BM_Mean_Ours(benchmark::State &state) { ours<pixtarel::meanFilter>(state); }
void BM_Median_Ours(benchmark::State &state) { ours<pixtarel::medianFilter>(state); }
void BM_Midpoint_Ours(benchmark::State &state) { ours<pixtarel::midpointFilter>(state); }
void BM_Prewitt_Ours(benchmark::State &state) { ours<pixtarel::prewitt>(state); }

template <PixelRows (*Filter)(const PixelRows &, Progress *)>
void oursProgress(benchmark::State &state)
{
    // One counter serves all runs of a call: building it is not timed, and nothing here resets it
    // between runs.
    Progress progress;
    ours<Filter>(state, &progress);
}
void BM_Mean_OursProgress(benchmark::State &state) { oursProgress<pixtarel::meanFilter>(state); }
void BM_Median_OursProgress(benchmark::State &state) { oursProgress<pixtarel::medianFilter>(state); }
void BM_Midpoint_OursProgress(benchmark::State &state) { oursProgress<pixtarel::midpointFilter>(state); }
void BM_Prewitt_OursProgress(benchmark::State &state) { oursProgress<pixtarel::prewitt>(state); }

template <PixelRows (*Filter)(const PixelRows &, Progress *)>
void oursCores(benchmark::State &state)
{
    // The guard must have a name: an unnamed temporary would be destroyed at the end of this
    // statement, before ours starts timing. As a local it lives until ours has returned.
    const AllCores cores;
    ours<Filter>(state);
}
void BM_Mean_OursCores(benchmark::State &state) { oursCores<pixtarel::meanFilter>(state); }
void BM_Median_OursCores(benchmark::State &state) { oursCores<pixtarel::medianFilter>(state); }
void BM_Midpoint_OursCores(benchmark::State &state) { oursCores<pixtarel::midpointFilter>(state); }
void BM_Prewitt_OursCores(benchmark::State &state) { oursCores<pixtarel::prewitt>(state); }

void blur(benchmark::State &state, const cv::Mat &in)
{
    timeRuns(state, [&] {
        // An empty matrix makes cv::blur allocate its output in every run, matching the fresh
        // PixelRows on our side.
        cv::Mat out;
        // The box is normalised, so nine samples of 100 sum to 900 and give 100 back; the 0.11
        // kernel of meanFilter2D gives 99 for the same window.
        cv::blur(in, out, cv::Size(3, 3));
        benchmark::DoNotOptimize(out.data);
    });
}
// With BGRX the fourth byte is filtered like the others, so this input has four bytes per pixel to
// work through where BGR has three.
void BM_Mean_CvBlurBGRX(benchmark::State &state) { blur(state, bgrx()); }
void BM_Mean_CvBlurBGR(benchmark::State &state) { blur(state, bgr()); }

// Our weights of 0.11 rather than a ninth, as a general 3x3 kernel.
void meanFilter2D(benchmark::State &state, const cv::Mat &in)
{
    // The scalar fills all nine cells, for a total weight of 0.99. The kernel is built once,
    // before timing, and only read by the runs.
    const cv::Mat kernel(3, 3, CV_32F, cv::Scalar(0.11));
    timeRuns(state, [&] {
        cv::Mat out;
        // A depth of -1 keeps the depth of the input, so byte samples are weighted in floating
        // point and then rounded and saturated back to bytes.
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
        // The 3 is the side of the window, which has to be odd and greater than 1. Each channel
        // gets its own median, so an output pixel can mix values from different neighbours.
        cv::medianBlur(in, out, 3);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Median_CvMedianBlurBGRX(benchmark::State &state) { medianBlur(state, bgrx()); }
void BM_Median_CvMedianBlurBGR(benchmark::State &state) { medianBlur(state, bgr()); }

// (erode + dilate) / 2: the midpoint of each window.
void erodeDilate(benchmark::State &state, const cv::Mat &in)
{
    // A rectangle of ones makes erode the minimum and dilate the maximum over all nine samples. It
    // does not depend on the picture, so it is made outside the timing.
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    timeRuns(state, [&] {
        // The two intermediate pictures are scratch that this route needs, so their allocation is
        // counted in each run along with the output's.
        cv::Mat low, high, out;
        cv::erode(in, low, square);
        cv::dilate(in, high, square);
        // The weights are applied before the result is narrowed to a byte, so the sum cannot
        // overflow: a minimum of 200 and a maximum of 250 give 100 + 125 = 225.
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
    // What cvPrewitt returns lives until the end of the full expression, so the data pointer is
    // still valid when DoNotOptimize takes it.
    timeRuns(state, [&] { benchmark::DoNotOptimize(pixtarel::bench::cvPrewitt(in).data); });
}
void BM_Prewitt_CvFilter2DBGRX(benchmark::State &state) { prewittFilter2D(state, bgrx()); }
void BM_Prewitt_CvFilter2DBGR(benchmark::State &state) { prewittFilter2D(state, bgr()); }


// The peers on all cores, on the same BGRX bytes.
#define PIXTAREL_CV_CORES(name, call)                                                                                 \
    void name(benchmark::State &state)                                                                                 \
    {                                                                                                                  \
        const AllCores cores;                                                                                          \
        call;                                                                                                          \
    }
// The call is pasted after the guard, so it runs while cores is alive, and its state is the
// parameter of the generated function. The commas sit inside parentheses, so the whole call counts
// as one macro argument.
PIXTAREL_CV_CORES(BM_Mean_CvBlurBGRXCores, blur(state, bgrx()))
PIXTAREL_CV_CORES(BM_Median_CvMedianBlurBGRXCores, medianBlur(state, bgrx()))
PIXTAREL_CV_CORES(BM_Midpoint_CvErodeDilateBGRXCores, erodeDilate(state, bgrx()))
PIXTAREL_CV_CORES(BM_Prewitt_CvFilter2DBGRXCores, prewittFilter2D(state, bgrx()))

} // namespace

// Registration order is the order of running and reporting, so each filter of ours is followed
// directly by its OpenCV peers. The unit changes only how times are printed.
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

// Our benchmark comes first and the peer second in each pair; keep that order when adding one, so
// that the ratios read the same way.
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

// These differ from the plain Ours runs only in the non-null Progress.
BENCHMARK(BM_Mean_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midpoint_OursProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prewitt_OursProgress)->Unit(benchmark::kMillisecond);
// The default clock counts the CPU time of the main thread and would miss work done on other
// threads. Wall time is therefore used for the report and for choosing the number of iterations.
BENCHMARK(BM_Mean_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mean_CvBlurBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median_CvMedianBlurBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Midpoint_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Midpoint_CvErodeDilateBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Prewitt_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Prewitt_CvFilter2DBGRXCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// Here the baseline is our own plain run, so the ratio isolates the counting.
PIXTAREL_RATIO(BM_Mean_OursProgress, BM_Mean_Ours);
PIXTAREL_RATIO(BM_Median_OursProgress, BM_Median_Ours);
PIXTAREL_RATIO(BM_Midpoint_OursProgress, BM_Midpoint_Ours);
PIXTAREL_RATIO(BM_Prewitt_OursProgress, BM_Prewitt_Ours);
// Each multi-core run is paired twice: with our single-threaded run, to show the gain from the
// cores, and with the OpenCV peer on all cores.
PIXTAREL_RATIO(BM_Mean_OursCores, BM_Mean_Ours);
PIXTAREL_RATIO(BM_Mean_OursCores, BM_Mean_CvBlurBGRXCores);
PIXTAREL_RATIO(BM_Median_OursCores, BM_Median_Ours);
PIXTAREL_RATIO(BM_Median_OursCores, BM_Median_CvMedianBlurBGRXCores);
PIXTAREL_RATIO(BM_Midpoint_OursCores, BM_Midpoint_Ours);
PIXTAREL_RATIO(BM_Midpoint_OursCores, BM_Midpoint_CvErodeDilateBGRXCores);
PIXTAREL_RATIO(BM_Prewitt_OursCores, BM_Prewitt_Ours);
PIXTAREL_RATIO(BM_Prewitt_OursCores, BM_Prewitt_CvFilter2DBGRXCores);
