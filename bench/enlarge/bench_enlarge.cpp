// Both enlargements of the 4096 x 4096 bench picture by 2 and by 4, beside
// cv::resize to the same output size (nearest for zero order, bilinear for
// first order) on the same bytes (4-channel BGRX) and on the 3-channel BGR
// that cv::imread gives, single-threaded.
//
// Outputs: both fresh. Both sides make a new output (up to 16387 x 16387
// pixels, 1 GiB) on every run, as the window does.
//
// Beside them: ours counting a live Progress (...OursProgress, against Ours:
// what the counting costs), and ours and OpenCV on all cores (...Cores).
#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"

#include "BenchPicture.h"
#include "BenchRatios.h"
#include "BenchThreads.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace {

using pixtarel::PixelRows;
using pixtarel::Progress;
using pixtarel::bench::AllCores;

using pixtarel::bench::kSide;
using pixtarel::bench::timeRuns;

// The first call builds the picture; for our side that happens in the untimed run of timeRuns.
const PixelRows &picture()
{
    return pixtarel::bench::photoLikePicture();
}

// The enlarged side is a little short of factor times the original plus one step: 2 * 4097 - 1 =
// 8193 and 4 * 4097 - 1 = 16387. OpenCV is given this same size, so both sides write equally many
// pixels.
int enlargedSide(int factor) { return factor * (kSide + 1) - 1; }

// Call this after the timed loop, since iterations() is zero before it starts. Factor 2 gives 8193
// * 8193 pixels, shown as about 67.1 Mpx. The untimed run is not among the iterations.
void setCounters(benchmark::State &state, int factor)
{
    const double pixels = static_cast<double>(enlargedSide(factor)) * enlargedSide(factor);
    state.counters["out_Mpx"] = pixels / 1e6;
    state.SetItemsProcessed(static_cast<std::int64_t>(pixels) * state.iterations());
}

void zeroOrderOurs(benchmark::State &state, Progress *progress)
{
    const int factor = static_cast<int>(state.range(0));
    timeRuns(state, [&] {
        // The table is made and destroyed inside the run, so allocating and freeing it are timed,
        // as they are for the Mat in openCv.
        PixelRows out = pixtarel::enlargeZeroOrder(picture(), factor, progress);
        // Handing over one byte of the middle row keeps the compiler from treating the result as
        // unused.
        benchmark::DoNotOptimize(out[out.height() / 2][0]);
    });
    setCounters(state, factor);
}

void firstOrderOurs(benchmark::State &state, Progress *progress)
{
    const int factor = static_cast<int>(state.range(0));
    timeRuns(state, [&] {
        // Factors 2 and 4 are exact as float, so the conversion changes nothing.
        PixelRows out = pixtarel::enlargeFirstOrder(picture(), static_cast<float>(factor), progress);
        benchmark::DoNotOptimize(out[out.height() / 2][0]);
    });
    setCounters(state, factor);
}

// The interpolation is a template argument, so each OpenCV benchmark below names its method in one
// line and shares the timing and the counters.
template <int Interpolation>
void openCv(benchmark::State &state, const cv::Mat &in)
{
    const int factor = static_cast<int>(state.range(0));
    const cv::Size size(enlargedSide(factor), enlargedSide(factor));
    timeRuns(state, [&] {
        cv::Mat out;
        // With a size given, the zero scales make OpenCV derive them from the sizes: 8193 / 4096,
        // slightly more than 2.
        cv::resize(in, out, size, 0, 0, Interpolation);
        benchmark::DoNotOptimize(out.data);
    });
    setCounters(state, factor);
}

// Both matrices are made on first use. The callers pass them as arguments, so copying and
// converting the picture is over before openCv starts timing.
const cv::Mat &bgrx() { return pixtarel::bench::photoLikeMat(); }
const cv::Mat &bgr() { return pixtarel::bench::photoLikeMatBgr(); }

void BM_ZeroOrder_CvNearestBGRX(benchmark::State &state) { openCv<cv::INTER_NEAREST>(state, bgrx()); }
void BM_ZeroOrder_CvNearestBGR(benchmark::State &state) { openCv<cv::INTER_NEAREST>(state, bgr()); }
void BM_FirstOrder_CvLinearBGRX(benchmark::State &state) { openCv<cv::INTER_LINEAR>(state, bgrx()); }
void BM_FirstOrder_CvLinearBGR(benchmark::State &state) { openCv<cv::INTER_LINEAR>(state, bgr()); }


void BM_ZeroOrder_Ours(benchmark::State &state) { zeroOrderOurs(state, nullptr); }
void BM_FirstOrder_Ours(benchmark::State &state) { firstOrderOurs(state, nullptr); }
void BM_ZeroOrder_OursProgress(benchmark::State &state)
{
    // One Progress serves the untimed run and all timed ones, so making it is not part of the
    // measured time.
    Progress progress;
    zeroOrderOurs(state, &progress);
}
void BM_FirstOrder_OursProgress(benchmark::State &state)
{
    Progress progress;
    firstOrderOurs(state, &progress);
}
void BM_ZeroOrder_OursCores(benchmark::State &state)
{
    // The object needs a name: a temporary would be destroyed at once and put both libraries back
    // on one thread before the run. Here it lasts until the function returns, after which later
    // benchmarks are single-threaded again.
    const AllCores cores;
    zeroOrderOurs(state, nullptr);
}
void BM_FirstOrder_OursCores(benchmark::State &state)
{
    const AllCores cores;
    firstOrderOurs(state, nullptr);
}
void BM_ZeroOrder_CvNearestBGRXCores(benchmark::State &state)
{
    // OpenCV's side needs the same guard, or its run would stay on the one thread set in main.
    const AllCores cores;
    openCv<cv::INTER_NEAREST>(state, bgrx());
}
void BM_FirstOrder_CvLinearBGRXCores(benchmark::State &state)
{
    const AllCores cores;
    openCv<cv::INTER_LINEAR>(state, bgrx());
}
} // namespace

// The arguments are the enlargement factors. Ratios are paired by equal arguments, so both sides
// of a pair must register the same ones.
BENCHMARK(BM_ZeroOrder_Ours)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroOrder_CvNearestBGRX)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroOrder_CvNearestBGR)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_Ours)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_CvLinearBGRX)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_CvLinearBGR)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Ours is declared against both layouts, which prints two lines for each factor.
PIXTAREL_RATIO(BM_ZeroOrder_Ours, BM_ZeroOrder_CvNearestBGRX);
PIXTAREL_RATIO(BM_ZeroOrder_Ours, BM_ZeroOrder_CvNearestBGR);
PIXTAREL_RATIO(BM_FirstOrder_Ours, BM_FirstOrder_CvLinearBGRX);
PIXTAREL_RATIO(BM_FirstOrder_Ours, BM_FirstOrder_CvLinearBGR);

BENCHMARK(BM_ZeroOrder_OursProgress)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_OursProgress)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
// By default CPU time covers only the benchmark's own thread and misses the workers, so the runs
// on all cores are measured by real time.
BENCHMARK(BM_ZeroOrder_OursCores)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZeroOrder_CvNearestBGRXCores)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstOrder_OursCores)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstOrder_CvLinearBGRXCores)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Here the peer is our own plain run: 1.02 would mean that counting progress costs 2 percent.
PIXTAREL_RATIO(BM_ZeroOrder_OursProgress, BM_ZeroOrder_Ours);
PIXTAREL_RATIO(BM_FirstOrder_OursProgress, BM_FirstOrder_Ours);
// Against our single-threaded run the real ratio shows the gain from threads, 0.25 being four
// times as fast; the next line compares both sides on all cores.
PIXTAREL_RATIO(BM_ZeroOrder_OursCores, BM_ZeroOrder_Ours);
PIXTAREL_RATIO(BM_ZeroOrder_OursCores, BM_ZeroOrder_CvNearestBGRXCores);
PIXTAREL_RATIO(BM_FirstOrder_OursCores, BM_FirstOrder_Ours);
PIXTAREL_RATIO(BM_FirstOrder_OursCores, BM_FirstOrder_CvLinearBGRXCores);
