// Label colours: the palette's 17 entries as they are, and for every other
// label a generated colour kept away from the regions it touches and from aqua.
#include "ops/point/Threshold.h"
#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"
#include "ops/segment/RowMarks.h"
#include "segment/TouchingColours.h"
#include "NetpbmPhotos.h"
#include "TargetSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

using pixtarel::LabelResult;
using pixtarel::PixelRows;
using pixtarel::chooseColour;
using pixtarel::generatedChoice;
using pixtarel::generatedColour;
using pixtarel::kGeneratedColours;
using pixtarel::kHues;
using pixtarel::kLabelPalette;
using pixtarel::labelColours;
using pixtarel::labelColoursPlain;

namespace {

constexpr std::uint32_t kAqua = 0xFFFF00;
constexpr int kFarSquared = pixtarel::kColourSeparation * pixtarel::kColourSeparation;

bool far(std::uint32_t a, std::uint32_t b) { return pixtarel::colourDistanceSquared(a, b) >= kFarSquared; }

struct Rgb {
    int red, green, blue;
};

Rgb channels(std::uint32_t colour)
{
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

// Hue in turns (0 to 1) of a colour, by the textbook hexcone formula.
double hueOf(Rgb c)
{
    const double hi = std::max({c.red, c.green, c.blue});
    const double lo = std::min({c.red, c.green, c.blue});
    double h;
    if (hi == c.red)
        h = (c.green - c.blue) / (hi - lo);
    else if (hi == c.green)
        h = 2 + (c.blue - c.red) / (hi - lo);
    else
        h = 4 + (c.red - c.green) / (hi - lo);
    h /= 6;
    return h < 0 ? h + 1 : h;
}

double turnDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 1 - d);
}

// A label table written out by hand, row by row; labels need not be those a
// scan would hand out, since the colours read nothing but the table.
LabelResult labelTable(const std::vector<std::vector<std::int32_t>> &rows)
{
    LabelResult result;
    result.height = static_cast<int>(rows.size());
    result.width = static_cast<int>(rows[0].size());
    std::set<std::int32_t> used;
    for (const auto &row : rows)
        for (const std::int32_t label : row) {
            result.labels.push_back(label);
            used.insert(label);
            result.LabelCount = std::max(result.LabelCount, label + 1);
        }
    result.MergedCount = result.LabelCount - static_cast<std::int32_t>(used.size());
    return result;
}

// No touching pair past the palette closer than the separation, no region
// but label 0's near aqua, labels 0 to 16 in their entries. Returns the
// pairs checked.
std::int64_t expectNeighboursApart(const LabelResult &labels, const PixelRows &painted)
{
    const pixtarel::test::TouchingColours seen = pixtarel::test::touchingColours(labels, painted);
    EXPECT_EQ(seen.close, 0) << "touching pixels of different regions closer than the separation";
    EXPECT_EQ(seen.nearAqua, 0) << "pixels outside label 0's region near aqua";
    EXPECT_EQ(seen.offPalette, 0) << "pixels of labels 0 to 16 not in their palette entry";
    return seen.pairs;
}

PixelRows readNetpbm(const std::string &name)
{
    return pixtarel::testing::readNetpbm(PIXTAREL_SEGMENT_PHOTOS, name);
}

} // namespace

TEST(LabelColours, PaletteHoldsTheSeventeenColoursWithTheirRepeats)
{
    struct Entry {
        int red, green, blue;
    };
    const Entry kExpected[17] = {
        {0, 255, 255}, {0, 0, 0},     {0, 0, 255},     {128, 128, 128}, {255, 0, 255}, {0, 0, 0},
        {0, 128, 0},   {192, 192, 192}, {128, 0, 0},   {0, 0, 128},     {128, 128, 0}, {128, 0, 128},
        {255, 0, 0},   {192, 192, 192}, {0, 128, 128}, {255, 255, 255}, {255, 255, 0},
    };
    ASSERT_EQ(kLabelPalette.size(), 17u);
    // Labels 0 to 16 side by side, then 1 beside 5 and 7 beside 13: each
    // keeps its entry, even where two equal entries touch.
    const LabelResult labels = labelTable({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                           {1, 5, 7, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    const std::vector<std::uint32_t> colours = labelColours(labels, kLabelPalette);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const Entry &e = kExpected[i];
        const std::uint32_t asView = static_cast<std::uint32_t>(e.red + e.green * 256 + e.blue * 65536);
        EXPECT_EQ(kLabelPalette[i], asView);
        EXPECT_EQ(colours[static_cast<std::size_t>(i)], asView);
    }
}

TEST(LabelColours, VividHuesStepByTheGoldenRatioAroundAqua)
{
    // The golden-ratio fraction of the hue's number, laid over the five
    // sixths of the wheel that lie more than 30 degrees from aqua (half a turn).
    const double inverseGolden = (std::sqrt(5.0) - 1) / 2;
    for (const int hue : {1, 2, 17, 40, 63}) {
        SCOPED_TRACE("hue " + std::to_string(hue));
        const Rgb c = channels(generatedColour(hue));
        EXPECT_EQ(std::max({c.red, c.green, c.blue}), 240);
        EXPECT_EQ(std::min({c.red, c.green, c.blue}), 64);
        const double spread = std::fmod(hue * inverseGolden, 1.0) * 5 / 6;
        const double wanted = spread < 5.0 / 12 ? spread : spread + 1.0 / 6;
        EXPECT_LT(turnDistance(hueOf(c), wanted), 0.002);
    }
}

TEST(LabelColours, GeneratedColoursAreDistinctAndFarFromAqua)
{
    std::set<std::uint32_t> seen;
    for (int i = 0; i < kGeneratedColours; ++i) {
        EXPECT_TRUE(far(generatedColour(i), kAqua)) << "colour " << i;
        seen.insert(generatedColour(i));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kGeneratedColours));
    // Each label tries every generated colour once, its own vivid hue first.
    for (const std::int32_t label : {17, 63, 64, 100, 1000003}) {
        std::set<int> tried;
        for (int t = 0; t < kGeneratedColours; ++t)
            tried.insert(generatedChoice(label, t));
        EXPECT_EQ(tried.size(), static_cast<std::size_t>(kGeneratedColours)) << "label " << label;
        EXPECT_EQ(generatedChoice(label, 0), label % kHues);
    }
}

TEST(LabelColours, HandPlacedNeighbours)
{
    // Label 81's own hue is label 17's (81 = 17 + 64): beside it, 81 takes
    // its next choice; labels choose in the order of their numbers, not of
    // their places, and touch only left, right, above or below.
    const std::uint32_t own17 = generatedColour(17);
    const std::uint32_t next81 = generatedColour(generatedChoice(81, 1));
    ASSERT_TRUE(far(own17, next81)); // hues 17 and 18 lie far apart on the wheel
    std::array<std::uint32_t, 17> palette = kLabelPalette;
    palette[3] = generatedColour(20); // a palette colour on label 20's own hue
    struct Case {
        const char *why;
        std::vector<std::vector<std::int32_t>> table;
        std::int32_t label;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"alone, its own vivid hue", {{17}}, 17, own17},
        {"the smaller label keeps its own", {{17, 81}}, 17, own17},
        {"the larger moves on", {{17, 81}}, 81, next81},
        {"the larger moves on from the left, too", {{81, 17}}, 81, next81},
        {"and from below", {{17}, {81}}, 81, next81},
        {"diagonal regions do not touch", {{17, 0}, {0, 81}}, 81, own17},
        {"a palette colour counts as well", {{3, 20}}, 20, generatedColour(generatedChoice(20, 1))},
        {"a region in between keeps them apart", {{17, 5, 81}}, 81, own17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const LabelResult labels = labelTable(c.table);
        EXPECT_EQ(labelColours(labels, palette)[static_cast<std::size_t>(c.label)], c.colour);
        EXPECT_EQ(labelColoursPlain(labels, palette)[static_cast<std::size_t>(c.label)], c.colour);
    }
}

TEST(LabelColours, WhenNothingFitsTheFarthestIsTaken)
{
    // Every generated colour but one is around: that one is the only choice
    // with any distance to spare, though closer than the separation to some.
    const int spared = generatedChoice(100, 7);
    std::vector<std::uint32_t> around;
    for (int i = 0; i < kGeneratedColours; ++i)
        if (i != spared)
            around.push_back(generatedColour(i));
    const pixtarel::ColourChoice choice = chooseColour(100, around);
    EXPECT_TRUE(choice.fallback);
    EXPECT_EQ(choice.generated, spared);
    EXPECT_GT(choice.nearestSquared, 0);
    EXPECT_LT(choice.nearestSquared, kFarSquared);

    // Around all of them, every choice is as near; the first is taken.
    around.push_back(generatedColour(spared));
    const pixtarel::ColourChoice tie = chooseColour(100, around);
    EXPECT_TRUE(tie.fallback);
    EXPECT_EQ(tie.generated, generatedChoice(100, 0));
}

TEST(LabelColours, AHubAmongEveryShadeFallsBackAsTheDefinitionSays)
{
    // Row 0: labels 0 to 16 in colours that between them come within the
    // separation of every dark, pale and muted colour, then labels 17 to 80,
    // one of each vivid hue. Row 1: label 81 touching them all, with no
    // generated colour left far enough.
    std::array<std::uint32_t, 17> palette{0x90A0D0, 0xE088A0, 0xB8E0D0, 0x681070, 0x107070, 0xE0A0D0, 0x68B070, 0x901800, 0x188800, 0x182068, 0xF0C068};
    std::fill(palette.begin() + 11, palette.end(), palette[0]);
    for (int i = kHues; i < kGeneratedColours; ++i)
        ASSERT_TRUE(std::any_of(palette.begin(), palette.end(), [&](std::uint32_t c) { return !far(c, generatedColour(i)); }))
            << "colour " << i << " is not covered";
    std::vector<std::int32_t> top, bottom;
    for (std::int32_t label = 0; label <= 80; ++label) {
        top.push_back(label);
        bottom.push_back(81);
    }
    const LabelResult labels = labelTable({top, bottom});
    const std::vector<std::uint32_t> colours = labelColours(labels, palette);
    EXPECT_EQ(colours, labelColoursPlain(labels, palette));

    std::vector<std::uint32_t> around(colours.begin(), colours.begin() + 81);
    const pixtarel::ColourChoice hub = chooseColour(81, around);
    EXPECT_TRUE(hub.fallback);
    EXPECT_EQ(colours[81], generatedColour(hub.generated));
}

TEST(LabelColours, TheDefinitionOnRandomPictures)
{
    // Few colours at random, in rows around the 64-pixel words of run marks:
    // many small regions of many neighbours, labels far past the palette.
    std::mt19937 random(37);
    for (const int width : {1, 63, 64, 65, 129, 300}) {
        for (const int colours : {2, 3, 5}) {
            SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(colours) + " colours");
            const int height = 4000 / width + 1;
            PixelRows rows(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    std::uint8_t *p = rows[y] + 4 * x;
                    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(random() % colours * 60);
                    p[3] = 0;
                }
            const LabelResult labels = pixtarel::labelRegions(rows);
            EXPECT_EQ(labelColours(labels, kLabelPalette), labelColoursPlain(labels, kLabelPalette));
            expectNeighboursApart(labels, pixtarel::paintLabelTable(labels, kLabelPalette));
        }
    }
}

namespace {

// The touching pairs of a row, as (larger, smaller) in the order found.
std::vector<std::pair<std::int32_t, std::int32_t>> pairsOfRow(bool fast, const std::vector<std::int32_t> &row,
                                                            const std::vector<std::int32_t> *upper, std::int32_t least)
{
    namespace d = pixtarel::detail;
    const int width = static_cast<int>(row.size());
    // Exactly the room asked for: a vector stored past it is an overflow.
    std::vector<std::int32_t> larger(static_cast<std::size_t>(d::rowPairRoom(width)));
    std::vector<std::int32_t> smaller(larger.size());
    const std::int32_t *above = upper ? upper->data() : nullptr;
    const int count = fast ? d::rowPairs(row.data(), above, width, least, larger.data(), smaller.data())
                           : d::rowPairsPlain(row.data(), above, width, least, larger.data(), smaller.data());
    EXPECT_LE(count, 2 * width);
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(larger[static_cast<std::size_t>(i)], smaller[static_cast<std::size_t>(i)]);
    return pairs;
}

} // namespace

TEST(LabelColours, RowPairsLeftThenAboveLeavingOutThoseFoundElsewhere)
{
    using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;
    const std::vector<std::int32_t> upper = {20, 20, 30, 30, 50, 60, 60, 3, 80, 80};
    const std::vector<std::int32_t> row = {20, 40, 40, 30, 50, 70, 5, 5, 90, 90};
    // Left: 50|30 at 4 continues the pair above it and is left out. Above:
    // 40 under 20 at 1 is the left pair of 1, 40 under 30 at 2 the left pair
    // of 3, 5 under 3 at 7 two palette labels, and 90 under 80 at 9 the
    // pair of 8 again.
    const Pairs left = {{40, 20}, {40, 30}, {70, 50}, {70, 5}, {90, 5}};
    const Pairs above = {{70, 60}, {60, 5}, {90, 80}};
    Pairs both = left;
    both.insert(both.end(), above.begin(), above.end());
    EXPECT_EQ(pairsOfRow(false, row, &upper, 17), both);
    EXPECT_EQ(pairsOfRow(false, row, &upper, 91), Pairs{});
    const Pairs everyPair = {{40, 20}, {40, 30}, {70, 50}, {70, 5}, {90, 5}, {70, 60}, {60, 5}, {5, 3}, {90, 80}};
    EXPECT_EQ(pairsOfRow(false, row, &upper, 0), everyPair);
    // Without a row above nothing continues.
    const Pairs alone = {{40, 20}, {40, 30}, {50, 30}, {70, 50}, {70, 5}, {90, 5}};
    EXPECT_EQ(pairsOfRow(false, row, nullptr, 17), alone);

    // Diagonals: 80 under 60 at 0 is the left pair of 1 (60 beside 80), and
    // 60 under 70 at 1 the left pair of the row above (70 beside 60).
    const std::vector<std::int32_t> diagonalUpper = {60, 70}, diagonalRow = {80, 60};
    EXPECT_EQ(pairsOfRow(false, diagonalRow, &diagonalUpper, 17), (Pairs{{80, 60}}));
}

// What is left out is found elsewhere: over a whole table, the pairs of its
// rows are every touching pair, and no other.
TEST(LabelColours, RowPairsOfATableAreItsTouchingPairs)
{
    std::mt19937 random(43);
    for (const int colours : {2, 3, 6}) {
        SCOPED_TRACE(std::to_string(colours) + " colours");
        const int width = 70, height = 40;
        PixelRows rows(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t *p = rows[y] + 4 * x;
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(random() % colours * 40);
                p[3] = 0;
            }
        const LabelResult labels = pixtarel::labelRegions(rows);
        std::set<std::pair<std::int32_t, std::int32_t>> touching, found;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::int32_t here = labels.at(x, y);
                for (const std::int32_t there : {x > 0 ? labels.at(x - 1, y) : here, y > 0 ? labels.at(x, y - 1) : here})
                    if (there != here && std::max(here, there) >= 17)
                        touching.emplace(std::max(here, there), std::min(here, there));
            }
        for (int y = 0; y < height; ++y) {
            const auto cells = [&](int at) {
                return std::vector<std::int32_t>(labels.labels.begin() + at * width, labels.labels.begin() + (at + 1) * width);
            };
            const std::vector<std::int32_t> above = y > 0 ? cells(y - 1) : std::vector<std::int32_t>();
            for (const auto &pair : pairsOfRow(false, cells(y), y > 0 ? &above : nullptr, 17))
                found.insert(pair);
        }
        EXPECT_GT(touching.size(), 100u);
        EXPECT_EQ(found, touching);
    }
}

TEST(LabelColours, RowPairsOnEveryTargetAsThePlainRow)
{
    // Runs of random length across the vector widths; palette labels beside
    // labels near the largest an int holds, with the least larger label
    // among the palette's and among the largest.
    std::mt19937 random(41);
    const auto randomRow = [&](int width) {
        std::vector<std::int32_t> row(static_cast<std::size_t>(width));
        std::int32_t label = 0;
        for (int x = 0; x < width; ++x) {
            if (random() % (1 + x % 5) == 0)
                label = random() % 3 == 0 ? static_cast<std::int32_t>(random() % 24)
                                          : static_cast<std::int32_t>(0x7FFFFFFFu - random() % 16);
            row[static_cast<std::size_t>(x)] = label;
        }
        return row;
    };
    for (int width = 1; width <= 150; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::vector<std::int32_t> upper = randomRow(width), row = randomRow(width);
        for (const std::int32_t least : {0, 17, 0x7FFFFFF8}) {
            const auto withUpper = pairsOfRow(false, row, &upper, least);
            const auto alone = pairsOfRow(false, row, nullptr, least);
            forEachTarget([&] {
                ASSERT_EQ(pairsOfRow(true, row, &upper, least), withUpper);
                ASSERT_EQ(pairsOfRow(true, row, nullptr, least), alone);
            });
        }
    }
}

TEST(LabelColours, ThresholdedPhotographsShowNoCloseNeighbours)
{
    struct Photo {
        const char *file;
        std::int32_t t;
    };
    const Photo photos[] = {{"rose-grey-400x300.pgm", 100}, {"rose-grey-400x300.pgm", 110},
                            {"wizard-320x240.ppm", 100},    {"wizard-320x240.ppm", 110},
                            {"rose-70x46.ppm", 100},        {"rose-70x46.ppm", 110}};
    for (const Photo &photo : photos) {
        SCOPED_TRACE(std::string(photo.file) + " at " + std::to_string(photo.t));
        PixelRows rows = readNetpbm(photo.file);
        pixtarel::threshold(rows, photo.t);
        const LabelResult labels = pixtarel::labelRegions(rows);
        EXPECT_GT(labels.LabelCount, 17) << "labels past the palette";
        const std::int64_t pairs = expectNeighboursApart(labels, pixtarel::paintLabelTable(labels, kLabelPalette));
        EXPECT_GT(pairs, 0);
    }
}

TEST(LabelColours, PaintsEachLabelAsBlueGreenRedOpaque)
{
    // Colours of distinct bytes show that each label's own is used.
    std::vector<std::uint32_t> colours(123457);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0x010203u * static_cast<std::uint32_t>(i % 80 + 1);
    const std::int32_t labels[] = {0, 0, 1, 17, 17, 5, 16, 123456, 0, 3};
    const int count = static_cast<int>(std::size(labels));
    std::vector<std::uint8_t> out(4 * count, 0);
    pixtarel::paintLabels(labels, count, colours, out.data());
    for (int x = 0; x < count; ++x) {
        SCOPED_TRACE("pixel " + std::to_string(x));
        const std::uint32_t colour = colours[static_cast<std::size_t>(labels[x])];
        EXPECT_EQ(out[4 * x + 0], (colour >> 16) & 0xFF); // blue
        EXPECT_EQ(out[4 * x + 1], (colour >> 8) & 0xFF);  // green
        EXPECT_EQ(out[4 * x + 2], colour & 0xFF);         // red
        EXPECT_EQ(out[4 * x + 3], 0xFF);
    }
}

TEST(LabelColours, TheExplanationSaysHowTheColourWasChosen)
{
    // Row 0: 82 pixels of different colours, labels 0 to 81. Row 1: a new
    // colour under columns 0 to 16 (label 82), then label 81's colour under
    // the rest, so that region 81 touches labels 17 to 80 from below, one of
    // each vivid hue: it takes a dark one.
    PixelRows rows(82, 2);
    const auto paint = [&](int x, int y, int code) {
        std::uint8_t *p = rows[y] + 4 * x;
        p[pixtarel::kRed] = static_cast<std::uint8_t>(code);
        p[pixtarel::kGreen] = p[pixtarel::kBlue] = 7;
        p[pixtarel::kFourth] = 0;
    };
    for (int x = 0; x < 82; ++x) {
        paint(x, 0, x);
        paint(x, 1, x < 17 ? 200 : 81);
    }
    const LabelResult labels = pixtarel::labelRegions(rows);
    const pixtarel::LabelTrace trace = pixtarel::traceLabels(rows, labels);
    struct Case {
        const char *why;
        int x, y;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"a palette label", 3, 0, {"colour: palette entry 3 = 128, 128, 128"}},
        {"its own colour",
         20,
         0,
         {"regions with smaller labels that touch it, coloured before it: 19\n",
          "regions with larger labels that touch it take colours at least 60 from this one: 21 and 81\n",
          "distance to the nearest of their colours, in red, green and blue = ",
          "colour: its own generated colour, vivid hue 20 of 64 = "}},
        {"the first far enough",
         40,
         1,
         {"regions with smaller labels that touch it, coloured before it: 17, 18, 19, 20, 21, 22 and 58 more\n",
          "regions with larger labels that touch it take colours at least 60 from this one: 82\n",
          "colour: the first generated colour at least 60 from each of theirs, dark hue 17 of 64, passing over 64 "
          "closer ones from its own (vivid hue 17 of 64) = "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const pixtarel::Explanation e = pixtarel::explainLabel(labels, trace, c.x, c.y);
        const std::string text = pixtarel::explanationText(e);
        for (const std::string &words : c.says)
            EXPECT_NE(text.find(words), std::string::npos) << words << "\nin\n" << text;
        const std::uint32_t colour = labelColours(labels, kLabelPalette)[static_cast<std::size_t>(labels.at(c.x, c.y))];
        ASSERT_TRUE(e.value);
        EXPECT_EQ(*e.value, (std::array<int, 3>{static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                                                 static_cast<int>(colour >> 16 & 0xFF)}));
    }
    EXPECT_EQ(labels.at(40, 1), 81);
}
