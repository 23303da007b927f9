// Both enlargements of a 4096 x 4096 picture of 4-byte pixels by 2 and by 4,
// beside cv::resize to the same output size on the same bytes (nearest for
// zero order, bilinear for first order), single-threaded. The outputs (up to
// 16387 x 16387 pixels, 1 GiB) are allocated and touched once and reused by
// every run of both sides, so no timing pays for fresh pages.
#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"

#include <benchmark/benchmark.h>
#include "BenchPicture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

namespace {

using pixtarel::PixelRows;

using pixtarel::bench::kSide;

const PixelRows &picture()
{
    return pixtarel::bench::photoLikePicture();
}

const cv::Mat &pictureMat()
{
    return pixtarel::bench::photoLikeMat();
}

int enlargedSide(int factor) { return factor * (kSide + 1) - 1; }

// One touched output per factor and side, kept for the whole run.
PixelRows &ourOutput(int factor)
{
    static std::map<int, PixelRows> outputs;
    auto found = outputs.find(factor);
    if (found == outputs.end()) {
        PixelRows out(enlargedSide(factor), enlargedSide(factor));
        for (int y = 0; y < out.height(); ++y)
            std::memset(out[y], 0, out.rowBytes());
        found = outputs.emplace(factor, std::move(out)).first;
    }
    return found->second;
}

cv::Mat &cvOutput(int factor)
{
    static std::map<int, cv::Mat> outputs;
    auto found = outputs.find(factor);
    if (found == outputs.end())
        found = outputs.emplace(factor, cv::Mat(enlargedSide(factor), enlargedSide(factor), CV_8UC4,
                                                cv::Scalar::all(0))).first;
    return found->second;
}

void setCounters(benchmark::State &state, int factor)
{
    const double pixels = static_cast<double>(enlargedSide(factor)) * enlargedSide(factor);
    state.counters["out_Mpx"] = pixels / 1e6;
    state.SetItemsProcessed(static_cast<std::int64_t>(pixels) * state.iterations());
}

void BM_ZeroOrder_Ours(benchmark::State &state)
{
    const int factor = static_cast<int>(state.range(0));
    PixelRows &out = ourOutput(factor);
    for (auto _ : state) {
        pixtarel::enlargeZeroOrderInto(picture(), factor, out);
        benchmark::DoNotOptimize(out[out.height() / 2][0]);
    }
    setCounters(state, factor);
}

void BM_FirstOrder_Ours(benchmark::State &state)
{
    const int factor = static_cast<int>(state.range(0));
    PixelRows &out = ourOutput(factor);
    for (auto _ : state) {
        pixtarel::enlargeFirstOrderInto(picture(), static_cast<float>(factor), out);
        benchmark::DoNotOptimize(out[out.height() / 2][0]);
    }
    setCounters(state, factor);
}

template <int Interpolation>
void openCv(benchmark::State &state)
{
    cv::setNumThreads(1);
    const int factor = static_cast<int>(state.range(0));
    cv::Mat &out = cvOutput(factor);
    const cv::Size size(enlargedSide(factor), enlargedSide(factor));
    for (auto _ : state) {
        cv::resize(pictureMat(), out, size, 0, 0, Interpolation);
        benchmark::DoNotOptimize(out.data);
    }
    setCounters(state, factor);
}

void BM_ZeroOrder_OpenCvNearest(benchmark::State &state) { openCv<cv::INTER_NEAREST>(state); }
void BM_FirstOrder_OpenCvLinear(benchmark::State &state) { openCv<cv::INTER_LINEAR>(state); }

} // namespace

BENCHMARK(BM_ZeroOrder_Ours)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroOrder_OpenCvNearest)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_Ours)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOrder_OpenCvLinear)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
