// The three channel histograms of a 4096 x 4096 picture of 4-byte pixels
// beside OpenCV's calcHist on the same bytes, single-threaded, both counting
// into tables made once and reused.
//
// calcHist is called once per channel on the 4-channel matrix: given all
// three channels at once it would count a joint 256 x 256 x 256 histogram,
// not three separate ones, and splitting the planes first would only add a
// copy to its side.
#include "ops/histogram/ChannelHistogram.h"

#include <benchmark/benchmark.h>
#include "BenchPicture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using pixtarel::PixelRows;

void BM_ChannelHistograms_Ours(benchmark::State &state)
{
    const PixelRows &in = pixtarel::bench::photoLikePicture();
    pixtarel::ChannelHistograms counts;
    for (auto _ : state) {
        counts = pixtarel::channelHistograms(in);
        benchmark::DoNotOptimize(counts);
    }
}

void BM_ChannelHistograms_CvCalcHist(benchmark::State &state)
{
    cv::setNumThreads(1);
    const cv::Mat &in = pixtarel::bench::photoLikeMat();
    const int bins = 256;
    const float range[] = {0, 256};
    const float *ranges[] = {range};
    cv::Mat counts[3];
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c) {
            cv::calcHist(&in, 1, &c, cv::Mat(), counts[c], 1, &bins, ranges);
            benchmark::DoNotOptimize(counts[c].data);
        }
    }
}

} // namespace

BENCHMARK(BM_ChannelHistograms_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelHistograms_CvCalcHist)->Unit(benchmark::kMillisecond);
