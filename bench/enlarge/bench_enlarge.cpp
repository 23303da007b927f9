// Both enlargements of a 4096 x 4096 picture of 4-byte pixels by 2 and by 4,
// beside cv::resize to the same output size on the same bytes (nearest for
// zero order, bilinear for first order), single-threaded. Both sides make a
// new output (up to 16387 x 16387 pixels, 1 GiB) on every run, as the window
// does; freed memory stays in the process, so neither pays for fresh pages.
#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"

#include <benchmark/benchmark.h>
#include "BenchPicture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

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

int enlargedSide(int factor) { return factor * (kSide + 1) - 1; }

void setCounters(benchmark::State &state, int factor)
{
    const double pixels = static_cast<double>(enlargedSide(factor)) * enlargedSide(factor);
    state.counters["out_Mpx"] = pixels / 1e6;
    state.SetItemsProcessed(static_cast<std::int64_t>(pixels) * state.iterations());
}

void BM_ZeroOrder_Ours(benchmark::State &state)
{
    const int factor = static_cast<int>(state.range(0));
    timeRuns(state, [&] {
        PixelRows out = pixtarel::enlargeZeroOrder(picture(), factor);
        benchmark::DoNotOptimize(out[out.height() / 2][0]);
    });
    setCounters(state, factor);
}

void BM_FirstOrder_Ours(benchmark::State &state)
{
    const int factor = static_cast<int>(state.range(0));
    timeRuns(state, [&] {
        PixelRows out = pixtarel::enlargeFirstOrder(picture(), static_cast<float>(factor));
        benchmark::DoNotOptimize(out[out.height() / 2][0]);
    });
    setCounters(state, factor);
}

template <int Interpolation>
void openCv(benchmark::State &state)
{
    cv::setNumThreads(1);
    const int factor = static_cast<int>(state.range(0));
    const cv::Size size(enlargedSide(factor), enlargedSide(factor));
    timeRuns(state, [&] {
        cv::Mat out;
        cv::resize(pictureMat(), out, size, 0, 0, Interpolation);
        benchmark::DoNotOptimize(out.data);
    });
    setCounters(state, factor);
}

void BM_ZeroOrder_OpenCvNearest(benchmark::State &state) { openCv<cv::INTER_NEAREST>(state); }
void BM_FirstOrder_OpenCvLinear(benchmark::State &state) { openCv<cv::INTER_LINEAR>(state); }

} // namespace

BENCHMARK(BM_ZeroOrder_Ours)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroOrder_OpenCvNearest)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_Ours)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_OpenCvLinear)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
