// Every operation gives the same bytes on any number of threads, however its
// rows are split, stops with Cancelled when asked to, and otherwise counts
// all it promised. The splits are forced down to one row per step so that
// even the small pictures meet several threads.

#include "core/Progress.h"
#include "core/Rows.h"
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
#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

namespace {

using pixtarel::Cancelled;
using pixtarel::PixelRows;
using pixtarel::Progress;

using Bytes = std::vector<std::uint8_t>;

// Width and height go in ahead of the pixels, so pictures with equal pixels but different shapes
// still compare unequal, as 1x300 and 300x1 would. Rows are fetched one at a time through
// table[y], so nothing here relies on one row following the last in memory.
Bytes bytesOf(const PixelRows &table)
{
    // Room for the two 4-byte ints of size; the copy below fills exactly these bytes and the rows
    // are appended after them.
    Bytes bytes(8);
    const int size[2] = {table.width(), table.height()};
    std::memcpy(bytes.data(), size, sizeof size);
    for (int y = 0; y < table.height(); ++y)
        bytes.insert(bytes.end(), table[y], table[y] + table.rowBytes());
    return bytes;
}

// The two counts come first, then the labels in order, so a wrong count shows even when the labels
// agree.
Bytes bytesOf(const pixtarel::LabelResult &result)
{
    Bytes bytes(sizeof(std::int32_t) * (result.labels.size() + 2));
    const std::int32_t counts[2] = {result.LabelCount, result.MergedCount};
    std::memcpy(bytes.data(), counts, sizeof counts);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!result.labels.empty())
        std::memcpy(bytes.data() + sizeof counts, result.labels.data(), sizeof(std::int32_t) * result.labels.size());
    return bytes;
}

// Compares the object's own bytes, which works only while the type holds its counts directly: a
// pointer or padding inside it would make equal histograms look different.
Bytes bytesOf(const pixtarel::ChannelHistograms &counts)
{
    Bytes bytes(sizeof counts);
    std::memcpy(bytes.data(), &counts, sizeof counts);
    return bytes;
}

// Regions to label and edges to find: each pixel repeats the one above or to
// its left, or takes random bytes.
PixelRows picture(int width, int height, unsigned seed)
{
    // A fixed seed makes the picture the same on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    PixelRows image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *pixel = image[y] + 4 * x;
            // Picks 0 and 1 copy the pixel above, 2 the one to the left, 3 draws new bytes. Where
            // that neighbour does not exist the pixel is drawn too: picks 0 and 1 in the first
            // row, pick 2 in the first column, and so the first pixel whatever the pick.
            const unsigned pick = random() % 4;
            if (pick < 2 && y > 0)
                std::memcpy(pixel, image[y - 1] + 4 * x, 4);
            else if (pick == 2 && x > 0)
                std::memcpy(pixel, pixel - 4, 4);
            else
                for (int c = 0; c < 4; ++c)
                    pixel[c] = static_cast<std::uint8_t>(random());
        }
    return image;
}

// One row of the table of operations. Both functions flatten their result to bytes, so pictures,
// histograms and labels fit one signature and the tests can compare them with a plain ==.
struct Op {
    // Shown in failure traces, and compared as text by the cancel test, which treats "noise"
    // apart; renaming that entry means changing both places.
    const char *name;
    std::function<Bytes(const PixelRows &, Progress *)> run;
    // The plain definition.
    std::function<Bytes(const PixelRows &)> plain;
};

// Runs an operation that writes into a picture it is given. It works on a clone because the source
// is shared by all the operations and thread counts of a test. If rewrite throws Cancelled, the
// exception passes through and the clone is dropped.
template <class Rewrite>
Bytes rewritten(const PixelRows &source, Rewrite rewrite)
{
    PixelRows copy = source.clone();
    rewrite(copy);
    return bytesOf(copy);
}

// The labeling gets no progress, so only the painting is counted and can be cancelled; a cancel
// made beforehand is noticed after the labels are ready.
Bytes painted(const PixelRows &source, Progress *progress)
{
    return bytesOf(pixtarel::paintLabelTable(pixtarel::labelRegions(source), pixtarel::kLabelPalette, progress));
}

// Built on the first call and kept for the tests after it. The inner lambdas capture by reference,
// which is sound because rewritten calls them before the outer lambda returns.
const std::vector<Op> &ops()
{
    using namespace pixtarel;
    static const std::vector<Op> table = {
        {"complement", [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { complement(c, p); }); },
         [](const PixelRows &s) { return rewritten(s, [](PixelRows &c) { complementPlain(c); }); }},
        {"igs", [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { igsQuantize(s, c, p); }); },
         [](const PixelRows &s) { return rewritten(s, [&](PixelRows &c) { igsQuantizePlain(s, c); }); }},
        {"uniform",
         [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { uniformQuantize(s, c, p); }); },
         [](const PixelRows &s) { return rewritten(s, [&](PixelRows &c) { uniformQuantizePlain(s, c); }); }},
        {"threshold",
         [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { threshold(c, 100, p); }); },
         [](const PixelRows &s) { return rewritten(s, [](PixelRows &c) { thresholdPlain(c, 100); }); }},
        {"noise",
         [](const PixelRows &s, Progress *p) {
             // Half the pixels plus one, so the count is at least 1 even for a picture without
             // pixels; 1001x17 gives 17017 / 2 + 1 = 8509. The plain entry must pass the same
             // count and the same 7, or the two would not be comparable.
             return rewritten(s, [&](PixelRows &c) { addImpulseNoise(c, s.width() * s.height() / 2 + 1, 7, p); });
         },
         [](const PixelRows &s) {
             return rewritten(s, [&](PixelRows &c) { addImpulseNoisePlain(c, s.width() * s.height() / 2 + 1, 7); });
         }},
        {"histograms",
         [](const PixelRows &s, Progress *p) {
             // The total is promised here, before the call, one for each row. A picture 0 wide and
             // 5 high still has a height of 5, so without the empty() test it would promise five
             // rows that hold nothing.
             beginProgress(p, s.empty() ? 0 : s.height());
             return bytesOf(channelHistograms(s, p));
         },
         [](const PixelRows &s) { return bytesOf(channelHistogramsPlain(s)); }},
        {"equalize", [](const PixelRows &s, Progress *p) { return bytesOf(equalizeHistogram(s, p)); },
         [](const PixelRows &s) { return bytesOf(equalizeHistogramPlain(s)); }},
        {"mean", [](const PixelRows &s, Progress *p) { return bytesOf(meanFilter(s, p)); },
         [](const PixelRows &s) { return bytesOf(meanFilterPlain(s)); }},
        {"median", [](const PixelRows &s, Progress *p) { return bytesOf(medianFilter(s, p)); },
         [](const PixelRows &s) { return bytesOf(medianFilterPlain(s)); }},
        {"midpoint", [](const PixelRows &s, Progress *p) { return bytesOf(midpointFilter(s, p)); },
         [](const PixelRows &s) { return bytesOf(midpointFilterPlain(s)); }},
        {"prewitt", [](const PixelRows &s, Progress *p) { return bytesOf(prewitt(s, p)); },
         [](const PixelRows &s) { return bytesOf(prewittPlain(s)); }},
        // Written over the picture read, for a run that reads it no more.
        {"equalize in place",
         [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { equalizeHistogramInPlace(c, p); }); },
         [](const PixelRows &s) { return bytesOf(equalizeHistogramPlain(s)); }},
        {"mean in place",
         [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { meanFilterInPlace(c, p); }); },
         [](const PixelRows &s) { return bytesOf(meanFilterPlain(s)); }},
        {"median in place",
         [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { medianFilterInPlace(c, p); }); },
         [](const PixelRows &s) { return bytesOf(medianFilterPlain(s)); }},
        {"midpoint in place",
         [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { midpointFilterInPlace(c, p); }); },
         [](const PixelRows &s) { return bytesOf(midpointFilterPlain(s)); }},
        {"prewitt in place",
         [](const PixelRows &s, Progress *p) { return rewritten(s, [&](PixelRows &c) { prewittInPlace(c, p); }); },
         [](const PixelRows &s) { return bytesOf(prewittPlain(s)); }},
        {"zero order", [](const PixelRows &s, Progress *p) { return bytesOf(enlargeZeroOrder(s, 3, p)); },
         [](const PixelRows &s) { return bytesOf(enlargeZeroOrderPlain(s, 3)); }},
        {"first order", [](const PixelRows &s, Progress *p) { return bytesOf(enlargeFirstOrder(s, 3.0f, p)); },
         [](const PixelRows &s) { return bytesOf(enlargeFirstOrderPlain(s, 3.0f)); }},
        {"label", [](const PixelRows &s, Progress *p) { return bytesOf(labelRegions(s, p)); },
         [](const PixelRows &s) { return bytesOf(labelRegionsPlain(s)); }},
        {"paint labels", painted,
         [](const PixelRows &s) {
             // The labels come from the same labelRegions call as in painted, so a difference in
             // this entry points to the colours or the painting; the labeling has its own entry
             // above.
             const LabelResult labels = labelRegions(s);
             const std::vector<std::uint32_t> colours = labelColoursPlain(labels, kLabelPalette);
             PixelRows out(labels.width, labels.height);
             // Each row's labels start at y * width in one flat array: row 2 of a picture 7 wide
             // starts at label 14.
             for (int y = 0; y < labels.height; ++y)
                 paintLabels(&labels.labels[static_cast<std::size_t>(y) * labels.width], labels.width, colours, out[y]);
             return bytesOf(out);
         }},
    };
    return table;
}

struct Size {
    int width, height;
};
// {7, 40}: split one row a step, several bands of several rows each.
const Size kSizes[] = {{1, 1}, {1, 300}, {300, 1}, {3, 3}, {1001, 17}, {7, 40}};
// Pictures without pixels: nothing to do, and nothing left to count.
const Size kEmptySizes[] = {{0, 0}, {0, 5}, {5, 0}};

// Threads and step size for one scope; all cores and the usual steps after.
class Split {
public:
    // The settings belong to the library, not to this object, so they hold for whatever runs until
    // the scope ends. A stepPixels of 1 forces one row per step; 0 leaves the usual steps.
    Split(int threads, std::int64_t stepPixels)
    {
        pixtarel::setThreadLimit(threads);
        pixtarel::setStepPixelsCap(stepPixels);
    }
    // Goes back to 0 and 0, not to the values found on entry, so Splits must follow one another:
    // an inner one would end the outer one's settings early.
    ~Split()
    {
        pixtarel::setThreadLimit(0);
        pixtarel::setStepPixelsCap(0);
    }
    // A copy would reset the settings at its own end while the first was still in scope.
    Split(const Split &) = delete;
    Split &operator=(const Split &) = delete;
};

TEST(Threads, EveryOperationGivesTheSameBytesOnAnyThreadsAndSplit)
{
    for (const Size &size : kSizes) {
        const PixelRows source = picture(size.width, size.height, 11u + static_cast<unsigned>(size.height));
        for (const Op &op : ops()) {
            SCOPED_TRACE(testing::Message() << op.name << " on " << size.width << "x" << size.height);
            // Declared outside the block so that it outlives the Split, which must end before the
            // loop below makes its own.
            Bytes single;
            {
                // The reference run: one thread, usual steps and no progress, which also shows
                // that a null progress is accepted.
                const Split split(1, 0);
                single = op.run(source, nullptr);
            }
            // Compared inside EXPECT_TRUE so that a failure prints the message and not the bytes.
            EXPECT_TRUE(op.plain(source) == single) << "one thread differs from the plain definition";
            // One thread comes again because these runs also carry a Progress and the one-row
            // steps. Seven threads outnumber the rows of the 1 and 3 row pictures.
            for (const int threads : {1, 2, 7}) {
                for (const std::int64_t stepPixels : {std::int64_t{0}, std::int64_t{1}}) {
                    const Split split(threads, stepPixels);
                    Progress progress;
                    EXPECT_TRUE(op.run(source, &progress) == single)
                        << threads << " threads, " << (stepPixels ? "one row a step" : "usual steps");
                    // Equality catches rows counted twice as well as rows left out.
                    EXPECT_EQ(progress.done(), progress.total()) << threads << " threads";
                }
            }
        }
    }
}

TEST(Threads, PicturesWithoutPixelsCountAllTheyPromise)
{
    for (const Size &size : kEmptySizes)
        for (const Op &op : ops()) {
            SCOPED_TRACE(testing::Message() << op.name << " on " << size.width << "x" << size.height);
            Progress progress;
            // The result is dropped: what matters is that the call returns and that its count
            // matches its promise.
            op.run(PixelRows(size.width, size.height), &progress);
            EXPECT_EQ(progress.done(), progress.total());
        }
}

TEST(Threads, CancelledOperationsThrowWhereverTheyAre)
{
    const PixelRows source = picture(1001, 17, 5u);
    for (const int threads : {1, 2, 7}) {
        const Split split(threads, 1);
        for (const Op &op : ops()) {
            SCOPED_TRACE(testing::Message() << op.name << ", " << threads << " threads");
            // Each run has its own Progress, so this cancel cannot reach the second run.
            Progress before;
            before.cancel();
            EXPECT_THROW(op.run(source, &before), Cancelled) << "cancelled before the call";

            // Cancelled from inside, by whichever thread counts the third row.
            Progress during;
            // Tested with >= because other threads may have counted further by the time done() is
            // read. The min covers totals below 3: with a total of 1 the cancel comes at 1, with
            // 17 at 3.
            during.onAdvance = [&during] {
                if (during.done() >= std::min<std::int64_t>(3, during.total()))
                    during.cancel();
            };
            // The exception is due even when the cancel arrives with the last count, as it can for
            // noise.
            EXPECT_THROW(op.run(source, &during), Cancelled) << "cancelled after a few rows";
            // Noise counts this picture's points in one step; the rest stop
            // at the next step with rows to spare.
            if (std::string_view(op.name) != "noise") {
                // The 17 rows leave room for this: if all seven threads still finished a row after
                // the third was counted, 10 would be done.
                EXPECT_LT(during.done(), during.total()) << "went on after being cancelled";
            }
        }
    }
}

TEST(Threads, CancelledLabelingKeepsNoLabels)
{
    const PixelRows source = picture(40, 30, 3u);
    // Filled by a complete run first, so that finding it empty at the end proves the cancelled
    // call cleared the old labels.
    pixtarel::LabelResult result = pixtarel::labelRegions(source);
    pixtarel::LabelScratch scratch;
    Progress progress;
    progress.onAdvance = [&progress] { progress.cancel(); };
    // This overload writes into the caller's result, which outlives the exception, so stale or
    // half-made labels could otherwise be taken for finished ones.
    EXPECT_THROW(pixtarel::labelRegions(source, result, scratch, &progress), Cancelled);
    EXPECT_TRUE(result.labels.empty());
}

} // namespace
