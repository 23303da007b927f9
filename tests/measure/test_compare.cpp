// Comparing a file with an exact result: the vector count held to a plain
// loop, the status text, stepping through the differences, and every
// command's slips: a file made by a slip, from the plain definitions, on
// the small photos, is found different exactly where it is and named.
#include "NetpbmPhotos.h"
#include "RandomPicture.h"
#include "core/Explanation.h"
#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"
#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"
#include "ops/measure/Compare.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"
#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using pixtarel::Comparison;
using pixtarel::PixelRows;
using pixtarel::Slip;
using pixtarel::SlipInput;
using pixtarel::testing::randomPicture;

namespace {

using Place = std::array<int, 2>;

// A copy with a few bytes changed, fourth bytes among them.
PixelRows touched(const PixelRows &picture, std::uint32_t seed, int changes)
{
    // The changes go into a clone, so the caller's picture stays as the exact side of the
    // comparison.
    PixelRows out = picture.clone();
    std::mt19937 random(seed);
    // Places are drawn independently, so a pixel or even a byte can be hit more than once. The
    // number of differing pixels can therefore be smaller than `changes`, and callers must not
    // expect an exact count.
    for (int i = 0; i < changes; ++i) {
        const int y = static_cast<int>(random() % static_cast<unsigned>(out.height()));
        // The range covers all 4 * width bytes of the row, so some hits land on a fourth byte,
        // which a comparison has to ignore.
        const int at = static_cast<int>(random() % static_cast<unsigned>(4 * out.width()));
        // The added amount is 1 to 255, never a multiple of 256, so each write leaves a value
        // other than the one just read. The cast wraps: 250 + 1 + 9 = 260 is stored as 4.
        out[y][at] = static_cast<std::uint8_t>(out[y][at] + 1 + random() % 255);
    }
    return out;
}

// Checks the whole result, not just the count: a vector loop could count rightly and still report
// the wrong channel or the wrong first place.
void expectSame(const Comparison &a, const Comparison &b)
{
    EXPECT_EQ(a.differing, b.differing);
    EXPECT_EQ(a.largest, b.largest);
    EXPECT_EQ(a.largestChannel, b.largestChannel);
    EXPECT_EQ(a.first, b.first);
}

} // namespace

TEST(Compare, VectorsCountAsThePlainLoop)
{
    // Widths around the vector lengths; the fourth byte never counts.
    for (const auto &[width, height] : {std::pair{1, 1}, {3, 2}, {17, 3}, {64, 9}, {131, 7}, {300, 40}})
        for (const int changes : {0, 1, 5, 200}) {
            // Names the size and the number of changes in a failure, since the same check runs for
            // every pair of the two lists.
            SCOPED_TRACE(std::to_string(width) + " × " + std::to_string(height) + ", " + std::to_string(changes));
            const PixelRows exact = randomPicture(width, height, static_cast<std::uint32_t>(width * height));
            // The number of changes also serves as the seed. With 0 changes the file equals the
            // exact picture, which covers the result without a first place; with 200 on a 1 × 1
            // picture the same four bytes are hit again and again.
            const PixelRows file = touched(exact, static_cast<std::uint32_t>(changes), changes);
            expectSame(pixtarel::comparePictures(exact, file), pixtarel::comparePicturesPlain(exact, file));
        }
}

TEST(Compare, TheStatusBarSaysIdenticalOrWhereAndHowMuch)
{
    const PixelRows exact = randomPicture(5, 4, 9);
    PixelRows file = exact.clone();
    // This is pixel (1, 0), earlier in reading order than both changes below. If the fourth byte
    // counted, the text would not be "identical" here and the first place would be wrong later.
    file[0][4 * 1 + pixtarel::kFourth] ^= 0xFF; // not a colour
    EXPECT_EQ(pixtarel::comparisonText(pixtarel::comparePictures(exact, file)), "identical");

    // Flipping one bit changes the value by exactly that bit's weight, up or down, so the
    // difference is 4 whatever random value was there.
    file[1][4 * 2 + pixtarel::kGreen] = static_cast<std::uint8_t>(exact[1][4 * 2 + pixtarel::kGreen] ^ 0x04);
    // The second change is in the last pixel of the 5 × 4 picture, so a loop that stops short of
    // the last row or column would count 1 pixel instead of 2.
    file[3][4 * 4 + pixtarel::kBlue] = static_cast<std::uint8_t>(exact[3][4 * 4 + pixtarel::kBlue] ^ 0x01);
    EXPECT_EQ(pixtarel::comparisonText(pixtarel::comparePictures(exact, file)),
              "2 pixels differ (largest difference 4, in green); the first at (2, 1)");
    // A tie names the first of red, green and blue.
    file[3][4 * 4 + pixtarel::kRed] = static_cast<std::uint8_t>(exact[3][4 * 4 + pixtarel::kRed] ^ 0x04);
    // Green differs by 4 at (2, 1) and red now also by 4 at (4, 3). Red is met later in reading
    // order and still has to win, so the tie is settled by channel and not by which was found
    // first.
    EXPECT_EQ(pixtarel::comparePictures(exact, file).largestChannel, pixtarel::kRed);
}

// The expected list comes from asking `pixelsDiffer` about each pixel in reading order; the
// forward list, its shortened form and the backward walk are all held to that one list.
TEST(Compare, StepsThroughEveryDifferenceInReadingOrderBothWays)
{
    const PixelRows exact = randomPicture(23, 11, 4);
    const PixelRows file = touched(exact, 8, 30);
    std::vector<Place> all;
    for (int y = 0; y < exact.height(); ++y)
        for (int x = 0; x < exact.width(); ++x)
            if (pixtarel::pixelsDiffer(exact, file, x, y))
                all.push_back({x, y});
    // Thirty changes may fall on fourth bytes or share a pixel, so the count is only bounded from
    // below. The bound must stop the test when it fails, because the slice of three below needs at
    // least three entries.
    ASSERT_GT(all.size(), 10u);
    // `INT_MAX` as the limit asks for every difference.
    EXPECT_EQ(pixtarel::firstDifferences(exact, file, INT_MAX), all);
    // With a limit of 3 the result must be the first three in reading order, not just any three.
    EXPECT_EQ(pixtarel::firstDifferences(exact, file, 3), std::vector<Place>(all.begin(), all.begin() + 3));
    std::vector<Place> back;
    // The walk starts at (width, height), past the last pixel, so that a difference in the last
    // pixel is still found. Each place found is handed back as the next start, so the search must
    // return a place strictly before it, or the loop would not end.
    for (auto at = pixtarel::previousDifference(exact, file, exact.width(), exact.height()); at;
         at = pixtarel::previousDifference(exact, file, (*at)[0], (*at)[1]))
        back.push_back(*at);
    // The backward walk yields last to first; reversed, it must equal the forward list with
    // nothing skipped or repeated.
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, all);
}

// The widths differ and the heights agree, so a check of the height alone would let this pair
// through.
TEST(Compare, OtherSizesAreRefusedNamingBoth)
{
    try {
        (void)pixtarel::comparePictures(randomPicture(6, 5, 1), randomPicture(7, 5, 1));
        // Reached only if no exception was thrown. An exception of another type is not caught
        // below and fails the test as well.
        FAIL() << "compared";
    } catch (const std::invalid_argument &refused) {
        // Both sizes are looked for separately, so the wording and the order of the message may
        // change without breaking the test.
        const std::string why = refused.what();
        EXPECT_NE(why.find("7 × 5"), std::string::npos) << why;
        EXPECT_NE(why.find("6 × 5"), std::string::npos) << why;
    }
}

// Runs the whole path from a slip to its sentence: a 3 × 3 picture, the file the slip would
// produce, the slips matching at one pixel, and the text built from them and from the mean's
// explanation.
TEST(Compare, TheSentenceNamesTheSlipAndTheExactArithmetic)
{
    // This window's products sum to 98.9999924 in single precision, 99 in
    // double, in red and blue; green's nine 100s sum to 99 either way.
    const int window[9] = {81, 105, 93, 116, 118, 104, 93, 86, 104};
    // A 3 × 3 picture has a single pixel with a full window, (1, 1), so that is the one to look
    // at.
    PixelRows read(3, 3);
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 4; ++c)
            read[i / 3][4 * (i % 3) + c] = static_cast<std::uint8_t>(c == pixtarel::kGreen ? 100 : window[i]);
    // The indexes and sentences below depend on the order of this list: entry 0 sums in double
    // precision and entry 1 rounds the sum.
    const std::span<const Slip> slips = pixtarel::meanSlips();
    const SlipInput in{.read = &read};
    // At the centre the plain filter truncates 98.9999924 to 98 in red and blue, while green gives
    // 99.
    const PixelRows exact = pixtarel::meanFilterPlain(read);
    // The double-precision sum reaches 99 in red and blue. Green is 99 in both pictures, so it
    // does not differ and must not be named in a sentence.
    const PixelRows file = slips[0].picture(in);
    pixtarel::SlipFinder finder(slips, in, exact, file);
    // The result holds positions in `slips`, not names, and is handed on to `slipSentences`
    // together with the same span.
    const std::vector<int> matching = finder.at(1, 1);
    // This has to stop the test on failure, as the sentences checked next are in the order of
    // these matches.
    ASSERT_EQ(matching, (std::vector<int>{0, 1})); // rounding the sum gives 99 too
    const std::vector<std::string> said =
        pixtarel::slipSentences(slips, matching, pixtarel::rgbAt(file, 1, 1), pixtarel::explainMean(read, 1, 1));
    // There is one sentence for each matching slip. Red and blue share it because their values and
    // sums are the same.
    ASSERT_EQ(said.size(), 2u); // red and blue alike, green not differing
    EXPECT_EQ(said[0], "Red and blue: your 99 is what summing in double precision gives; the classic definition "
                       "sums in single precision: 98.9999924 truncated, 98.");
    EXPECT_EQ(said[1], "Red and blue: your 99 is what rounding the sum instead of truncating it gives; the classic "
                       "definition truncates the sum: 98.9999924 truncated, 98.");
    // An empty list of matches gives one sentence saying so, not an empty list of sentences.
    EXPECT_EQ(pixtarel::slipSentences(slips, {}, {1, 2, 3}, pixtarel::explainMean(read, 1, 1)),
              std::vector<std::string>{"None of the known slips gives your values here."});
}

namespace {

// A command with its slips and the plain definition of its exact result.
struct Command {
    // Used in failure messages, and also compared with "equalize" further down to leave out one
    // slip, so renaming that entry means changing the comparison too.
    const char *name;
    std::span<const Slip> (*slips)();
    // The number given to the command, such as the threshold or the enlargement factor; 0 for the
    // commands that take none, whose functions ignore it.
    std::int32_t typed;
    PixelRows (*exact)(const PixelRows &read, std::int32_t typed);
    bool thresholdedFirst = false; // labeling reads a two-colour picture
    bool smallPhotoOnly = false;   // an enlargement of the larger photo takes long under the sanitizers
};

PixelRows thresholded(const PixelRows &read, std::int32_t t)
{
    // `thresholdPlain` rewrites its picture in place, and the picture read is still needed as the
    // slips' input, so the work is done on a clone.
    PixelRows out = read.clone();
    pixtarel::thresholdPlain(out, t);
    return out;
}

// The second parameter is unused and is there so that the function fits the `exact` pointer of
// `Command`.
PixelRows labeled(const PixelRows &read, std::int32_t)
{
    return pixtarel::paintLabelTable(pixtarel::labelRegionsPlain(read), pixtarel::kLabelPalette);
}

// The functions here are the plain definitions, so a slip's file is judged against the definition
// and not against a fast version. Lambdas without captures convert to the plain function pointers
// the struct holds.
const Command kCommands[] = {
    {"mean", pixtarel::meanSlips, 0, [](const PixelRows &r, std::int32_t) { return pixtarel::meanFilterPlain(r); }, false},
    {"median", pixtarel::medianSlips, 0, [](const PixelRows &r, std::int32_t) { return pixtarel::medianFilterPlain(r); }, false},
    {"midpoint", pixtarel::midpointSlips, 0, [](const PixelRows &r, std::int32_t) { return pixtarel::midpointFilterPlain(r); }, false},
    {"prewitt", pixtarel::prewittSlips, 0, [](const PixelRows &r, std::int32_t) { return pixtarel::prewittPlain(r); }, false},
    {"equalize", pixtarel::equalizationSlips, 0,
     [](const PixelRows &r, std::int32_t) { return pixtarel::equalizeHistogramPlain(r); }, false},
    {"igs", pixtarel::igsSlips, 0,
     [](const PixelRows &r, std::int32_t) {
         // `igsQuantizePlain` fills a picture it is given, so a clone supplies one of the right
         // size.
         PixelRows out = r.clone();
         pixtarel::igsQuantizePlain(r, out);
         return out;
     },
     false},
    {"threshold 100", pixtarel::thresholdSlips, 100, thresholded, false},
    {"threshold 85", pixtarel::thresholdSlips, 85, thresholded, false},
    {"zero order 3", pixtarel::zeroOrderSlips, 3,
     [](const PixelRows &r, std::int32_t a) { return pixtarel::enlargeZeroOrderPlain(r, a); }, false, true},
    // At 5 some weights' single-precision rounding changes a truncation (at 2, 3, 4 and 8 none does).
    {"first order 5", pixtarel::firstOrderSlips, 5,
     [](const PixelRows &r, std::int32_t b) { return pixtarel::enlargeFirstOrderPlain(r, static_cast<float>(b)); }, false,
     true},
    {"label", pixtarel::labelSlips, 0, labeled, true},
};

// A student's own colours: every region of `labels` in a colour of the label's own.
PixelRows paintedOwnWay(const pixtarel::LabelResult &labels)
{
    // Works from the labels alone, so two pictures with the same regions are painted alike
    // whatever their original colours were.
    PixelRows out(labels.width, labels.height);
    for (int y = 0; y < labels.height; ++y)
        for (int x = 0; x < labels.width; ++x) {
            // The product wraps modulo 2^32. The multiplier is odd, so different labels always
            // give different products. Label 1 gives 0x9E3779B1, which becomes red 158, green 55
            // and blue 121 below.
            const auto h = static_cast<std::uint32_t>(labels.at(x, y)) * 2654435761u;
            std::uint8_t *p = out[y] + 4 * x;
            p[pixtarel::kRed] = static_cast<std::uint8_t>(h >> 24);
            p[pixtarel::kGreen] = static_cast<std::uint8_t>(h >> 16);
            // The shift binds before the `|`, so the lowest bit of blue is always set. Label 0,
            // whose product is 0, becomes (0, 0, 1), and no region can be painted pure black.
            p[pixtarel::kBlue] = static_cast<std::uint8_t>(h >> 8 | 1);
            p[pixtarel::kFourth] = 0xFF;
        }
    return out;
}

// What a student whose program makes this slip hands in.
PixelRows fileOf(const Slip &slip, const SlipInput &in)
{
    // Held as a `std::string` so that the comparisons below look at the characters and not at
    // pointers.
    const std::string name = slip.name;
    // The two slips with colours of their own have no single picture to produce, as any colouring
    // would do. A file for them is made here from the regions: with the usual neighbours in this
    // case, with corner neighbours in the next.
    if (name == "own colours")
        return paintedOwnWay(pixtarel::labelRegionsPlain(*in.read));
    if (name == "8-neighbours, own colours")
        return paintedOwnWay(pixtarel::labelRegions8Plain(*in.read));
    return slip.picture(in);
}

} // namespace

// For each slip, makes its file, compares it with the exact picture, and then expects the finder
// to name that slip both over the whole picture and at the first differing pixel.
TEST(Slips, AFileMadeByASlipIsFoundWhereItDiffersAndNamed)
{
    const char *const photos[] = {"rose-70x46.ppm", "wizard-320x240.ppm"};
    for (const Command &command : kCommands) {
        const std::span<const Slip> slips = command.slips();
        // Counts, for each slip, the photos on which it shows at all; the last loop demands at
        // least one.
        std::vector<int> photosDiffering(slips.size(), 0);
        for (const char *photo : photos) {
            // Comparing pointers is enough here, because `photo` is copied from the array itself.
            if (command.smallPhotoOnly && photo != photos[0])
                continue;
            PixelRows read = pixtarel::testing::readNetpbm(PIXTAREL_SEGMENT_PHOTOS, photo);
            if (command.thresholdedFirst)
                read = thresholded(read, 100);
            const PixelRows exact = command.exact(read, command.typed);
            for (std::size_t s = 0; s < slips.size(); ++s) {
                SCOPED_TRACE(std::string(command.name) + ", " + slips[s].name + ", " + photo);
                const SlipInput in{.read = &read, .typed = command.typed};
                const PixelRows file = fileOf(slips[s], in);
                const Comparison found = pixtarel::comparePictures(exact, file);
                expectSame(found, pixtarel::comparePicturesPlain(exact, file));
                // A slip may happen to change nothing on one photo. There is then no first place
                // to look at and nothing to rank.
                if (found.differing == 0)
                    continue;
                ++photosDiffering[s];
                pixtarel::SlipFinder finder(slips, in, exact, file);
                // The ranking has an entry for every slip, including those that explain no pixel.
                const std::vector<pixtarel::SlipShare> ranking = finder.rank();
                ASSERT_EQ(ranking.size(), slips.size());
                // The slip that made the file reproduces all of it, so the best share must equal
                // the whole count of differing pixels.
                EXPECT_EQ(ranking.front().pixels, found.differing) << "the top slip gives them all";
                // Another slip can explain the same pixels and tie for the top, so the slip's own
                // entry is searched for instead of being expected in front.
                const auto own = std::find_if(ranking.begin(), ranking.end(),
                                              [&](const pixtarel::SlipShare &r) { return r.slip == static_cast<int>(s); });
                EXPECT_EQ(own->pixels, found.differing);
                const std::vector<int> named = finder.at((*found.first)[0], (*found.first)[1]);
                EXPECT_NE(std::find(named.begin(), named.end(), static_cast<int>(s)), named.end());
            }
        }
        for (std::size_t s = 0; s < slips.size(); ++s) {
            // Single-precision counts are exact below 2^24 pixels: only larger pictures tell them from double.
            if (std::string(command.name) == "equalize" && std::string(slips[s].name) == "double counts")
                continue;
            // A slip that never shows would pass the loop above without a single check, so this
            // keeps the photos useful for each slip.
            EXPECT_GT(photosDiffering[s], 0) << command.name << ", " << slips[s].name << " never differs";
        }
    }
}

TEST(Slips, RowsMadeFromPreparedTablesAreThePicturesRows)
{
    // A comparison asks these slips a row at a time, from tables shared
    // between them; each row must be the row of the slip's whole picture.
    for (const Command &command : kCommands) {
        const std::span<const Slip> slips = command.slips();
        PixelRows read = pixtarel::testing::readNetpbm(PIXTAREL_SEGMENT_PHOTOS, "wizard-320x240.ppm");
        if (command.thresholdedFirst)
            read = thresholded(read, 100);
        const PixelRows exact = command.exact(read, command.typed);
        // One memo serves all slips of a command and both files, so a table kept from one slip or
        // one file and wrongly reused for the next shows up as a differing row.
        pixtarel::SlipMemo memo;
        for (const Slip &slip : slips) {
            // The row function is optional; a slip without one is asked only for its whole
            // picture.
            if (!slip.row)
                continue;
            // The file matters to the slips read from its regions: one in colours of its own, and the exact one.
            for (const PixelRows *file : {&exact, static_cast<const PixelRows *>(nullptr)}) {
                // A null `file` in this loop stands for the file the slip itself would make, which
                // is chosen where `in` is set up.
                SCOPED_TRACE(std::string(command.name) + ", " + slip.name + (file ? ", the exact file" : ""));
                const SlipInput plainIn{.read = &read, .typed = command.typed};
                const PixelRows own = fileOf(slip, plainIn);
                SlipInput in{.read = &read, .typed = command.typed, .file = file ? file : &own};
                // The whole picture is taken before the memo and the prepared tables are set, so
                // it is made without them and can serve as the reference.
                const PixelRows picture = slip.picture(in);
                // The memo must be in place before `prepare` is called, since that call is where
                // the shared tables can be looked up.
                in.memo = &memo;
                // `in.prepared` holds only a raw pointer, so this owner has to stay alive until
                // the last row has been asked for.
                const std::shared_ptr<const void> prepared = slip.prepare(in);
                in.prepared = prepared.get();
                const auto bytes = 4 * static_cast<std::size_t>(picture.width());
                std::vector<std::uint8_t> row(bytes);
                for (int y = 0; y < picture.height(); ++y) {
                    slip.row(in, y, row.data());
                    // All four bytes of each pixel are compared, the fourth included. The first
                    // wrong row ends the test, so the message names where the trouble starts.
                    ASSERT_EQ(std::vector<std::uint8_t>(picture[y], picture[y] + bytes), row) << "row " << y;
                }
            }
        }
    }
}

// Small grids labelled by hand are run through the plain version and the one working on runs; both
// must give the same final labels and the same counts.
TEST(Slips, EightNeighboursJoinRegionsAtTheirCorners)
{
    struct Case {
        const char *why;
        std::vector<std::string> grid;
        // Final labels: a region carries the smallest provisional label it contains.
        std::vector<std::int32_t> labels; // row by row, by hand
        // Counts provisional labels, before merging, so the number of regions is `labelCount -
        // mergedCount`. In "ABA" over "BAB" the top row opens labels 0, 1 and 2; the A below
        // touches both 0 and 2 by its corners and merges them: 3 - 1 = 2 regions.
        std::int32_t labelCount;
        std::int32_t mergedCount;
    };
    const Case cases[] = {
        {"a diagonal joins", {"AB", "BA"}, {0, 1, 1, 0}, 2, 0},
        {"two labels meet below", {"ABA", "BAB"}, {0, 1, 0, 1, 0, 1}, 3, 1},
        {"a lone pixel", {"AAA", "ABA", "AAA"}, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The width is taken from the first string, so the strings of a grid must have equal
        // lengths.
        const int height = static_cast<int>(c.grid.size()), width = static_cast<int>(c.grid[0].size());
        PixelRows picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < 4; ++b)
                    picture[y][4 * x + b] = static_cast<std::uint8_t>(c.grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'A' ? 10 : 200);
        for (const auto &[way, labels] : {std::pair{"plain", pixtarel::labelRegions8Plain(picture)},
                                          std::pair{"a run at a time", pixtarel::labelRegions8(picture)}}) {
            SCOPED_TRACE(way);
            // The labels are copied into a plain vector so that they can be compared, and printed
            // on failure, as one list.
            EXPECT_EQ(std::vector<std::int32_t>(labels.labels.begin(), labels.labels.end()), c.labels);
            EXPECT_EQ(labels.LabelCount, c.labelCount);
            EXPECT_EQ(labels.MergedCount, c.mergedCount);
        }
    }
}
