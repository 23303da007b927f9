// The difference of two 4096 x 4096 pictures beside OpenCV's absdiff on the
// same bytes (4-channel BGRX, one thread each; ours also sets the fourth byte
// to 0xFF, which absdiff leaves as the difference), outputs both fresh; and
// the profile of a 16384-wide row, which is to take well under a millisecond.
#include "ops/measure/AbsDifference.h"
#include "ops/measure/LineProfile.h"

#include "BenchPicture.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <random>

namespace {

using pixtarel::PixelRows;
using pixtarel::bench::changedPicture;
using pixtarel::bench::kSide;
using pixtarel::bench::matOf;

void BM_Difference_Ours(benchmark::State &state)
{
    const PixelRows &a = changedPicture();
    const PixelRows &b = pixtarel::bench::photoLikePicture();
    pixtarel::bench::timeRuns(state, [&] {
        PixelRows d = pixtarel::absDifference(a, b);
        benchmark::DoNotOptimize(d[0]);
    });
}

void BM_Difference_CvAbsdiff(benchmark::State &state)
{
    const cv::Mat a = matOf(changedPicture());
    const cv::Mat &b = pixtarel::bench::photoLikeMat();
    pixtarel::bench::timeRuns(state, [&] {
        cv::Mat d;
        cv::absdiff(a, b, d);
        benchmark::DoNotOptimize(d.data);
    });
}

void BM_Profile_Row16384(benchmark::State &state)
{
    PixelRows wide(16384, 4);
    std::mt19937 random(3);
    for (int y = 0; y < 4; ++y)
        for (std::size_t i = 0; i < wide.rowBytes(); ++i)
            wide[y][i] = static_cast<std::uint8_t>(random());
    pixtarel::bench::timeRuns(state, [&] {
        const pixtarel::LineProfile profile = pixtarel::rowProfile(wide, 2);
        benchmark::DoNotOptimize(profile.red.data());
    });
}

} // namespace

BENCHMARK(BM_Difference_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Difference_CvAbsdiff)->Unit(benchmark::kMillisecond);
PIXTAREL_RATIO(BM_Difference_Ours, BM_Difference_CvAbsdiff);
BENCHMARK(BM_Profile_Row16384)->Unit(benchmark::kMicrosecond);
