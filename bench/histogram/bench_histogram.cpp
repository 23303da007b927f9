// The three channel histograms of the 4096 x 4096 bench picture beside
// OpenCV's calcHist on the same bytes (4-channel BGRX) and on the 3-channel
// BGR that cv::imread gives, single-threaded; the statistics also on all
// cores.
//
// Outputs: both reuse: counting into tables made and filled before timing.
//
// calcHist is called once per channel on the 4-channel matrix: given all
// three channels at once it would count a joint 256 x 256 x 256 histogram,
// not three separate ones, and splitting the planes first would only add a
// copy to its side.
#include "ops/histogram/ChannelHistogram.h"
#include "ops/histogram/ChannelStatistics.h"

#include "BenchPicture.h"
#include "BenchRatios.h"
#include "BenchThreads.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using pixtarel::PixelRows;

void BM_ChannelHistograms_Ours(benchmark::State &state)
{
    const PixelRows &in = pixtarel::bench::photoLikePicture();
    pixtarel::ChannelHistograms counts;
    pixtarel::bench::timeRuns(state, [&] {
        counts = pixtarel::channelHistograms(in);
        benchmark::DoNotOptimize(counts);
    });
}

void calcHist(benchmark::State &state, const cv::Mat &in)
{
    const int bins = 256;
    const float range[] = {0, 256};
    const float *ranges[] = {range};
    cv::Mat counts[3];
    pixtarel::bench::timeRuns(state, [&] {
        for (int c = 0; c < 3; ++c) {
            cv::calcHist(&in, 1, &c, cv::Mat(), counts[c], 1, &bins, ranges);
            benchmark::DoNotOptimize(counts[c].data);
        }
    });
}
void BM_ChannelHistograms_CvCalcHistBGRX(benchmark::State &state) { calcHist(state, pixtarel::bench::photoLikeMat()); }
void BM_ChannelHistograms_CvCalcHistBGR(benchmark::State &state) { calcHist(state, pixtarel::bench::photoLikeMatBgr()); }

// The dock's statistics line: min, max, mean, deviation and median of each
// channel, all from one count of the picture, the count the dock's plots
// need anyway. OpenCV's nearest is meanStdDev over the matrix and minMaxLoc
// per channel (it takes one channel at a time, so it reads the channel
// planes split once, outside the timing: a cost left off its side); it has
// no median, and a count is what the median costs: below, its calcHist
// route to all five numbers.
// ...Cores: both on all cores (BenchThreads.h); ours counts bands of rows
// on their own threads, OpenCV threads what it threads.
void BM_Statistics_Ours(benchmark::State &state)
{
    const PixelRows &in = pixtarel::bench::photoLikePicture();
    pixtarel::ChannelStatistics stats[3];
    pixtarel::bench::timeRuns(state, [&] {
        const pixtarel::ChannelHistograms counts = pixtarel::channelHistograms(in);
        stats[0] = pixtarel::channelStatistics(counts.red);
        stats[1] = pixtarel::channelStatistics(counts.green);
        stats[2] = pixtarel::channelStatistics(counts.blue);
        benchmark::DoNotOptimize(stats);
    });
}

void BM_Statistics_CvMeanStdDevMinMaxLoc(benchmark::State &state)
{
    const cv::Mat &in = pixtarel::bench::photoLikeMat();
    std::vector<cv::Mat> planes;
    cv::split(in, planes);
    cv::Scalar mean, deviation;
    double least[3], greatest[3];
    pixtarel::bench::timeRuns(state, [&] {
        cv::meanStdDev(in, mean, deviation);
        for (int c = 0; c < 3; ++c)
            cv::minMaxLoc(planes[static_cast<std::size_t>(c)], &least[c], &greatest[c]);
        benchmark::DoNotOptimize(mean);
        benchmark::DoNotOptimize(least);
        benchmark::DoNotOptimize(greatest);
    });
}

// OpenCV's cheapest way to all five numbers, the median included: its three
// channel histograms, from which the numbers follow as ours do (the
// arithmetic on 256 bins is ours on both sides and costs about a microsecond).
void BM_Statistics_CvCalcHist(benchmark::State &state)
{
    const cv::Mat &in = pixtarel::bench::photoLikeMat();
    const int bins = 256;
    const float range[] = {0, 256};
    const float *ranges[] = {range};
    cv::Mat counts;
    pixtarel::ChannelStatistics stats[3];
    pixtarel::bench::timeRuns(state, [&] {
        for (int c = 0; c < 3; ++c) {
            cv::calcHist(&in, 1, &c, cv::Mat(), counts, 1, &bins, ranges);
            pixtarel::BinCounts whole;
            for (int v = 0; v < bins; ++v)
                whole[static_cast<std::size_t>(v)] = static_cast<std::uint64_t>(counts.at<float>(v));
            stats[c] = pixtarel::channelStatistics(whole);
        }
        benchmark::DoNotOptimize(stats);
    });
}

void BM_Statistics_OursCores(benchmark::State &state)
{
    const pixtarel::bench::AllCores cores;
    BM_Statistics_Ours(state);
}

void BM_Statistics_CvMeanStdDevMinMaxLocCores(benchmark::State &state)
{
    const pixtarel::bench::AllCores cores;
    BM_Statistics_CvMeanStdDevMinMaxLoc(state);
}

} // namespace

BENCHMARK(BM_Statistics_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statistics_CvMeanStdDevMinMaxLoc)->Unit(benchmark::kMillisecond);
PIXTAREL_RATIO(BM_Statistics_Ours, BM_Statistics_CvMeanStdDevMinMaxLoc);
BENCHMARK(BM_Statistics_CvCalcHist)->Unit(benchmark::kMillisecond);
PIXTAREL_RATIO(BM_Statistics_Ours, BM_Statistics_CvCalcHist);
BENCHMARK(BM_Statistics_OursCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Statistics_CvMeanStdDevMinMaxLocCores)->Unit(benchmark::kMillisecond)->UseRealTime();
PIXTAREL_RATIO(BM_Statistics_OursCores, BM_Statistics_CvMeanStdDevMinMaxLocCores);

BENCHMARK(BM_ChannelHistograms_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelHistograms_CvCalcHistBGRX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelHistograms_CvCalcHistBGR)->Unit(benchmark::kMillisecond);

PIXTAREL_RATIO(BM_ChannelHistograms_Ours, BM_ChannelHistograms_CvCalcHistBGRX);
PIXTAREL_RATIO(BM_ChannelHistograms_Ours, BM_ChannelHistograms_CvCalcHistBGR);
