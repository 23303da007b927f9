// Step Through: every frame of a command's walk is the right view as the
// command's plain definition leaves it after that many pixels, draws or
// table entries; the state at each step is what an independent computation
// finds there; and walking back and forth lands on the same frames.
#include "document/StepThrough.h"

#include "SameTables.h"

#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"
#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

namespace pixtarel {
namespace {

using kit::sameBytes;

// Calls rgb once per pixel in reading order, row by row. A callback that draws from a generator,
// as photo's does, depends on that order to give the same picture each time.
PixelRows pictureOf(int width, int height, const std::function<std::array<int, 3>(int x, int y)> &rgb)
{
    PixelRows table(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> v = rgb(x, y);
            // A row pointer addresses bytes, and a pixel takes four of them, so pixel x starts at
            // byte 4 * x.
            std::uint8_t *p = table[y] + 4 * x;
            // The casts wrap silently outside 0 to 255, so callbacks must keep their values in
            // range themselves: photo clamps, the others choose formulas that fit.
            p[kRed] = static_cast<std::uint8_t>(v[0]);
            p[kGreen] = static_cast<std::uint8_t>(v[1]);
            p[kBlue] = static_cast<std::uint8_t>(v[2]);
            p[kFourth] = 0xFF;
        }
    return table;
}

// Shading with grain, highlights past 240 (IGS resets) and deep shadows.
PixelRows photo()
{
    // A fixed seed, made anew on each call, so every call within a run returns the same picture.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> grain(-25, 25);
    return pictureOf(13, 9, [&](int x, int y) {
        // base runs from -20 to 279 and wraps inside the picture: (12, 8) gives 364 % 300 - 20 =
        // 44, while (0, 0) gives -20. Values leave the byte range at both ends even before the
        // grain, hence the clamps.
        const int base = (x * 23 + y * 11) % 300 - 20;
        // Braced initialisers are evaluated left to right, so the three grain draws always fall to
        // the channels in the same order.
        return std::array<int, 3>{std::clamp(base + grain(random), 0, 255),
                                  std::clamp(250 - base / 2 + grain(random), 0, 255),
                                  std::clamp(x * 19 + grain(random), 0, 255)};
    });
}

// Two white U shapes on black, and a W: each arm gets its own provisional
// label, merged where the bottom joins them.
PixelRows shapesU()
{
    static const char *rows[] = {
        "#..#.#.#.#..",
        "#..#.#.#.#..",
        "#..#.#.#.#.#",
        "####.#####.#",
        "...........#",
        "#.#.#......#",
        "#####..###.#",
        "......##.###",
    };
    // The size must match the strings above: 12 characters in each of 8 rows. A larger size would
    // read past them.
    return pictureOf(12, 8, [](int x, int y) {
        const int v = rows[y][x] == '#' ? 255 : 0;
        return std::array<int, 3>{v, v, v};
    });
}

PixelRows oneRow()
{
    // Stays within a byte without clamping: at x = 16 red is 240 and green 202, and blue is 0, 120
    // or 240. Green starts at 250, so the row also holds values that trigger the IGS reset.
    return pictureOf(17, 1, [](int x, int) { return std::array<int, 3>{x * 15, 250 - x * 3, x % 3 * 120}; });
}

// The runner handed to Document::run: it does the work on the calling thread with a fresh
// Progress, so the work is finished when it returns. The flag is ignored and the answer is always
// true.
bool runHere(const std::function<void(Progress &)> &work, bool)
{
    Progress progress;
    work(progress);
    return true;
}

// One picture and one command to run on it. The pointer is to a string literal, so copies held by
// the test framework stay valid; documentFor takes any name it doesn't know as the one-row
// picture.
struct Case {
    const char *picture;
    CommandId id;
};

// Each command's typed value in the table.
Typed typedFor(CommandId id)
{
    // These values are repeated as constants elsewhere: plainResult uses 3 and 100, and the noise
    // test counts on 30 draws. Change them together.
    switch (id) {
    case CommandId::AddNoise: return Typed::of(30);
    case CommandId::ZeroOrder:
    case CommandId::FirstOrder: return Typed::of(3);
    case CommandId::Threshold: return Typed::of(100);
    default: return {};
    }
}

// What the command's plain definition makes of what it read, colours only
// (the fourth bytes are the view's); noise with `points` of its draws.
PixelRows plainResult(CommandId id, const PixelRows &read, const PixelRows &working, std::int32_t points)
{
    // An operation added to the command table joins everyCase by itself, so it needs a case here
    // too; otherwise the default's empty table stands for its result.
    switch (id) {
    case CommandId::AddNoise: {
        // Noise is laid over the working image, not over what the command read.
        PixelRows out = working.clone();
        // 99 is the seed documentFor gives the document. With the same seed, asking for k points
        // repeats the first k draws of the full run, which is what makes a partial frame
        // computable.
        addImpulseNoisePlain(out, points, 99);
        return out;
    }
    case CommandId::Igs: {
        // The quantizers read one table and write into another, so the output begins as a copy of
        // the working image.
        PixelRows out = working.clone();
        igsQuantizePlain(read, out);
        return out;
    }
    case CommandId::Uniform: {
        PixelRows out = working.clone();
        uniformQuantizePlain(read, out);
        return out;
    }
    case CommandId::Complement: {
        // This definition and the threshold work in place, so they get a clone; the caller uses
        // read again for every frame.
        PixelRows out = read.clone();
        complementPlain(out);
        return out;
    }
    case CommandId::Threshold: {
        PixelRows out = read.clone();
        thresholdPlain(out, 100);
        return out;
    }
    case CommandId::Mean: return meanFilterPlain(read);
    case CommandId::Midpoint: return midpointFilterPlain(read);
    case CommandId::Median: return medianFilterPlain(read);
    case CommandId::ZeroOrder: return enlargeZeroOrderPlain(read, 3);
    case CommandId::FirstOrder: return enlargeFirstOrderPlain(read, 3.0f);
    case CommandId::Equalize: return equalizeHistogramPlain(read);
    case CommandId::Prewitt: return prewittPlain(read);
    case CommandId::Label: return paintLabelTable(labelRegionsPlain(read), kLabelPalette);
    default: return {};
    }
}

// Where a picture's case stands before the command: opened, or enlarged by
// zero order first so that the right view is larger than the working image.
Document documentFor(const char *picture)
{
    Document document;
    // Fixes the seed so that plainResult and the noise test can repeat the same draws.
    document.noiseSeed = [] { return 99u; };
    // Reports the largest possible amount, so the result doesn't hang on the memory of the machine
    // running the tests.
    document.freeMemory = [] { return UINT64_MAX; };
    const std::string name = picture;
    const PixelRows table = name == "photo" || name == "after an enlargement" ? photo()
                            : name == "U shapes"                             ? shapesU()
                                                                             : oneRow();
    // The loader hands over a clone, leaving the local table as it was.
    document.open(QStringLiteral("in.bmp"), [&] { return table.clone(); });
    if (name == "after an enlargement")
        EXPECT_TRUE(document.run(command(CommandId::ZeroOrder), Typed::of(2), runHere));
    return document;
}

std::vector<Case> everyCase()
{
    // Crosses the four pictures with every command of kind Operation, taken from the command table
    // itself, so a new operation is tested without a change here.
    std::vector<Case> cases;
    for (const char *picture : {"photo", "U shapes", "one row", "after an enlargement"})
        for (const Command &c : commands())
            if (c.kind == Kind::Operation)
                cases.push_back({picture, c.id});
    return cases;
}

// Carries no state of its own: each case builds its document afresh, so cases can run in any
// order.
class EveryCommand : public ::testing::TestWithParam<Case> {};

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    // The picture's name and the command's batch word together keep the names distinct, as the
    // test framework requires.
    std::string name = std::string(info.param.picture) + "_" + command(info.param.id).batchWord;
    // Test names may hold only letters, digits and underscores, so the spaces in the picture names
    // must go. The cast is needed because isalnum is undefined for negative char values.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// The right view after k steps, made independently: the view before, with
// the colours of the plain definition's result over the pixels written.
PixelRows expectedFrame(const Trace &trace, const Case &c, const PixelRows &before, const PixelRows &after,
                        const PixelRows &read, const PixelRows &working, std::int64_t k)
{
    // The caller passes the trace's own starting frame as before, which already has the size of
    // the final view.
    PixelRows frame = before.clone();
    const auto written = [&](int x, int y) {
        // the fourth byte as the view keeps it; the colours from the definition
        std::memcpy(frame[y] + 4 * x + kFourth, after[y] + 4 * x + kFourth, 1);
    };
    // Noise steps are draws, not pixels, and one pixel may be hit twice. The frame is therefore
    // made by running k draws afresh and copying all the colours, leaving the fourth bytes as they
    // started.
    if (c.id == CommandId::AddNoise) {
        const PixelRows noisy = plainResult(c.id, read, working, static_cast<std::int32_t>(k));
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x)
                std::memcpy(frame[y] + 4 * x, noisy[y] + 4 * x, 3);
        return frame;
    }
    const PixelRows result = plainResult(c.id, read, working, 0);
    const std::int64_t pixels = std::int64_t{result.width()} * result.height();
    // Steps before first only count or fill tables and leave the frame alone. For equalization on
    // the 13 by 9 photo there are 746 steps and 117 pixels, so first is 629 and step 630 writes
    // the first pixel.
    const std::int64_t first = trace.steps() - pixels; // the pixels are written last, in reading order
    // The clamp gives no pixels while k is still within the earlier phases, where k - first is
    // negative.
    for (std::int64_t i = 0; i < std::clamp<std::int64_t>(k - first, 0, pixels); ++i) {
        // Uses the result's width, not the frame's: after an enlargement the view can be wider
        // than the result. With width 13, i = 29 is pixel (3, 2).
        const int x = static_cast<int>(i % result.width()), y = static_cast<int>(i / result.width());
        std::memcpy(frame[y] + 4 * x, result[y] + 4 * x, 3);
        written(x, y);
    }
    return frame;
}

TEST_P(EveryCommand, EveryFrameIsThePlainDefinitionRunThatFar)
{
    const Case c = GetParam();
    Document document = documentFor(c.picture);
    // Both copies must be taken before the run, which may replace the view and the working image.
    const PixelRows before = document.rightView().clone();
    const PixelRows working = document.working().clone();
    ASSERT_TRUE(document.run(command(c.id), typedFor(c.id), runHere));
    const std::unique_ptr<Trace> trace = traceLastStep(document);
    // A reference into the document, so the document must stay alive and unchanged for the rest of
    // the test.
    const PixelRows &read = document.lastRead();

    PixelRows frame = trace->start();
    std::int64_t at = 0;
    // Runs from 0 to steps() inclusive, since n steps have n + 1 frames. The first move goes from
    // 0 to 0 and must leave the starting frame as it is.
    for (std::int64_t k = 0; k <= trace->steps(); ++k) {
        trace->move(frame, at, k);
        at = k;
        // The view's size never changes; the frame before the step is the
        // view as it stood, but for an enlargement's larger view.
        ASSERT_TRUE(sameBytes(frame, expectedFrame(*trace, c, trace->start(), document.rightView(), read, working, k)))
            << "after " << k << " of " << trace->steps() << " steps";
    }
    EXPECT_TRUE(sameBytes(frame, document.rightView())) << "the last frame is the result";
    // The first frame is the view as it stood; a command that rewrites the
    // working image starts from that image, over a larger view's top-left.
    if (command(c.id).goes == Goes::WorkingImage) {
        const bool sameSize = working.width() == before.width() && working.height() == before.height();
        PixelRows start = sameSize ? working.clone() : before.clone();
        // Skipped when the sizes agree, as start is then already the whole working image.
        // Otherwise only the top-left corner is replaced and the rest of the larger view stays.
        for (int y = 0; y < working.height() && !sameSize; ++y)
            for (int x = 0; x < working.width(); ++x) {
                std::memcpy(start[y] + 4 * x, working[y] + 4 * x, 3);
                start[y][4 * x + kFourth] = 0xFF;
            }
        EXPECT_TRUE(sameBytes(trace->start(), start));
    } else if (command(c.id).goes == Goes::View) {
        EXPECT_TRUE(sameBytes(trace->start(), before));
    } else {
        // An enlargement's view takes its size: the old view, black beyond it.
        const PixelRows start = trace->start();
        for (int y = 0; y < start.height(); ++y)
            for (int x = 0; x < start.width(); ++x) {
                const bool old = x < before.width() && y < before.height();
                EXPECT_EQ(rgbAt(start, x, y), old ? rgbAt(before, x, y) : (std::array<int, 3>{0, 0, 0}));
            }
    }

    // Back and forth, by single steps and by jumps, lands on the frames made afresh.
    std::mt19937 random(5);
    // The frame and its position carry over from the loop above, so the walk sets out from the
    // last step. An error in undoing a step would stay in the frame and show up in later
    // comparisons.
    for (int walk = 0; walk < 40; ++walk) {
        std::uniform_int_distribution<std::int64_t> anywhere(0, trace->steps());
        // Every third walk is a single step: back on even walks (0, 6, 12) and forward on odd ones
        // (3, 9, 15), held at the ends. The others jump anywhere, in either direction.
        const std::int64_t to = walk % 3 == 0 ? std::clamp<std::int64_t>(at + (walk % 2 ? 1 : -1), 0, trace->steps())
                                              : anywhere(random);
        trace->move(frame, at, to);
        at = to;
        // The reference frame goes straight from the start, so it depends on forward moves alone,
        // which the first loop has checked against the plain definitions.
        PixelRows fresh = trace->start();
        trace->move(fresh, 0, to);
        ASSERT_TRUE(sameBytes(frame, fresh)) << "walked to " << to;
    }

    // What each writing step says it wrote is the result's pixel, and the
    // step that writes a pixel is the one that visits it.
    for (std::int64_t k = 1; k <= trace->steps(); ++k) {
        const TraceState s = trace->state(k);
        EXPECT_EQ(s.done, k);
        // Counting and table phases change no pixel, so there is no written value to compare.
        if (!trace->phases()[static_cast<std::size_t>(s.phase)].writes)
            continue;
        ASSERT_TRUE(s.pixel && s.value);
        PixelRows fresh = trace->start();
        trace->move(fresh, 0, k);
        EXPECT_EQ(*s.value, rgbAt(fresh, s.pixel->x, s.pixel->y)) << "step " << k;
        // stepOf counts from 0 while state(k) describes the view after k steps, hence k - 1. Noise
        // is left out because a later draw may hit the same pixel, and stepOf then names that
        // later one.
        if (c.id != CommandId::AddNoise)
            EXPECT_EQ(trace->stepOf(s.pixel->x, s.pixel->y), k - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(StepThrough, EveryCommand, ::testing::ValuesIn(everyCase()), caseName);

// The last step, made again on its own, for the state tests.
struct Stepped {
    // Declared before the trace so that it is destroyed after it: members go in reverse order.
    Document document;
    std::unique_ptr<Trace> trace;
};

Stepped stepped(const char *picture, CommandId id)
{
    Stepped s{documentFor(picture), nullptr};
    // EXPECT, not ASSERT: a fatal assertion returns from the function without a value, which a
    // function returning Stepped doesn't allow.
    EXPECT_TRUE(s.document.run(command(id), typedFor(id), runHere));
    s.trace = traceLastStep(s.document);
    return s;
}

TEST(StepThroughState, IgsCarriesAlongTheRowAndResetsAt240)
{
    for (const char *picture : {"photo", "one row"}) {
        const Stepped s = stepped(picture, CommandId::Igs);
        const PixelRows &org = s.document.lastRead();
        int resets = 0;
        for (int y = 0; y < org.height(); ++y) {
            // Declared inside the row loop, so each row starts with no carry; nothing passes from
            // the end of one row to the next.
            std::array<unsigned, 3> sum{};
            for (int x = 0; x < org.width(); ++x) {
                // The state after a pixel's step is one past its index: pixel (3, 2) at width 13
                // is index 29, state 30.
                const TraceState st = s.trace->state(std::int64_t{y} * org.width() + x + 1);
                ASSERT_TRUE(st.igs);
                for (std::size_t i = 0; i < 3; ++i) {
                    const unsigned v = org[y][4 * x + kExplainedChannels[i]];
                    // The carry is the low four bits of the previous sum in the same channel. A
                    // sum of 100 puts out 96 and carries 4, so a following 60 becomes 64.
                    const unsigned carry = sum[i] % 16;
                    // Without the reset, 250 plus a carry of 15 would pass 255. Below 240 the sum
                    // reaches at most 239 + 15 = 254.
                    sum[i] = v >= 240 ? v : v + carry;
                    EXPECT_EQ(st.igs->carryIn[i], static_cast<int>(carry));
                    EXPECT_EQ(st.igs->sum[i], static_cast<int>(sum[i]));
                    EXPECT_EQ(st.igs->output[i], static_cast<int>(sum[i] / 16 * 16));
                    EXPECT_EQ(st.igs->reset[i], v >= 240);
                    resets += v >= 240;
                }
            }
        }
        // Makes sure the picture really exercised the reset; otherwise the checks above would pass
        // without testing it.
        EXPECT_GT(resets, 0) << picture;
    }
}

TEST(StepThroughState, EqualizationCountsThenTablesThenPixels)
{
    const Stepped s = stepped("photo", CommandId::Equalize);
    const PixelRows &cur = s.document.lastRead();
    const std::int64_t pixels = std::int64_t{cur.width()} * cur.height();
    ASSERT_EQ(s.trace->phases().size(), 4u);
    // One step for each pixel counted, 256 for the cumulative table, 256 for the map and one for
    // each pixel written: 117 + 256 + 256 + 117 = 746 here.
    EXPECT_EQ(s.trace->steps(), 2 * pixels + 512);
    std::array<ChannelCounts, 3> counts{};
    // The comparison comes before pixel k is added, so state(k) must hold exactly the first k
    // pixels.
    for (std::int64_t k = 0; k <= pixels; ++k) {
        const TraceState st = s.trace->state(k);
        ASSERT_TRUE(st.equalize);
        EXPECT_EQ(st.equalize->counts, counts) << "after " << k << " pixels counted";
        // At k == pixels there is no pixel left to read. The counts are then complete, and the
        // table checks below rely on that.
        if (k < pixels)
            for (std::size_t i = 0; i < 3; ++i)
                ++counts[i][cur[static_cast<int>(k / cur.width())][4 * (k % cur.width()) + kExplainedChannels[i]]];
    }
    // Both table phases in one run: at entry 300 the cumulative table is full at 256, 44 map
    // entries are done, and the entry just made is 43.
    for (int entry = 0; entry <= 512; ++entry) {
        const TraceState st = s.trace->state(pixels + entry);
        EXPECT_EQ(st.equalize->cumulativeDone, std::min(entry, 256));
        EXPECT_EQ(st.equalize->mapDone, std::max(0, entry - 256));
        // Entry 0 is still the end of the counting phase, so no table entry has been made yet.
        if (entry > 0 && entry <= 512)
            EXPECT_EQ(st.equalize->entry, (entry - 1) % 256);
        for (std::size_t i = 0; i < 3; ++i) {
            const ChannelMap map = equalizationMap(counts[i]);
            // Summed in float, one count at a time, so it can be compared for exact equality with
            // the trace's table. Only the entries already filled are checked.
            float sum = 0;
            for (int v = 0; v < st.equalize->cumulativeDone; ++v)
                EXPECT_EQ(st.equalize->cumulative[i][v], sum += static_cast<float>(counts[i][v]));
            for (int v = 0; v < st.equalize->mapDone; ++v)
                EXPECT_EQ(st.equalize->map[i][v], map[v]);
        }
    }
}

TEST(StepThroughState, LabelingHandsOutLabelsFindsPairsAndResolvesThem)
{
    for (const char *picture : {"U shapes", "photo", "one row"}) {
        const Stepped s = stepped(picture, CommandId::Label);
        const PixelRows &org = s.document.lastRead();
        const LabelResult plain = labelRegionsPlain(org);
        const LabelTrace traced = traceLabels(org, plain);
        const std::int64_t pixels = std::int64_t{org.width()} * org.height();
        // One step for each pixel labelled, one for each provisional label resolved and one for
        // each pixel painted.
        ASSERT_EQ(s.trace->steps(), 2 * pixels + plain.LabelCount) << picture;

        // The pairs the explanations find, region by region, are those found.
        std::set<std::pair<std::int32_t, std::int32_t>> expectedPairs;
        // Pairs are stored smaller label first, here and below, so the same two labels met in the
        // opposite order count as one pair.
        for (const auto &[label, facts] : traced.regions)
            for (auto [a, b] : facts.pairs)
                expectedPairs.insert({std::min(a, b), std::max(a, b)});
        const TraceState end = s.trace->state(s.trace->steps());
        std::set<std::pair<std::int32_t, std::int32_t>> found;
        for (const LabelPair &pair : end.label->pairs)
            found.insert({std::min(pair.left, pair.upper), std::max(pair.left, pair.upper)});
        EXPECT_EQ(found, expectedPairs) << picture;
        // The set drops duplicates, so equal sizes mean the trace listed no pair twice, in either
        // order.
        EXPECT_EQ(found.size(), end.label->pairs.size()) << "each pair once";
        // Guards the test itself: this picture must produce merges, or the pair checks would
        // compare empty sets.
        if (std::string(picture) == "U shapes")
            EXPECT_GE(found.size(), 3u);
        EXPECT_EQ(end.label->merged, plain.MergedCount);
        EXPECT_EQ(end.label->regions, plain.regionCount());

        std::int32_t handed = 0;
        std::size_t pairsSoFar = 0;
        for (std::int64_t k = 1; k <= pixels; ++k) {
            const TraceState st = s.trace->state(k);
            const std::int32_t provisional = traced.provisional[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(st.label->provisional, provisional);
            // Labels count from 0, so the highest seen so far plus one must equal the number
            // handed out.
            handed = std::max(handed, provisional + 1);
            EXPECT_EQ(st.label->handedOut, handed);
            // Pairs may only be added as the scan goes on, and newPair must be set on exactly the
            // steps where the list grew.
            EXPECT_GE(st.label->pairs.size(), pairsSoFar);
            EXPECT_EQ(st.label->newPair, st.label->pairs.size() > pairsSoFar);
            pairsSoFar = st.label->pairs.size();
            for (const LabelPair &pair : st.label->pairs)
                EXPECT_LT(pair.at, k);
        }
        std::int32_t merged = 0;
        // One resolving step per label, following directly on the labelling pass: label 0 is
        // settled at state pixels + 1.
        for (std::int32_t label = 0; label < plain.LabelCount; ++label) {
            const TraceState st = s.trace->state(pixels + label + 1);
            // Its region is named by its smallest provisional label.
            std::int32_t smallest = INT32_MAX, region = -1;
            // Any pixel with this provisional label will do to find the region, since they all end
            // up in the same one.
            for (std::size_t at = 0; at < traced.provisional.size(); ++at)
                if (traced.provisional[at] == label)
                    region = plain.labels[at];
            for (std::size_t at = 0; at < traced.provisional.size(); ++at)
                if (plain.labels[at] == region)
                    smallest = std::min(smallest, traced.provisional[at]);
            // A label that isn't its region's smallest has been merged away. In a region holding 0
            // and 1, label 0 stays and label 1 adds one to the count.
            merged += smallest != label;
            EXPECT_EQ(st.label->finalLabel, smallest);
            EXPECT_EQ(st.label->merged, merged);
            EXPECT_EQ(st.label->resolved, label + 1);
        }
    }
}

TEST(StepThroughState, NoiseDrawsAreTheSeedsInOrder)
{
    // One row: 30 draws on 17 pixels hit some twice.
    for (const char *picture : {"photo", "one row"}) {
        const Stepped s = stepped(picture, CommandId::AddNoise);
        const PixelRows &read = s.document.lastRead();
        ASSERT_EQ(s.trace->steps(), 30);
        std::map<std::pair<int, int>, std::int64_t> lastDraw;
        // An independent generator with the document's seed, kept in step with the trace for all
        // 30 draws.
        Generator generator(99);
        for (std::int64_t k = 1; k <= 30; ++k) {
            // Each draw takes three values in this order: row, column, then colour. The statements
            // must stay separate and in order; even in the one-row picture, where y is always 0,
            // the row's value has to be consumed.
            const int y = generator() % read.height();
            const int x = generator() % read.width();
            const bool white = generator() % 2 == 0;
            const TraceState st = s.trace->state(k);
            ASSERT_TRUE(st.draw);
            EXPECT_EQ(st.draw->index, k - 1);
            EXPECT_EQ(st.draw->place, (TracePoint{x, y}));
            EXPECT_EQ(st.draw->white, white);
            // Overwriting keeps the latest draw for a pixel hit more than once, which is the one
            // stepOf has to name.
            lastDraw[{x, y}] = k - 1;
        }
        // Jump to a pixel: the last draw that hit it, and none where none did.
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                const auto found = lastDraw.find({x, y});
                EXPECT_EQ(s.trace->stepOf(x, y),
                          found == lastDraw.end() ? std::nullopt : std::optional<std::int64_t>(found->second));
            }
    }
}

TEST(StepThroughState, FiltersAndEnlargementsGiveTheirWindowAndSources)
{
    const Stepped mean = stepped("photo", CommandId::Mean);
    const TraceState inside = mean.trace->state(13 * 2 + 3 + 1); // pixel (3, 2)
    ASSERT_TRUE(inside.area);
    // The window is given by its top-left corner: one left of and one above the centre (3, 2).
    // Each of the three grids then holds its 3 by 3 = 9 cells.
    EXPECT_EQ(inside.area->x, 2);
    EXPECT_EQ(inside.area->y, 1);
    ASSERT_EQ(inside.grids.size(), 3u);
    EXPECT_EQ(inside.grids[0].cells.size(), 9u);

    const Stepped first = stepped("photo", CommandId::FirstOrder);
    const int width = first.trace->resultWidth();
    // Result pixel (4, 4) at a factor of 3. It lies between source pixels, so more than one of
    // them must contribute.
    const TraceState between = first.trace->state(std::int64_t{4} * width + 4 + 1); // between source pixels
    ASSERT_FALSE(between.grids.empty());
    EXPECT_GT(between.grids[0].cells.size(), 1u);
    // State 1 is the result's top-left pixel, which this enlargement leaves black.
    const TraceState margin = first.trace->state(1);
    EXPECT_EQ(margin.value, (std::array<int, 3>{0, 0, 0}));
}

// The passes a trace makes first are counted, and a cancel stops them.
TEST(StepThroughState, TheFirstPassIsCountedAndCancelled)
{
    // These three commands give the trace work to do before any stepping, so there is progress to
    // report and something to cancel.
    for (const CommandId id : {CommandId::Label, CommandId::Equalize, CommandId::AddNoise}) {
        const Stepped s = stepped("photo", id);
        Progress counted;
        traceLastStep(s.document, &counted);
        EXPECT_GT(counted.total(), 0);
        EXPECT_EQ(counted.done(), counted.total());
        Progress cancelled;
        // Cancels at the first report of progress, so the trace has to notice it partway and
        // throw, not return a finished trace.
        cancelled.onAdvance = [&] { cancelled.cancel(); };
        EXPECT_THROW(traceLastStep(s.document, &cancelled), Cancelled);
    }
}

TEST(StepThroughState, NothingToStepWithoutACommand)
{
    // Three ways to have nothing to step: no picture opened, a picture opened but no command run,
    // and a command run whose earlier state wasn't kept.
    Document document;
    EXPECT_THROW(traceLastStep(document), NothingToStep);
    document.open(QStringLiteral("in.bmp"), [] { return photo(); });
    EXPECT_THROW(traceLastStep(document), NothingToStep);
    document.freeMemory = [] { return UINT64_MAX; };
    ASSERT_TRUE(document.run(command(CommandId::Complement), {}, runHere));
    document.setHistoryLimit(0); // the state before it dropped
    // Run again under the limit of 0: the command itself succeeds, but without the state before it
    // a trace has no starting point.
    ASSERT_TRUE(document.run(command(CommandId::Complement), {}, runHere));
    EXPECT_THROW(traceLastStep(document), NothingToStep);
}

} // namespace
} // namespace pixtarel
