// Comparing a student's file with the exact result at 4096 x 4096, one
// thread each: the count of differing pixels beside OpenCV's absdiff +
// countNonZero on the same bytes; naming the slips at one pixel (to take
// well under a millisecond); ranking each command's slips over the whole
// picture beside the command itself (to take no longer per slip).
#include "ops/filters/MeanFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/measure/Compare.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/Threshold.h"
#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"

#include "BenchPicture.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <random>

namespace {

using pixtarel::PixelRows;
using pixtarel::Slip;
using pixtarel::SlipInput;
using pixtarel::bench::changedPicture;
using pixtarel::bench::kSide;
using pixtarel::bench::matOf;

void BM_Compare_Ours(benchmark::State &state)
{
    const PixelRows &a = changedPicture();
    const PixelRows &b = pixtarel::bench::photoLikePicture();
    pixtarel::bench::timeRuns(state, [&] {
        const pixtarel::Comparison c = pixtarel::comparePictures(a, b);
        // Using the count keeps the comparison from being optimised away.
        benchmark::DoNotOptimize(c.differing);
    });
}

void BM_Compare_CvAbsdiffCountNonZero(benchmark::State &state)
{
    const cv::Mat a = matOf(changedPicture());
    const cv::Mat &b = pixtarel::bench::photoLikeMat();
    // Kept outside the timing: absdiff allocates it in the first run and reuses the buffer
    // afterwards, as size and type stay the same.
    cv::Mat d;
    pixtarel::bench::timeRuns(state, [&] {
        cv::absdiff(a, b, d);
        // countNonZero accepts one channel only, so reshape(1) views the four channels as a row
        // four times as wide, without copying. It therefore counts bytes: a pixel that differs in
        // three channels adds 3.
        benchmark::DoNotOptimize(cv::countNonZero(d.reshape(1)));
    });
}

// A command, its exact result and a student's file made by its first slip.
struct Graded {
    // The three pictures are held here, but slips is only a view, so the array behind it must
    // outlive this object.
    PixelRows read;
    PixelRows exact;
    PixelRows file;
    std::span<const Slip> slips;
};

Graded graded(PixelRows (*command)(const PixelRows &), std::span<const Slip> slips, PixelRows read)
{
    // The parameter is moved from here, so the steps below have to use g.read. The exact result
    // and the file both derive from that same picture.
    Graded g{std::move(read), {}, {}, slips};
    g.exact = command(g.read);
    // Taking the first slip requires a non-empty list.
    g.file = slips[0].picture(SlipInput{.read = &g.read});
    return g;
}

// A function pointer carries no default arguments, so these wrappers reduce the filters to the
// one-parameter form that graded and BM_Command accept.
PixelRows mean(const PixelRows &read) { return pixtarel::meanFilter(read); }
PixelRows prewittEdges(const PixelRows &read) { return pixtarel::prewitt(read); }
PixelRows equalized(const PixelRows &read) { return pixtarel::equalizeHistogram(read); }
PixelRows labeled(const PixelRows &read)
{
    return pixtarel::paintLabelTable(pixtarel::labelRegions(read), pixtarel::kLabelPalette);
}

PixelRows thresholdedPhoto()
{
    // The threshold is applied in place, so it works on a clone; otherwise the bench picture used
    // by the other benchmarks would change.
    PixelRows read = pixtarel::bench::photoLikePicture().clone();
    pixtarel::threshold(read, 100);
    return read;
}

const Graded &gradedMean()
{
    // Built on the first call and kept until the program ends, so ranking and command benchmarks
    // share one set and none of its making is timed.
    static const Graded g = graded(mean, pixtarel::meanSlips(), pixtarel::bench::photoLikePicture().share());
    return g;
}
const Graded &gradedPrewitt()
{
    static const Graded g = graded(prewittEdges, pixtarel::prewittSlips(), pixtarel::bench::photoLikePicture().share());
    return g;
}
const Graded &gradedEqualization()
{
    static const Graded g = graded(equalized, pixtarel::equalizationSlips(), pixtarel::bench::photoLikePicture().share());
    return g;
}
const Graded &gradedLabels()
{
    // Labelling gets the thresholded copy as its input, not the photo itself.
    static const Graded g = graded(labeled, pixtarel::labelSlips(), thresholdedPhoto());
    return g;
}

// Passing the accessor, not the object, delays building the pictures until a benchmark that needs
// them runs.
template <const Graded &(*Of)()>
void BM_NameAtOnePixel(benchmark::State &state)
{
    const Graded &g = Of();
    pixtarel::SlipFinder finder(g.slips, SlipInput{.read = &g.read}, g.exact, g.file);
    // The dereference needs at least one pixel where the file differs from the exact result. The
    // position is copied out, as the comparison itself is a temporary.
    const auto first = *pixtarel::comparePictures(g.exact, g.file).first;
    (void)finder.rank(); // the window ranks when the file is chosen; naming then reads
    pixtarel::bench::timeRuns(state, [&] { benchmark::DoNotOptimize(finder.at(first[0], first[1]).size()); });
}

// The ranking over the whole picture; per slip, divide by the slips counted.
template <const Graded &(*Of)()>
void BM_Rank(benchmark::State &state)
{
    const Graded &g = Of();
    pixtarel::bench::timeRuns(state, [&] {
        // A new finder in each run, so no run can profit from an earlier ranking and construction
        // is part of the time.
        pixtarel::SlipFinder finder(g.slips, SlipInput{.read = &g.read}, g.exact, g.file);
        benchmark::DoNotOptimize(finder.rank().size());
    });
    // With 6 slips, for example, a ranking of 60 ms comes to 10 ms per slip, the figure to hold
    // against BM_Command.
    state.counters["slips"] = static_cast<double>(g.slips.size());
}

// The two arguments are independent, so they must be paired by hand: the command has to be the one
// its Graded was made with.
template <PixelRows (*Command)(const PixelRows &), const Graded &(*Of)()>
void BM_Command(benchmark::State &state)
{
    const Graded &g = Of();
    pixtarel::bench::timeRuns(state, [&] { benchmark::DoNotOptimize(Command(g.read)[0]); });
}

} // namespace

BENCHMARK(BM_Compare_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare_CvAbsdiffCountNonZero)->Unit(benchmark::kMillisecond);
PIXTAREL_RATIO(BM_Compare_Ours, BM_Compare_CvAbsdiffCountNonZero);

// Microseconds, because naming is expected to take well under a millisecond.
BENCHMARK(BM_NameAtOnePixel<gradedMean>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameAtOnePixel<gradedEqualization>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameAtOnePixel<gradedLabels>)->Unit(benchmark::kMicrosecond);

// Each ranking is registered just before its command, so the two times to compare are printed
// together.
BENCHMARK(BM_Rank<gradedMean>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command<mean, gradedMean>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rank<gradedPrewitt>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command<prewittEdges, gradedPrewitt>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rank<gradedEqualization>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command<equalized, gradedEqualization>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rank<gradedLabels>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command<labeled, gradedLabels>)->Unit(benchmark::kMillisecond);
