// Undo and Redo of a step on a 4096 x 4096 picture beside a plain copy of the
// picture (cv::Mat::copyTo into a Mat of its size), the history's memory
// over twenty in-place steps, and a filter repeated while the history drops
// a state for each, beside OpenCV's blur of the same picture.
//
// Outputs: undo and redo swap shared tables and touch no pixel; the copy
// reuses its destination (no fresh pages on either side). The repeated
// filter writes a new table each time, as the window does: from the blocks
// kept for reuse (...Kept), or, with those given back first, on fresh pages
// (...Fresh); blur writes a new Mat each time, which its allocator maps
// afresh at this size.
#include "core/PixelBlock.h"
#include "document/Commands.h"
#include "document/Document.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchPicture.h"
#include "BenchRatios.h"

#include <sys/resource.h>


using namespace pixtarel;

namespace {

// The benchmarks' photo-like picture, as a file would give it.
PixelRows openedPicture()
{
    return bench::photoLikePicture().clone();
}

bool runHere(const std::function<void(Progress &)> &work, bool)
{
    Progress progress;
    work(progress);
    return true;
}

// One undo and one redo of an in-place step (Complement), per iteration.
void UndoRedo_Pixtarel(benchmark::State &state)
{
    Document document;
    document.open(QStringLiteral("bench.bmp"), [] { return openedPicture(); });
    document.run(command(CommandId::Complement), {}, runHere);
    for (auto _ : state) {
        document.undo();
        document.redo();
        benchmark::DoNotOptimize(document.working().present());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(UndoRedo_Pixtarel)->Unit(benchmark::kMicrosecond);

// Two copies of the picture per iteration, as many as the undo and redo above.
void PictureCopy_CvCopyTo(benchmark::State &state)
{
    const PixelRows &picture = bench::photoLikePicture();
    const cv::Mat source(bench::kSide, bench::kSide, CV_8UC4, const_cast<std::uint8_t *>(picture[0]), picture.rowBytes());
    cv::Mat copy(bench::kSide, bench::kSide, CV_8UC4, cv::Scalar::all(0));
    for (auto _ : state) {
        source.copyTo(copy);
        source.copyTo(copy);
        benchmark::DoNotOptimize(copy.data);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(PictureCopy_CvCopyTo)->Unit(benchmark::kMicrosecond);
PIXTAREL_RATIO(UndoRedo_Pixtarel, PictureCopy_CvCopyTo);

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Twenty in-place commands, each keeping the state before it: the history
// holds what the bound allows (argument: the bound in MiB), the peak resident
// memory of the process is reported beside it.
void TwentyInPlaceSteps_Pixtarel(benchmark::State &state)
{
    const std::uint64_t bound = static_cast<std::uint64_t>(state.range(0)) << 20;
    const CommandId inPlace[] = {CommandId::Complement, CommandId::Threshold, CommandId::AddNoise};
    std::uint64_t held = 0;
    int dropped = 0;
    for (auto _ : state) {
        Document document;
        document.setHistoryLimit(bound);
        document.noiseSeed = [] { return 7u; };
        document.open(QStringLiteral("bench.bmp"), [] { return openedPicture(); });
        for (int i = 0; i < 20; ++i) {
            const Command &row = command(inPlace[i % 3]);
            document.run(row, row.prompt ? Typed::of(row.prompt->isThreshold ? 100 : 1000) : Typed{}, runHere);
            held = std::max(held, document.historyBytes());
        }
        dropped = document.dropped();
    }
    state.counters["history_MiB"] = static_cast<double>(held) / (1 << 20);
    state.counters["bound_MiB"] = static_cast<double>(bound) / (1 << 20);
    state.counters["dropped"] = dropped;
    state.counters["peak_RSS_MiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}
BENCHMARK(TwentyInPlaceSteps_Pixtarel)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(1);

// The mean filter run again and again in a document whose history holds the
// current state and about one more, so that every command drops the oldest
// state and frees its result: freed tables kept for the next (kept) or
// given back to the system before each command (not kept).
void repeatedMean(benchmark::State &state, bool kept)
{
    Document document;
    document.open(QStringLiteral("bench.bmp"), [] { return openedPicture(); });
    const std::uint64_t table = document.loaded().bytes();
    document.setHistoryLimit(2 * table);
    const Command &mean = command(CommandId::Mean);
    for (auto _ : state) {
        if (!kept) {
            state.PauseTiming();
            releaseKeptPixelBlocks();
            state.ResumeTiming();
        }
        document.run(mean, {}, runHere);
        benchmark::DoNotOptimize(document.rightView().present());
    }
    state.counters["dropped"] = document.dropped();
}

void RepeatedMeanKept_Pixtarel(benchmark::State &state)
{
    repeatedMean(state, true);
}
BENCHMARK(RepeatedMeanKept_Pixtarel)->Unit(benchmark::kMillisecond);

void RepeatedMeanFresh_Pixtarel(benchmark::State &state)
{
    repeatedMean(state, false);
}
BENCHMARK(RepeatedMeanFresh_Pixtarel)->Unit(benchmark::kMillisecond);

void RepeatedMean_CvBlur(benchmark::State &state)
{
    const PixelRows &picture = bench::photoLikePicture();
    const cv::Mat source(bench::kSide, bench::kSide, CV_8UC4, const_cast<std::uint8_t *>(picture[0]), picture.rowBytes());
    for (auto _ : state) {
        cv::Mat out;
        cv::blur(source, out, cv::Size(3, 3));
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(RepeatedMean_CvBlur)->Unit(benchmark::kMillisecond);
PIXTAREL_RATIO(RepeatedMeanKept_Pixtarel, RepeatedMean_CvBlur);
PIXTAREL_RATIO(RepeatedMeanFresh_Pixtarel, RepeatedMean_CvBlur);

} // namespace
