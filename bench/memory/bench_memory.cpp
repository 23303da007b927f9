// Memory behaviour of the operations, under the window program's allocator
// settings (freed memory is kept up to 256 MiB blocks and 1 GiB in all).
//
// Labeling: the whole command as the window runs it, a fresh result each
// time, at 4096 x 4096 and 8192 x 8192; linear scaling shows as one cost per
// pixel at both sizes.
//
// Vector state: an operation that returns with the upper halves of the
// vector registers dirty slows down the SSE code that runs after it in the
// process. For each operation, OpenCV's bilinear resize of a three-channel
// picture, restricted to its SSE baseline, is timed right after the operation
// and "alone": after the operation too, so that the caches hold the same, but
// with the upper halves cleared first. "ratio" is after / alone and must be 1.
#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/histogram/ChannelHistogram.h"
#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"
#include "ops/segment/LabelRegions.h"
#include "core/PixelRows.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdint>
#include <random>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

using pixtarel::PixelRows;

// ---- Labeling ----

// Squares of 32 pixels in two colours with one pixel in 16 flipped: large
// regions with holes and many single-pixel specks.
PixelRows blocksAndSpecks(int side)
{
    PixelRows rows(side, side);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        std::uint8_t *row = rows[y];
        for (int x = 0; x < side; ++x) {
            const bool light = (((x >> 5) ^ (y >> 5)) & 1) != ((random() & 15) == 0);
            row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = light ? 230 : 20;
            row[4 * x + 3] = 255;
        }
    }
    return rows;
}

void BM_LabelingFresh(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(0));
    const PixelRows picture = blocksAndSpecks(side);
    benchmark::DoNotOptimize(pixtarel::labelRegions(picture).labels.data()); // as after the first command
    for (auto _ : state) {
        const pixtarel::LabelResult result = pixtarel::labelRegions(picture);
        benchmark::DoNotOptimize(result.labels.data());
    }
    const double pixels = static_cast<double>(side) * side;
    state.SetItemsProcessed(static_cast<std::int64_t>(pixels) * state.iterations());
    state.counters["ns_per_px"] = benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate
                                                                         | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LabelingFresh)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Vector state ----

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void clearUpperHalves() { _mm256_zeroupper(); }
void cleanVectorState()
{
    if (__builtin_cpu_supports("avx"))
        clearUpperHalves();
}
#else
void cleanVectorState() {}
#endif

constexpr int kSide = 1024;

const PixelRows &picture()
{
    static const PixelRows rows = [] {
        PixelRows image(kSide, kSide);
        std::mt19937 random(3);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int c = 0; c < 4; ++c)
                    image[y][4 * x + c] = static_cast<std::uint8_t>((x / 9 + y / 7) * (c + 1) + random() % 16);
        return image;
    }();
    return rows;
}

double secondsOfResize(const cv::Mat &source, cv::Mat &out)
{
    const auto start = std::chrono::steady_clock::now();
    cv::resize(source, out, cv::Size(2 * source.cols, 2 * source.rows), 0, 0, cv::INTER_LINEAR);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SseAfter(benchmark::State &state, void (*operation)(const PixelRows &))
{
    cv::setNumThreads(1);
    cv::setUseOptimized(false); // the SSE baseline only
    cv::Mat source(kSide, kSide, CV_8UC3);
    cv::randu(source, 0, 256);
    cv::Mat out;
    operation(picture()); // choose the operation's vector target
    double alone = 0, after = 0;
    for (auto _ : state) {
        operation(picture());
        cleanVectorState();
        alone += secondsOfResize(source, out);
        operation(picture());
        const double seconds = secondsOfResize(source, out);
        after += seconds;
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(out.data);
    }
    cleanVectorState();
    const double runs = static_cast<double>(state.iterations());
    state.counters["alone_ms"] = alone / runs * 1e3;
    state.counters["after_ms"] = after / runs * 1e3;
    state.counters["ratio"] = after / alone;
}

namespace px = pixtarel;

void zeroOrder(const PixelRows &p) { benchmark::DoNotOptimize(px::enlargeZeroOrder(p, 2)[0]); }
void firstOrder(const PixelRows &p) { benchmark::DoNotOptimize(px::enlargeFirstOrder(p, 2.0f)[0]); }
void labeling(const PixelRows &p) { benchmark::DoNotOptimize(px::labelRegions(p).labels.data()); }
void mean(const PixelRows &p) { benchmark::DoNotOptimize(px::meanFilter(p)[0]); }
void median(const PixelRows &p) { benchmark::DoNotOptimize(px::medianFilter(p)[0]); }
void midpoint(const PixelRows &p) { benchmark::DoNotOptimize(px::midpointFilter(p)[0]); }
void prewitt(const PixelRows &p) { benchmark::DoNotOptimize(px::prewitt(p)[0]); }
void histograms(const PixelRows &p) { benchmark::DoNotOptimize(px::channelHistograms(p)); }
void equalization(const PixelRows &p) { benchmark::DoNotOptimize(px::equalizeHistogram(p)[0]); }
void complement(const PixelRows &p)
{
    PixelRows c = p.clone();
    px::complement(c);
    benchmark::DoNotOptimize(c[0]);
}
void threshold(const PixelRows &p)
{
    PixelRows c = p.clone();
    px::threshold(c, 100);
    benchmark::DoNotOptimize(c[0]);
}
void impulseNoise(const PixelRows &p)
{
    PixelRows c = p.clone();
    px::addImpulseNoise(c, 10000, 5);
    benchmark::DoNotOptimize(c[0]);
}
void uniformQuantization(const PixelRows &p)
{
    PixelRows c = p.clone();
    px::uniformQuantize(p, c);
    benchmark::DoNotOptimize(c[0]);
}
void igsQuantization(const PixelRows &p)
{
    PixelRows c = p.clone();
    px::igsQuantize(p, c);
    benchmark::DoNotOptimize(c[0]);
}
void nothing(const PixelRows &) {}

#define PIXTAREL_SSE_AFTER(op) BENCHMARK_CAPTURE(BM_SseAfter, op, op)->UseManualTime()->Unit(benchmark::kMillisecond)
PIXTAREL_SSE_AFTER(nothing);
PIXTAREL_SSE_AFTER(zeroOrder);
PIXTAREL_SSE_AFTER(firstOrder);
PIXTAREL_SSE_AFTER(labeling);
PIXTAREL_SSE_AFTER(mean);
PIXTAREL_SSE_AFTER(median);
PIXTAREL_SSE_AFTER(midpoint);
PIXTAREL_SSE_AFTER(prewitt);
PIXTAREL_SSE_AFTER(histograms);
PIXTAREL_SSE_AFTER(equalization);
PIXTAREL_SSE_AFTER(complement);
PIXTAREL_SSE_AFTER(threshold);
PIXTAREL_SSE_AFTER(impulseNoise);
PIXTAREL_SSE_AFTER(uniformQuantization);
PIXTAREL_SSE_AFTER(igsQuantization);

} // namespace
