// Region labeling beside OpenCV's connectedComponents (4-connectivity, 32-bit
// labels, one thread) on the same binary pictures, plus ours alone on a colour
// picture of millions of small regions, where OpenCV has nothing to compare.
//
// connectedComponents takes a one-channel mask, ours the picture's pixels; so
// OpenCV is timed on the mask alone and also from the same picture bytes
// (4-channel BGRX) and from the 3-channel BGR that cv::imread gives, through
// cv::cvtColor to grey and cv::threshold first.
//
// "Reused": both reuse: both sides write into outputs kept from the previous
// call (our result and scratch, OpenCV's grey, mask and label matrices;
// OpenCV still allocates its own internal tables). "Fresh": both fresh: both
// allocate their outputs anew on every call. The whole window command (fresh
// labeling plus painting) compares with OpenCV's fresh labeling.
//
// Beside them: ours counting a live Progress (...OursProgress, against the
// same run without: what the counting costs), the whole command with colours
// fixed by label alone (what keeping neighbours apart costs), the choice of
// colours alone,
// and the whole-table painting on one thread and on all cores (labeling
// itself stays on one thread).

#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"
#include "ops/segment/RegionTable.h"

#include "BenchPicture.h"
#include "BenchRatios.h"
#include "BenchThreads.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using pixtarel::LabelResult;
using pixtarel::LabelScratch;
using pixtarel::PixelRows;
using pixtarel::bench::kSide;
using pixtarel::bench::timeRuns;

namespace {

struct Binary {
    cv::Mat mask;    // 0 or 255, for OpenCV
    PixelRows rows;  // the same picture as black and white pixels
    cv::Mat bgrx;    // rows' bytes
    cv::Mat bgr;     // as cv::imread would give them
};

Binary fromMask(cv::Mat mask)
{
    Binary b{mask, PixelRows(mask.cols, mask.rows), cv::Mat(mask.rows, mask.cols, CV_8UC4), cv::Mat()};
    for (int y = 0; y < mask.rows; ++y) {
        const std::uint8_t *in = mask.ptr<std::uint8_t>(y);
        std::uint8_t *out = b.rows[y];
        for (int x = 0; x < mask.cols; ++x) {
            out[4 * x + 0] = out[4 * x + 1] = out[4 * x + 2] = in[x];
            out[4 * x + 3] = 255;
        }
        std::memcpy(b.bgrx.ptr(y), out, b.rows.rowBytes());
    }
    cv::cvtColor(b.bgrx, b.bgr, cv::COLOR_BGRA2BGR);
    return b;
}

// A stand-in for a thresholded photograph: smooth shading, a few large soft
// shapes and fine grain, cut at mid grey. Large regions with ragged edges and
// many specks, as thresholding a real photograph gives.
const Binary &photograph()
{
    static const Binary picture = [] {
        cv::Mat grey(kSide, kSide, CV_8U);
        std::mt19937 random(1);
        std::normal_distribution<float> grain(0.0f, 18.0f);
        for (int y = 0; y < kSide; ++y) {
            std::uint8_t *row = grey.ptr<std::uint8_t>(y);
            for (int x = 0; x < kSide; ++x) {
                const float u = x / float(kSide), v = y / float(kSide);
                float value = 70 + 110 * u * v + 40 * std::sin(9 * u + 4 * v) * std::cos(7 * v - 3 * u)
                    + 25 * std::sin(60 * u) * std::sin(45 * v) + grain(random);
                row[x] = cv::saturate_cast<std::uint8_t>(value);
            }
        }
        cv::GaussianBlur(grey, grey, cv::Size(5, 5), 1.2);
        cv::Mat mask;
        cv::threshold(grey, mask, 127, 255, cv::THRESH_BINARY);
        return fromMask(mask);
    }();
    return picture;
}

// Each pixel black or white by a coin toss: about a million regions.
const Binary &coinTosses()
{
    static const Binary picture = [] {
        cv::Mat mask(kSide, kSide, CV_8U);
        std::mt19937 random(2);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                mask.at<std::uint8_t>(y, x) = random() & 1 ? 255 : 0;
        return fromMask(mask);
    }();
    return picture;
}

// Four colours at random: millions of regions, most of them single pixels.
const PixelRows &colourSpeckle()
{
    static const PixelRows picture = [] {
        PixelRows rows(kSide, kSide);
        std::mt19937 random(3);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const unsigned c = random() & 3;
                std::uint8_t *p = rows[y] + 4 * x;
                p[0] = c & 1 ? 220 : 30;
                p[1] = c & 2 ? 220 : 30;
                p[2] = 90;
                p[3] = 255;
            }
        }
        return rows;
    }();
    return picture;
}

const Binary &pictureFor(int which) { return which == 0 ? photograph() : coinTosses(); }

void report(benchmark::State &state, const LabelResult &r)
{
    state.counters["labels"] = r.LabelCount;
    state.counters["regions"] = r.regionCount();
}

void BM_Label_OursReused(benchmark::State &state)
{
    const Binary &in = pictureFor(static_cast<int>(state.range(0)));
    LabelResult result;
    LabelScratch scratch;
    timeRuns(state, [&] {
        pixtarel::labelRegions(in.rows, result, scratch);
        benchmark::DoNotOptimize(result.labels.data());
    });
    report(state, result);
}

void BM_Label_CvMaskReused(benchmark::State &state)
{
    const Binary &in = pictureFor(static_cast<int>(state.range(0)));
    cv::Mat labels;
    int count = 0;
    timeRuns(state, [&] {
        count = cv::connectedComponents(in.mask, labels, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    });
    state.counters["regions"] = count;
}

void fromPixelsReused(benchmark::State &state, const cv::Mat &pixels, int toGrey)
{
    cv::Mat grey, mask, labels;
    timeRuns(state, [&] {
        cv::cvtColor(pixels, grey, toGrey);
        cv::threshold(grey, mask, 127, 255, cv::THRESH_BINARY);
        cv::connectedComponents(mask, labels, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    });
}
void BM_Label_CvBGRXReused(benchmark::State &state)
{
    fromPixelsReused(state, pictureFor(static_cast<int>(state.range(0))).bgrx, cv::COLOR_BGRA2GRAY);
}
void BM_Label_CvBGRReused(benchmark::State &state)
{
    fromPixelsReused(state, pictureFor(static_cast<int>(state.range(0))).bgr, cv::COLOR_BGR2GRAY);
}

void BM_Label_OursFresh(benchmark::State &state)
{
    const Binary &in = pictureFor(static_cast<int>(state.range(0)));
    timeRuns(state, [&] {
        LabelResult result = pixtarel::labelRegions(in.rows);
        benchmark::DoNotOptimize(result.labels.data());
    });
}

void BM_Label_CvMaskFresh(benchmark::State &state)
{
    const Binary &in = pictureFor(static_cast<int>(state.range(0)));
    timeRuns(state, [&] {
        cv::Mat labels;
        cv::connectedComponents(in.mask, labels, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    });
}

void fromPixelsFresh(benchmark::State &state, const cv::Mat &pixels, int toGrey)
{
    timeRuns(state, [&] {
        cv::Mat grey, mask, labels;
        cv::cvtColor(pixels, grey, toGrey);
        cv::threshold(grey, mask, 127, 255, cv::THRESH_BINARY);
        cv::connectedComponents(mask, labels, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    });
}
void BM_Label_CvBGRXFresh(benchmark::State &state)
{
    fromPixelsFresh(state, pictureFor(static_cast<int>(state.range(0))).bgrx, cv::COLOR_BGRA2GRAY);
}
void BM_Label_CvBGRFresh(benchmark::State &state)
{
    fromPixelsFresh(state, pictureFor(static_cast<int>(state.range(0))).bgr, cv::COLOR_BGR2GRAY);
}

// The window's whole command: a fresh labeling, its regions' colours chosen
// apart from their neighbours', then every pixel painted in its region's
// colour into a picture that already exists (the view's).
void BM_Label_OursAndPaint(benchmark::State &state)
{
    const Binary &in = pictureFor(static_cast<int>(state.range(0)));
    PixelRows view(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        std::fill_n(view[y], view.rowBytes(), std::uint8_t{0});
    timeRuns(state, [&] {
        const LabelResult result = pixtarel::labelRegions(in.rows);
        const std::vector<std::uint32_t> colours = pixtarel::labelColours(result, pixtarel::kLabelPalette);
        for (int y = 0; y < kSide; ++y)
            pixtarel::paintLabels(&result.labels[static_cast<std::size_t>(y) * kSide], kSide, colours, view[y]);
        benchmark::DoNotOptimize(view[0]);
    });
}

// The same command with each label's colour fixed by the label alone (its
// palette entry, or its own vivid hue), the regions it touches not looked
// at: what the window's labeling cost before colours kept neighbours apart.
void BM_Label_OursAndPaintFixedColours(benchmark::State &state)
{
    const Binary &in = pictureFor(static_cast<int>(state.range(0)));
    PixelRows view(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        std::fill_n(view[y], view.rowBytes(), std::uint8_t{0});
    timeRuns(state, [&] {
        const LabelResult result = pixtarel::labelRegions(in.rows);
        std::vector<std::uint32_t> colours(static_cast<std::size_t>(result.LabelCount));
        for (std::int32_t label = 0; label < result.LabelCount; ++label)
            colours[static_cast<std::size_t>(label)] =
                label < 17 ? pixtarel::kLabelPalette[static_cast<std::size_t>(label)]
                           : pixtarel::generatedColour(pixtarel::generatedChoice(label, 0));
        for (int y = 0; y < kSide; ++y)
            pixtarel::paintLabels(&result.labels[static_cast<std::size_t>(y) * kSide], kSide, colours, view[y]);
        benchmark::DoNotOptimize(view[0]);
    });
}

// Choosing the colours alone, from a labeling done before timing: finding
// which regions touch, then each label's colour in turn.
void BM_Colours_Ours(benchmark::State &state)
{
    const LabelResult result = pixtarel::labelRegions(pictureFor(static_cast<int>(state.range(0))).rows);
    timeRuns(state, [&] {
        const std::vector<std::uint32_t> colours = pixtarel::labelColours(result, pixtarel::kLabelPalette);
        benchmark::DoNotOptimize(colours.data());
    });
}

void BM_Label_OursColourSpeckle(benchmark::State &state)
{
    const PixelRows &in = colourSpeckle();
    LabelResult result;
    LabelScratch scratch;
    timeRuns(state, [&] {
        pixtarel::labelRegions(in, result, scratch);
        benchmark::DoNotOptimize(result.labels.data());
    });
    report(state, result);
}


void BM_Label_OursFreshProgress(benchmark::State &state)
{
    const Binary &in = pictureFor(static_cast<int>(state.range(0)));
    pixtarel::Progress progress;
    timeRuns(state, [&] {
        LabelResult result = pixtarel::labelRegions(in.rows, &progress);
        benchmark::DoNotOptimize(result.labels.data());
    });
}

// The colours chosen and every pixel painted, into a new table as the window
// paints it.
void paintOurs(benchmark::State &state, pixtarel::Progress *progress)
{
    const LabelResult result = pixtarel::labelRegions(pictureFor(static_cast<int>(state.range(0))).rows);
    timeRuns(state, [&] {
        PixelRows painted = pixtarel::paintLabelTable(result, pixtarel::kLabelPalette, progress);
        benchmark::DoNotOptimize(painted[0]);
    });
}
void BM_Paint_Ours(benchmark::State &state) { paintOurs(state, nullptr); }
void BM_Paint_OursProgress(benchmark::State &state)
{
    pixtarel::Progress progress;
    paintOurs(state, &progress);
}
void BM_Paint_OursCores(benchmark::State &state)
{
    const pixtarel::bench::AllCores cores;
    paintOurs(state, nullptr);
}

// The regions table (area, box, centroid, first pixel) from a labeling done
// before timing, against the labeling itself: the table is to cost no more.
void BM_Regions_OursTable(benchmark::State &state)
{
    const LabelResult result = pixtarel::labelRegions(pictureFor(static_cast<int>(state.range(0))).rows);
    std::size_t rows = 0;
    timeRuns(state, [&] {
        const std::vector<pixtarel::Region> table = pixtarel::regionTable(result);
        rows = table.size();
        benchmark::DoNotOptimize(table.data());
    });
    state.counters["regions"] = static_cast<double>(rows);
}

// The same table from a result painted as the window paints it, which keeps
// the colours painted for the table to take.
void BM_Regions_OursTablePainted(benchmark::State &state)
{
    LabelResult result = pixtarel::labelRegions(pictureFor(static_cast<int>(state.range(0))).rows);
    (void)pixtarel::paintLabelTable(result, pixtarel::kLabelPalette);
    timeRuns(state, [&] {
        const std::vector<pixtarel::Region> table = pixtarel::regionTable(result);
        benchmark::DoNotOptimize(table.data());
    });
}

// Argument: 0 the thresholded photograph, 1 the coin tosses.
BENCHMARK(BM_Label_OursReused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_CvMaskReused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_CvBGRXReused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_CvBGRReused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_OursFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_CvMaskFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_CvBGRXFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_CvBGRFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_OursAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_OursAndPaintFixedColours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colours_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Label_OursColourSpeckle)->Unit(benchmark::kMillisecond);

PIXTAREL_RATIO(BM_Label_OursReused, BM_Label_CvMaskReused);
PIXTAREL_RATIO(BM_Label_OursReused, BM_Label_CvBGRXReused);
PIXTAREL_RATIO(BM_Label_OursReused, BM_Label_CvBGRReused);
PIXTAREL_RATIO(BM_Label_OursFresh, BM_Label_CvMaskFresh);
PIXTAREL_RATIO(BM_Label_OursFresh, BM_Label_CvBGRXFresh);
PIXTAREL_RATIO(BM_Label_OursFresh, BM_Label_CvBGRFresh);
PIXTAREL_RATIO(BM_Label_OursAndPaint, BM_Label_CvMaskFresh);
PIXTAREL_RATIO(BM_Label_OursAndPaint, BM_Label_CvBGRXFresh);

BENCHMARK(BM_Regions_OursTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regions_OursTablePainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
PIXTAREL_RATIO(BM_Regions_OursTable, BM_Label_OursFresh);
PIXTAREL_RATIO(BM_Regions_OursTablePainted, BM_Label_OursFresh);
PIXTAREL_RATIO(BM_Colours_Ours, BM_Label_OursFresh);
// What keeping the colours of touching regions apart costs the whole command.
PIXTAREL_RATIO(BM_Label_OursAndPaint, BM_Label_OursAndPaintFixedColours);

BENCHMARK(BM_Label_OursFreshProgress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint_OursProgress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint_OursCores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

PIXTAREL_RATIO(BM_Label_OursFreshProgress, BM_Label_OursFresh);
PIXTAREL_RATIO(BM_Paint_OursProgress, BM_Paint_Ours);
PIXTAREL_RATIO(BM_Paint_OursCores, BM_Paint_Ours);

} // namespace
