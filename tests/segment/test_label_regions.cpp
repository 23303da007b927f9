/*
 * Tests for labelling the regions of equal colour in a picture, and for the row marking routines
 * in pixtarel::detail. Small builders turn letters, random draws or a formula into PixelRows, and
 * the labelings of those pictures are compared cell by cell with a slower answer: a hand-worked
 * grid, the pair table, or the plain version. The count of labels handed out and the count merged
 * away are compared as well in most tests. Random pictures come from generators with fixed seeds,
 * so a change in the order of draws changes the later pictures of that test. The marking tests
 * work one level lower, on bit words with one bit per pixel.
 */
#include "ops/segment/LabelRegions.h"
#include "ops/segment/RowMarks.h"

#include "TargetSweep.h"
#include "LabelingReferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using pixtarel::LabelResult;
using pixtarel::LabelScratch;
using pixtarel::PixelRows;
using pixtarel::labelRegions;
using pixtarel::labelRegionsPlain;
using pixtarel::testing::labelWithPairTable;
using pixtarel::testing::TableOverflow;

namespace {

using Grid = std::vector<std::string>;

// Each letter is a colour; the fourth byte is noise everywhere, since no
// result may depend on it.
PixelRows picture(const Grid &grid)
{
    // The width comes from the first row, so the other rows must be at least as long. An empty
    // grid gives a 0 x 0 picture, as grid[0] is then not read.
    const int height = static_cast<int>(grid.size());
    const int width = height ? static_cast<int>(grid[0].size()) : 0;
    PixelRows rows(width, height);
    std::mt19937 noise(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto letter = static_cast<std::uint8_t>(grid[y][x]);
            std::uint8_t *p = rows[y] + 4 * x;
            p[pixtarel::kBlue] = letter;
            // The product wraps to a byte, yet two different letters still differ in all three
            // channels: 'A' (65) gives 195, 'B' (66) gives 198, and 'Z' (90) gives 270 - 256 = 14.
            p[pixtarel::kGreen] = static_cast<std::uint8_t>(letter * 3);
            p[pixtarel::kRed] = static_cast<std::uint8_t>(255 - letter);
            p[pixtarel::kFourth] = static_cast<std::uint8_t>(noise());
        }
    }
    return rows;
}

// Labels written as rows of numbers, one digit per pixel.
std::vector<std::int32_t> labelsOf(const Grid &digits)
{
    // Cells are appended row after row, the order in which LabelResult is compared. With one
    // character for each cell, hand-worked labels can only run from 0 to 9.
    std::vector<std::int32_t> labels;
    for (const std::string &row : digits)
        for (char d : row)
            labels.push_back(d - '0');
    return labels;
}

// Copies the cells into an ordinary vector, so that a result can be compared by value with
// labelsOf or a reference and shares nothing with the table it came from.
std::vector<std::int32_t> plain(const LabelResult &result)
{
    return {result.labels.begin(), result.labels.end()};
}

// The bits of c choose the channels: c = 5 gives blue 200, green 10, red 200. Three bits make
// eight different colours, so a larger count would only repeat them, and colours must be at least
// 1 for the distribution's range to be valid. The caller's generator moves on with each pixel, so
// pictures drawn one after another differ.
PixelRows randomPicture(std::mt19937 &random, int width, int height, int colours)
{
    PixelRows rows(width, height);
    std::uniform_int_distribution<int> pick(0, colours - 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int c = pick(random);
            std::uint8_t *p = rows[y] + 4 * x;
            p[pixtarel::kBlue] = static_cast<std::uint8_t>(c & 1 ? 200 : 10);
            p[pixtarel::kGreen] = static_cast<std::uint8_t>(c & 2 ? 200 : 10);
            p[pixtarel::kRed] = static_cast<std::uint8_t>(c & 4 ? 200 : 10);
            p[pixtarel::kFourth] = static_cast<std::uint8_t>(random());
        }
    }
    return rows;
}

// Smooth blobs: large regions with long, ragged borders and deep merges.
PixelRows blobPicture(int width, int height, int colours)
{
    PixelRows rows(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // All divisions are on integers, which makes the steps and the ragged edges. At x =
            // 10, y = 3 the sum is 1 + 21 + 9 + 0 = 31, and 31 / 23 gives v = 1. Blue alone
            // carries the colour, so colours must not exceed 256.
            const int v = (x * x / 97 + y * 7 + (x ^ y) % 13 + x * y / 211) / 23;
            std::uint8_t *p = rows[y] + 4 * x;
            p[pixtarel::kBlue] = static_cast<std::uint8_t>(v % colours);
            p[pixtarel::kGreen] = 0;
            p[pixtarel::kRed] = 0;
            p[pixtarel::kFourth] = static_cast<std::uint8_t>(x);
        }
    }
    return rows;
}

// One hand-worked picture. The label count takes in labels that later gave way, so labelCount
// minus mergedCount is the number of different labels left in out: the U has 3 - 1 = 2.
struct Case {
    const char *why;
    Grid in;
    Grid out;
    std::int32_t labelCount;
    std::int32_t mergedCount;
    std::int32_t pairCount; // what the pair table ends up holding
};

// A region ends up with the smallest label handed out inside it, and the numbers are not closed up
// afterwards. In the last case row 0 takes 0 to 4 and row 1 opens with 5; the A at column 1 joins
// 5 to 1, the A at column 3 joins 3 to 1, so 3 and 5 are missing from the result. A new case needs
// rows of equal length in both grids.
const Case kCases[] = {
    {"one colour is one label", {"AAA", "AAA"}, {"000", "000"}, 1, 0, 0},
    {"diagonal neighbours are never joined", {"AB", "BA"}, {"01", "23"}, 4, 0, 0},
    {"row 0 looks only left", {"AABBA"}, {"00112"}, 3, 0, 0},
    {"column 0 looks only up", {"A", "A", "B", "A"}, {"0", "0", "1", "2"}, 3, 0, 0},
    {"the U joins its arms at the bottom right",
     {"ABA", //
      "ABA",
      "AAA"},
     {"010", //
      "010",
      "000"},
     3, 1, 1},
    {"a square inside a frame",
     {"AAAAA", //
      "ABBAA",
      "ABBAA",
      "AAAAA",
      "AAAAA"},
     {"00000", //
      "01100",
      "01100",
      "00000",
      "00000"},
     2, 0, 0},
    {"pairs (2,4) then (0,2) chain three labels",
     {"ABABA", //
      "ABAAA",
      "AAAAA"},
     {"01030", //
      "01000",
      "00000"},
     5, 2, 2},
    {"a region whose smallest label is 5",
     {"ABABACDC", //
      "AAAAACCC"},
     {"01030565", //
      "00000555"},
     8, 3, 3},
    {"a pixel equal only above takes the upper label",
     {"AAB", //
      "BAB",
      "BBB"},
     {"001", //
      "101",
      "111"},
     3, 1, 1},
    {"a new label gives way to smaller ones above its run",
     {"BABAB", //
      "AAAAA"},
     {"01214", //
      "11111"},
     6, 2, 2},
};

// Both ways to label: the fast one the window uses, and the plain definition
// it is held against.
using Labeler = LabelResult (*)(const PixelRows &);
// The lambda captures nothing, so it converts to the plain function pointer Labeler. It settles on
// the call that returns a new result, since labelRegions can also be called with a result and
// scratch tables to fill.
const std::pair<const char *, Labeler> kWays[] = {
    {"fast", [](const PixelRows &in) { return labelRegions(in); }}, {"plain", labelRegionsPlain}};

} // namespace

// Each case is labelled three ways: by both entries of kWays and by the pair table. EXPECT lets
// the remaining checks run after a mismatch, and the two traces name the case and the way that
// failed.
TEST(LabelRegions, HandWorkedPictures)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const PixelRows in = picture(c.in);
        for (auto [way, label] : kWays) {
            SCOPED_TRACE(way);
            const LabelResult result = label(in);
            EXPECT_EQ(result.width, static_cast<int>(c.in[0].size()));
            EXPECT_EQ(result.height, static_cast<int>(c.in.size()));
            EXPECT_EQ(plain(result), labelsOf(c.out));
            EXPECT_EQ(result.LabelCount, c.labelCount);
            EXPECT_EQ(result.MergedCount, c.mergedCount);
        }

        // The step-by-step reference must agree with the hand too, or it proves nothing.
        const auto reference = labelWithPairTable(in);
        EXPECT_EQ(reference.overflow, TableOverflow::None);
        EXPECT_EQ(reference.labels, labelsOf(c.out));
        EXPECT_EQ(reference.labelCount, c.labelCount);
        EXPECT_EQ(reference.mergedCount, c.mergedCount);
        // Only the pair table knows this number. In the case that chains three labels it is 2: one
        // pair for 4 joining 2, one for 2 joining 0.
        EXPECT_EQ(reference.pairCount, c.pairCount);
    }
}

TEST(LabelRegions, ComparesRedGreenAndBlueButNotTheFourthByte)
{
    // One byte to change and the number of labels that must follow: 2 if the byte counts as
    // colour, 1 if it does not.
    struct Channel {
        const char *why;
        int byte;
        std::int32_t labels;
    };
    const Channel kChannels[] = {
        {"blue differs", pixtarel::kBlue, 2},
        {"green differs", pixtarel::kGreen, 2},
        {"red differs", pixtarel::kRed, 2},
        {"only the fourth byte differs", pixtarel::kFourth, 1},
    };
    for (const Channel &c : kChannels) {
        SCOPED_TRACE(c.why);
        // 1 x 2 and 2 x 1 pictures: one left neighbour, one upper neighbour.
        for (const bool across : {true, false}) {
            PixelRows rows(across ? 2 : 1, across ? 1 : 2);
            for (int i = 0; i < 2; ++i) {
                // Across, the second pixel lies four bytes further on in row 0. Down, it is
                // reached through rows[i], so nothing is assumed about the distance between rows.
                std::uint8_t *p = across ? rows[0] + 4 * i : rows[i];
                // Both pixels start equal in all four bytes, and the second then differs by one in
                // a single byte, the smallest change that comparing must notice or ignore.
                p[0] = p[1] = p[2] = p[3] = 100;
                if (i == 1)
                    p[c.byte] = 101;
            }
            for (auto [way, label] : kWays) {
                SCOPED_TRACE(way);
                const LabelResult result = label(rows);
                EXPECT_EQ(result.LabelCount, c.labels);
                // Two pixels have just one border between them, so no labels can merge and regions
                // equal labels handed out.
                EXPECT_EQ(result.regionCount(), c.labels);
            }
        }
    }
}

TEST(LabelRegions, PicturesWithoutPixels)
{
    for (auto [way, label] : kWays) {
        SCOPED_TRACE(way);
        // The first pair fixes the element type for the bare braces after it. A picture with one
        // side of zero must still report both sides as given, not collapse to 0 x 0.
        for (const auto &[width, height] : {std::pair{0, 0}, {5, 0}, {0, 5}}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const LabelResult result = label(PixelRows(width, height));
            EXPECT_EQ(result.width, width);
            EXPECT_EQ(result.height, height);
            EXPECT_TRUE(result.labels.empty());
            EXPECT_EQ(result.LabelCount, 0);
            EXPECT_EQ(result.MergedCount, 0);
            EXPECT_EQ(result.regionCount() - 1, -1);
        }
        // A default-constructed PixelRows must be accepted too, and yields no labels.
        EXPECT_EQ(label(PixelRows()).LabelCount, 0);
    }
}

TEST(LabelRegions, MatchesThePairTableOnRandomPictures)
{
    std::mt19937 random(20240611);
    for (int n = 0; n < 400; ++n) {
        // Widths run from 1 to 70, so that some rows fit in one 64-pixel word and others spill
        // into a second. Heights run from 1 to 40 and colours from 2 to 4.
        const int width = 1 + static_cast<int>(random() % 70);
        const int height = 1 + static_cast<int>(random() % 40);
        const int colours = 2 + static_cast<int>(random() % 3);
        SCOPED_TRACE("picture " + std::to_string(n) + ": " + std::to_string(width) + " x "
                     + std::to_string(height) + ", " + std::to_string(colours) + " colours");
        const PixelRows in = randomPicture(random, width, height, colours);
        const auto reference = labelWithPairTable(in);
        // Checked before the comparison, because a reference that ran out of room is no measure
        // for the fast labels. A picture here has at most 70 x 40 = 2800 pixels, so at most that
        // many labels.
        ASSERT_EQ(reference.overflow, TableOverflow::None);
        const LabelResult fast = labelRegions(in);
        ASSERT_EQ(plain(fast), reference.labels);
        ASSERT_EQ(fast.LabelCount, reference.labelCount);
        ASSERT_EQ(fast.MergedCount, reference.mergedCount);
    }
}

TEST(LabelRegions, CombBeyondThePairTable)
{
    // Row 0 alternates A and B, row 1 is all A: every A tooth brings a pair
    // of its own with label 0, 5000 in all, one more than a fixed table holds.
    const int width = 10001;
    // With 10001 columns, A stands at the 5001 even ones and B at the 5000 odd ones. The A at
    // column 0 keeps label 0, and the other 5000 each have to be joined to it.
    Grid grid(2);
    for (int x = 0; x < width; ++x)
        grid[0] += x % 2 ? 'B' : 'A';
    grid[1] = std::string(width, 'A');
    const PixelRows in = picture(grid);
    EXPECT_EQ(labelWithPairTable(in).overflow, TableOverflow::Pairs);

    const LabelResult fast = labelRegions(in);
    // No two neighbours in row 0 are equal, so it hands out one label per column, and row 1 starts
    // from label 0 above it and adds none.
    EXPECT_EQ(fast.LabelCount, width);
    EXPECT_EQ(fast.MergedCount, 5000);
    for (int x = 0; x < width; ++x) {
        // A label in row 0 begins as its column number. Column 3 is a B and keeps 3; column 4 is
        // an A and falls back to 0.
        ASSERT_EQ(fast.at(x, 0), x % 2 ? x : 0) << "x = " << x;
        ASSERT_EQ(fast.at(x, 1), 0) << "x = " << x;
    }
}

TEST(LabelRegions, MatchesFloodFillOnLargePictures)
{
    struct Large {
        const char *why;
        int width, height, colours;
        bool blobs;
    };
    // The shapes stress different things: many small regions, a last word only partly filled (1027
    // = 16 x 64 + 3), very short rows, very few rows, and large regions whose parts meet late.
    const Large kPictures[] = {
        {"two colours, a quarter million labels", 1000, 700, 2, false},
        {"eight colours, width not a multiple of the word", 1027, 333, 8, false},
        {"tall and thin", 3, 20000, 2, false},
        {"wide and flat", 20000, 3, 3, false},
        {"big blobs with ragged borders", 1500, 900, 5, true},
        {"two-colour blobs", 777, 1200, 2, true},
    };
    std::mt19937 random(99);
    for (const Large &p : kPictures) {
        SCOPED_TRACE(p.why);
        // Only the random pictures draw from the generator; the blobs depend on size and colour
        // count alone. Inserting or moving a random picture therefore changes the random ones
        // after it.
        const PixelRows in = p.blobs ? blobPicture(p.width, p.height, p.colours)
                                     : randomPicture(random, p.width, p.height, p.colours);
        const LabelResult reference = labelRegionsPlain(in);
        const LabelResult fast = labelRegions(in);
        ASSERT_EQ(plain(fast), plain(reference));
        EXPECT_EQ(fast.LabelCount, reference.LabelCount);
        EXPECT_EQ(fast.MergedCount, reference.MergedCount);
    }
}

TEST(LabelRegions, SpiralMergesThroughEveryTurn)
{
    // One path of A winding inwards through B: each turn downwards meets
    // labels handed out rows earlier, so the merges chain across the picture.
    const int side = 201;
    Grid grid(side, std::string(side, 'B'));
    int top = 0, left = 0, bottom = side - 1, right = side - 1;
    // Each turn paints one ring and then steps two pixels inwards on all sides, which leaves a
    // ring of B between the windings. With side 201 the last ring is the single pixel at row 100,
    // column 100.
    while (top <= bottom && left <= right) {
        for (int x = left; x <= right; ++x) grid[top][x] = 'A';
        for (int y = top; y <= bottom; ++y) grid[y][right] = 'A';
        for (int x = left; x <= right; ++x) grid[bottom][x] = 'A';
        // Starting at top + 2 leaves a B just below the ring's first corner. Without that gap the
        // ring would close on itself and the path would no longer be a single spiral.
        for (int y = top + 2; y <= bottom; ++y) grid[y][left] = 'A';
        // Links the end of this ring to the start of the next: in the first turn the pixel at row
        // 2, column 1 joins column 0 to the ring that begins at column 2. The innermost ring has
        // nothing further in to link to.
        if (left + 2 <= right)
            grid[top + 2][left + 1] = 'A';
        top += 2, left += 2, bottom -= 2, right -= 2;
    }
    const PixelRows in = picture(grid);
    const LabelResult reference = labelRegionsPlain(in);
    const LabelResult fast = labelRegions(in);
    EXPECT_EQ(plain(fast), plain(reference));
    EXPECT_EQ(fast.MergedCount, reference.MergedCount);
}

TEST(LabelRegions, ReusedTablesGiveFreshResults)
{
    std::mt19937 random(5);
    // Declared outside the loop on purpose: result and scratch carry whatever the previous picture
    // left in them, and none of it may show in the next labeling.
    LabelResult result;
    LabelScratch scratch;
    // Sizes shrink and grow in turn, so that tables are met both larger than needed, with old
    // cells past the new end, and too small. The 0 x 3 picture checks that an empty one between
    // others resets the counts and sizes.
    const struct {
        int width, height, colours;
    } kSequence[] = {{300, 200, 2}, {17, 9, 3}, {300, 200, 8}, {1, 1, 2}, {64, 65, 2}, {0, 3, 2}, {129, 2, 4}};
    for (const auto &s : kSequence) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        const PixelRows in = randomPicture(random, s.width, s.height, s.colours);
        labelRegions(in, result, scratch);
        const LabelResult fresh = labelRegions(in);
        EXPECT_EQ(plain(result), plain(fresh));
        EXPECT_EQ(result.LabelCount, fresh.LabelCount);
        EXPECT_EQ(result.MergedCount, fresh.MergedCount);
        EXPECT_EQ(result.width, s.width);
        EXPECT_EQ(result.height, s.height);
    }
}

TEST(RowMarks, MarkColourChangesAndEqualPixelsAboveOnEveryTarget)
{
    namespace d = pixtarel::detail;
    std::mt19937 random(3);
    for (int width = 1; width <= 200; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        // Runs of random length, so that long runs and single pixels both
        // cross the vector and 64-pixel steps; one bit of one channel changes
        // at a time, and the fourth byte is noise that must never count.
        PixelRows rows(width, 2);
        for (int y = 0; y < 2; ++y) {
            std::uint32_t colour = 0;
            for (int x = 0; x < width; ++x) {
                // The divisor runs from 1 to 7 with the column: at x = 0, 7, 14 the colour always
                // changes, at x = 6 one time in seven. Flipping a single bit always gives a colour
                // different from the left neighbour's.
                if (random() % (1 + x % 7) == 0)
                    colour ^= 1u << (random() % 24);
                std::uint8_t *p = rows[y] + 4 * x;
                p[0] = static_cast<std::uint8_t>(colour);
                p[1] = static_cast<std::uint8_t>(colour >> 8);
                p[2] = static_cast<std::uint8_t>(colour >> 16);
                p[3] = static_cast<std::uint8_t>(random());
            }
        }
        // The expected answer by definition: equal means the first three bytes match, with the
        // fourth left out of the comparison.
        auto same = [&](int x1, int y1, int x2, int y2) {
            return std::memcmp(rows[y1] + 4 * x1, rows[y2] + 4 * x2, 3) == 0;
        };
        const int words = d::rowMarkWords(width);
        // Filled with ones, so that a bit the marking fails to clear shows up, including those
        // past the end of the row.
        std::vector<std::uint64_t> starts(words, ~0ull), above(words, ~0ull);
        d::markRowPlain(rows[1], rows[0], width, starts.data(), above.data());
        // Goes on to the end of the last word, beyond the row: for width 65, the bits from 65 up
        // must be 0. Pixel x sits at bit x % 64 of word x / 64, so pixel 70 is bit 6 of word 1.
        // Testing x < width first keeps same from reading past the row, and x == 0 keeps it from
        // reading before it.
        for (int x = 0; x < words * 64; ++x) {
            ASSERT_EQ((starts[x / 64] >> (x % 64)) & 1, x < width && (x == 0 || !same(x, 1, x - 1, 1))) << x;
            ASSERT_EQ((above[x / 64] >> (x % 64)) & 1, x < width && same(x, 1, x, 0)) << x;
        }
        // Without a row above only the starts are written.
        const std::vector<std::uint64_t> untouched(words, 7);
        std::vector<std::uint64_t> plainStarts(words, ~0ull), notAbove = untouched;
        // The null row stands for the first row of a picture. The starts must come out as before,
        // since they depend on this row alone, while the pattern 7 in notAbove would reveal a
        // write of all zeros or all ones.
        d::markRowPlain(rows[1], nullptr, width, plainStarts.data(), notAbove.data());
        ASSERT_EQ(plainStarts, starts);
        ASSERT_EQ(notAbove, untouched);

        // The plain words were checked bit by bit above, so here whole words can be compared. A
        // failing ASSERT returns from the lambda only, and the loop over widths does not stop by
        // itself.
        forEachTarget([&] {
            std::vector<std::uint64_t> fastStarts(words, ~0ull), fastAbove(words, ~0ull);
            d::markRow(rows[1], rows[0], width, fastStarts.data(), fastAbove.data());
            ASSERT_EQ(fastStarts, starts);
            ASSERT_EQ(fastAbove, above);
            std::vector<std::uint64_t> fastNotAbove = untouched;
            d::markRow(rows[1], nullptr, width, fastStarts.data(), fastNotAbove.data());
            ASSERT_EQ(fastStarts, starts);
            ASSERT_EQ(fastNotAbove, untouched);
        });
    }
}

// Labels are compared whole: neighbours that differ only in their highest
// byte, as labels past 2^24 do, still start a new run.
TEST(RowMarks, MarkRunsOfWholeLabelsOnEveryTarget)
{
    namespace d = pixtarel::detail;
    std::mt19937 random(4);
    for (int width = 1; width <= 200; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::vector<std::int32_t> labels(static_cast<std::size_t>(width));
        // Begins at 2^24 so that the highest byte is in use from the start. Any of the 32 bits may
        // flip, the sign bit included, so negative labels occur too and must compare like others.
        std::uint32_t label = 1u << 24;
        for (int x = 0; x < width; ++x) {
            if (random() % (1 + x % 7) == 0)
                label ^= 1u << (random() % 32);
            labels[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(label);
        }
        const int words = d::rowMarkWords(width);
        // Built straight from the definition: a run starts at x = 0 and wherever a label differs
        // from its left neighbour. Bits past the width stay 0, and markLabelRuns has to clear them
        // in words that arrive full of ones.
        std::vector<std::uint64_t> want(words, 0);
        for (int x = 0; x < width; ++x)
            if (x == 0 || labels[x] != labels[x - 1])
                want[x / 64] |= std::uint64_t{1} << (x % 64);
        forEachTarget([&] {
            std::vector<std::uint64_t> starts(words, ~0ull);
            d::markLabelRuns(labels.data(), width, starts.data());
            ASSERT_EQ(starts, want);
        });
    }
}

TEST(LabelRegions, TablesKeptForLaterLabelingsNeverServeTwoResults)
{
    // A freed table is handed to the next labeling that fits it; results
    // alive at the same time, and copies, must each keep cells of their own.
    std::mt19937 random(11);
    // Labels the picture afresh with the plain version, so it can be called at any later time to
    // see whether a result still holds its own cells.
    const auto check = [](const LabelResult &result, const PixelRows &in) {
        EXPECT_EQ(plain(result), plain(labelRegionsPlain(in)));
    };
    // True when the two tables share no byte; one may begin exactly where the other ends. The
    // addresses are compared as integers because ordering pointers into separate arrays with < has
    // no specified result.
    const auto apart = [](const LabelResult &a, const LabelResult &b) {
        const auto begin = [](const LabelResult &r) { return reinterpret_cast<std::uintptr_t>(r.labels.data()); };
        const auto end = [&](const LabelResult &r) { return begin(r) + r.labels.size() * sizeof(std::int32_t); };
        return end(a) <= begin(b) || end(b) <= begin(a);
    };
    const PixelRows first = randomPicture(random, 300, 200, 3);
    const PixelRows second = blobPicture(300, 200, 4);
    const PixelRows smaller = randomPicture(random, 250, 200, 2); // fits the first table
    const PixelRows tiny = randomPicture(random, 7, 5, 2);        // too small for it

    // The optional lets the test destroy this result at a chosen moment while the others stay
    // alive.
    std::optional<LabelResult> kept = labelRegions(first);
    const LabelResult alongside = labelRegions(second);
    EXPECT_TRUE(apart(*kept, alongside));
    check(*kept, first);
    check(alongside, second);

    kept.reset(); // its table now waits for the next labeling
    std::optional<LabelResult> reused = labelRegions(smaller);
    // Taken while reused is still alive. Once reused is gone the copy must stand by itself, even
    // if the next labeling is given the freed table.
    const LabelResult copy = *reused;
    EXPECT_TRUE(apart(*reused, copy));
    EXPECT_TRUE(apart(*reused, alongside));
    reused.reset();
    const LabelResult small = labelRegions(tiny);
    // These checks wait until all labelings are done, so that cells of copy or alongside
    // overwritten by a later one would be noticed.
    check(small, tiny);
    check(copy, smaller);
    check(alongside, second);
}

// Here pixels that touch only at a corner join as well: AB above BA makes two regions, where the
// four-neighbour labeling makes four. The plain version is the only reference in this test.
TEST(LabelRegions, EightNeighboursARunAtATimeAsPixelByPixel)
{
    // Two colours join most often at corners; widths about the 64-pixel words
    // put corners on both sides of a word's edge.
    struct Sized {
        int width, height, colours;
        bool blobs = false;
    };
    // Widths 63, 64 and 65 sit just around one word and 129 just past two. Single rows and columns
    // have no corners to join, and the blobs bring long runs that touch many others.
    const Sized kPictures[] = {{1, 1, 2},    {1, 9, 2},    {2, 2, 2},   {9, 1, 2},     {63, 17, 2},
                               {64, 17, 2},  {65, 17, 2},  {129, 40, 2}, {300, 200, 3}, {1027, 333, 2},
                               {777, 1200, 2, true}};
    std::mt19937 random(8);
    for (const Sized &p : kPictures) {
        SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height) + ", " + std::to_string(p.colours)
                     + (p.blobs ? " colours, blobs" : " colours"));
        const PixelRows in = p.blobs ? blobPicture(p.width, p.height, p.colours)
                                     : randomPicture(random, p.width, p.height, p.colours);
        const LabelResult reference = pixtarel::labelRegions8Plain(in);
        const LabelResult fast = pixtarel::labelRegions8(in);
        // Stops at the first picture whose labels differ; the counts after it are worth comparing
        // only when the labels agree.
        ASSERT_EQ(plain(fast), plain(reference));
        EXPECT_EQ(fast.LabelCount, reference.LabelCount);
        EXPECT_EQ(fast.MergedCount, reference.MergedCount);
    }
}
