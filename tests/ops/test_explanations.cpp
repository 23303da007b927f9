// Every command's explanation of a pixel ends in the byte the command wrote
// there: on a photo-like picture, a gradient and binary shapes, at random
// pixels, every border pixel and corner, and the cases where the arithmetic
// turns (IGS resets, Prewitt saturation, equalization's rounding, enlargement
// margins). A few hand-worked pixels check the steps themselves.
#include "ExplanationNumbers.h"
#include "core/Explanation.h"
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
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace pixtarel;

namespace {

// Builds a picture from a function of the place. The function is called once for each pixel in
// reading order, which matters when it draws random numbers, and it must return values from 0 to
// 255, as the casts below would wrap others.
PixelRows pictureOf(int width, int height, const std::function<std::array<int, 3>(int x, int y)> &rgb)
{
    PixelRows picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> v = rgb(x, y);
            std::uint8_t *p = picture[y] + 4 * x;
            p[kRed] = static_cast<std::uint8_t>(v[0]);
            p[kGreen] = static_cast<std::uint8_t>(v[1]);
            p[kBlue] = static_cast<std::uint8_t>(v[2]);
            p[kFourth] = static_cast<std::uint8_t>(x * 31 + y); // carried, never explained
        }
    return picture;
}

// Smooth shading with grain, saturated highlights and deep shadows.
PixelRows photoLike()
{
    // The generator is local and its seed fixed, so each call builds the same picture again;
    // `forEachExplained` asks for it once for every command.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-20, 20);
    return pictureOf(37, 29, [&](int x, int y) {
        // The remainder runs from 0 to 299, so `base` runs from -20 to 279. With grain of up to 20
        // either way, the clamps below cut at both ends and leave patches of pure 0 and 255.
        const int base = (x * 9 + y * 5) % 300 - 20;
        // Each channel takes its own draw. Inside braces the draws are made from left to right, so
        // their order is fixed.
        return std::array<int, 3>{std::clamp(base + grain(random), 0, 255),
                                  std::clamp(255 - base + grain(random), 0, 255),
                                  std::clamp(x * 7 + grain(random), 0, 255)};
    });
}

// A ramp along each row: long IGS chains, reset where it passes 240.
PixelRows gradient()
{
    return pictureOf(70, 6, [](int x, int y) {
        // Red wraps from 255 to 0 near the right end (at x = 64 in row 0), green stays at 255 from
        // x = 51 on, and blue falls from 255 to 48, so the three channels run through different
        // chains.
        return std::array<int, 3>{(x * 4 + y) % 256, std::min(255, x * 5), 255 - x * 3};
    });
}

// White shapes on black: steps of 255 saturate Prewitt, equalization sees two values.
PixelRows shapes()
{
    return pictureOf(23, 17, [](int x, int y) {
        // A block, a disc around (15, 8) and a dotted line in row 14: straight edges, curved edges
        // and single pixels, the last being regions of their own when labelled.
        const bool on = (x >= 3 && x < 9 && y >= 2 && y < 12) || (x - 15) * (x - 15) + (y - 8) * (y - 8) < 20
                        || (y == 14 && x % 2 == 0);
        const int v = on ? 255 : 0;
        // Blue has 10 where red and green have 0, so the three channels do not give the same
        // numbers and a mixed-up channel can be seen.
        return std::array<int, 3>{v, v, on ? 255 : 10, };
    });
}

struct NamedPicture {
    const char *name;
    PixelRows picture;
};

std::vector<NamedPicture> pictures()
{
    std::vector<NamedPicture> all;
    all.push_back({"photo", photoLike()});
    all.push_back({"gradient", gradient()});
    all.push_back({"shapes", shapes()});
    // A picture one row high has only border pixels and no full window. Its green values are all
    // 240 or more, so an IGS chain starts afresh at each pixel.
    all.push_back({"one row", pictureOf(9, 1, [](int x, int) { return std::array<int, 3>{x * 30, 240 + x, 7}; })});
    return all;
}

// Every border pixel (corners included) and some at random.
std::vector<std::array<int, 2>> pixelsToCheck(int width, int height, std::uint32_t seed)
{
    // The list may hold a pixel twice, which costs only time.
    std::vector<std::array<int, 2>> pixels;
    // The second row and column from each edge are taken too, because they are the first whose 3 ×
    // 3 window fits. In a picture one row high, 1 and -1 fail the range check and 0 is taken
    // twice.
    for (int x = 0; x < width; ++x)
        for (int y : {0, 1, height - 2, height - 1})
            if (y >= 0 && y < height)
                pixels.push_back({x, y});
    for (int y = 0; y < height; ++y)
        for (int x : {0, 1, width - 2, width - 1})
            if (x >= 0 && x < width)
                pixels.push_back({x, y});
    // The seed comes from the caller, so each test looks at other inner pixels but at the same
    // ones on every run.
    std::mt19937 random(seed);
    // The remainders need a width and height above 0, so an empty result must not be passed in.
    for (int i = 0; i < 80; ++i)
        pixels.push_back({static_cast<int>(random() % width), static_cast<int>(random() % height)});
    return pixels;
}

struct Command {
    const char *name;
    // Gets the picture read and returns a new one, whether the command itself works in place or
    // not.
    std::function<PixelRows(const PixelRows &read)> run;
    // The place is in the command's result and not in the picture read; the two differ in size for
    // the enlargements.
    std::function<Explanation(const PixelRows &read, int x, int y)> explain;
};

// Fits a command that writes into a given picture to the form of `run`. The clone keeps `read`
// unchanged, which the explanation needs as its source.
PixelRows rewritten(const PixelRows &read, const std::function<void(PixelRows &)> &rewrite)
{
    PixelRows out = read.clone();
    rewrite(out);
    return out;
}

// Labelling and its trace are done over the whole picture for each pixel explained. `traceLabels`
// takes the same picture and result, so the provisional labels and merges belong to this
// labelling.
Explanation explainLabelOf(const PixelRows &org, int x, int y)
{
    const LabelResult result = labelRegions(org);
    return explainLabel(result, traceLabels(org, result), x, y);
}

std::vector<Command> commands()
{
    // The command and its explanation must share the seed: the explanation replays the draws and
    // would otherwise find other hits. The outer lambdas capture it by value because they outlive
    // this function.
    const std::uint32_t seed = 1234;
    // Each entry pairs a command with its explanation under the same settings, so a factor,
    // threshold or count must be changed in both. With the threshold at -5 every sum of channels
    // exceeds 3 * -5 = -15, so that entry covers an all-white result.
    return {
        {"uniform", [](const PixelRows &r) { return rewritten(r, [&](PixelRows &c) { uniformQuantize(r, c); }); },
         explainUniform},
        {"igs", [](const PixelRows &r) { return rewritten(r, [&](PixelRows &c) { igsQuantize(r, c); }); }, explainIgs},
        {"complement", [](const PixelRows &r) { return rewritten(r, [](PixelRows &c) { complement(c); }); },
         explainComplement},
        {"threshold 100", [](const PixelRows &r) { return rewritten(r, [](PixelRows &c) { threshold(c, 100); }); },
         [](const PixelRows &r, int x, int y) { return explainThreshold(r, 100, x, y); }},
        {"threshold -5", [](const PixelRows &r) { return rewritten(r, [](PixelRows &c) { threshold(c, -5); }); },
         [](const PixelRows &r, int x, int y) { return explainThreshold(r, -5, x, y); }},
        {"noise",
         [=](const PixelRows &r) { return rewritten(r, [&](PixelRows &c) { addImpulseNoise(c, 900, seed); }); },
         [=](const PixelRows &r, int x, int y) { return explainNoise(r, 900, seed, x, y); }},
        {"equalize", [](const PixelRows &r) { return equalizeHistogram(r); },
         [](const PixelRows &r, int x, int y) { return explainEqualization(r, channelHistograms(r), x, y); }},
        {"mean", [](const PixelRows &r) { return meanFilter(r); }, explainMean},
        {"median", [](const PixelRows &r) { return medianFilter(r); }, explainMedian},
        {"midpoint", [](const PixelRows &r) { return midpointFilter(r); }, explainMidpoint},
        {"prewitt", [](const PixelRows &r) { return prewitt(r); }, explainPrewitt},
        {"label", [](const PixelRows &r) { return paintLabelTable(labelRegions(r), kLabelPalette); }, explainLabelOf},
        {"zero order x3", [](const PixelRows &r) { return enlargeZeroOrder(r, 3); },
         [](const PixelRows &r, int x, int y) { return explainZeroOrder(r, 3, x, y); }},
        {"zero order x2", [](const PixelRows &r) { return enlargeZeroOrder(r, 2); },
         [](const PixelRows &r, int x, int y) { return explainZeroOrder(r, 2, x, y); }},
        {"first order x2", [](const PixelRows &r) { return enlargeFirstOrder(r, 2.0f); },
         [](const PixelRows &r, int x, int y) { return explainFirstOrder(r, 2, x, y); }},
        {"first order x3", [](const PixelRows &r) { return enlargeFirstOrder(r, 3.0f); },
         [](const PixelRows &r, int x, int y) { return explainFirstOrder(r, 3, x, y); }},
        {"first order x5", [](const PixelRows &r) { return enlargeFirstOrder(r, 5.0f); },
         [](const PixelRows &r, int x, int y) { return explainFirstOrder(r, 5, x, y); }},
    };
}

std::string text(const Explanation &e)
{
    return explanationText(e);
}

// Every command on every picture, explained at the pixels to check: check
// is handed the picture read, the result and the explanation.
void forEachExplained(std::uint32_t seed,
                      const std::function<void(const PixelRows &read, const PixelRows &result, const Explanation &e,
                                               int x, int y)> &check)
{
    for (const Command &command : commands())
        for (const NamedPicture &named : pictures()) {
            // The command runs once for each picture, and all pixels to check share its result.
            const PixelRows result = command.run(named.picture);
            // The places are chosen from the result's size, so the margins and the far edge of an
            // enlargement are covered.
            for (const auto &[x, y] : pixelsToCheck(result.width(), result.height(), seed)) {
                // The trace names the command, the picture and the place, and it stays in force
                // while `check` runs, so the checks need not repeat them.
                SCOPED_TRACE(std::string(command.name) + " on " + named.name + " at " + placeText(x, y));
                check(named.picture, result, command.explain(named.picture, x, y), x, y);
            }
        }
}

} // namespace

TEST(Explanations, EndInTheByteTheCommandWrote)
{
    forEachExplained(99, [](const PixelRows &, const PixelRows &result, const Explanation &e, int x, int y) {
        // The value is optional and is read on the next line, so its absence has to end this check
        // first. The return leaves only this lambda; the remaining pixels are still checked.
        ASSERT_TRUE(e.value.has_value()) << text(e);
        EXPECT_EQ(*e.value, rgbAt(result, x, y)) << text(e);
    });
}

// The grid the inspector draws is made of the steps' own numbers: each cell
// holds the value the picture read has there, its weight and product are in
// the text, and the last grid of a channel ends in the byte written.
TEST(Explanations, GridsHoldTheNumbersOfTheSteps)
{
    const auto in = [](const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; };
    // Explanations without grids pass straight through the loop, so the grids are counted to prove
    // that the checks ran.
    int gridsSeen = 0;
    forEachExplained(5, [&](const PixelRows &read, const PixelRows &, const Explanation &e, int, int) {
        const std::string words = text(e);
        // The grids come in equal groups for the three channels, one group after the other, and
        // the index arithmetic below relies on it.
        ASSERT_EQ(e.grids.size() % 3, 0u);
        for (std::size_t g = 0; g < e.grids.size(); ++g) {
            const ExplainGrid &grid = e.grids[g];
            const std::size_t perChannel = e.grids.size() / 3;
            // With 6 grids there are 2 for each channel, so grids 2 and 3 belong to entry 2 / 2 =
            // 3 / 2 = 1 of the explained channels.
            const int channel = kExplainedChannels[g / perChannel];
            // `rfind` with position 0 can match only at the start, so the title must begin with
            // the channel's name.
            ASSERT_EQ(grid.title.rfind(channelName(channel), 0), 0u) << grid.title;
            ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(grid.columns * grid.rows));
            // The cells are compared with the area below, so it has to exist before it is read.
            ASSERT_TRUE(e.area.has_value());
            for (const GridCell &cell : grid.cells) {
                // A cell's place is in the picture read, so its value can be looked up there even
                // if the result has another size.
                EXPECT_EQ(cell.value, read[cell.y][4 * cell.x + channel]);
                EXPECT_TRUE(cell.x >= e.area->x && cell.x < e.area->x + e.area->width && cell.y >= e.area->y
                            && cell.y < e.area->y + e.area->height);
                // Cells without a weight, or with weight 0, need no mention in the text. A weight
                // with a sign in front, such as "+1", is also accepted without it.
                if (cell.weight != "0" && !cell.weight.empty()) {
                    EXPECT_TRUE(in(words, cell.weight) || in(words, cell.weight.substr(1))) << cell.weight;
                }
                // The grid writes an arrow where the text says "truncated". The arrow with its two
                // spaces is 5 bytes in UTF-8, which is the length replaced; the new text contains
                // no arrow, so the loop ends.
                std::string product = cell.product;
                for (std::size_t at; (at = product.find(" → ")) != std::string::npos;)
                    product.replace(at, 5, ", truncated ");
                // Products with a weight of 0, +1 or −1 are left out, as multiplying by these
                // gives the reader no new number to find in the text.
                if (!product.empty() && cell.weight != "0" && cell.weight != "+1" && cell.weight != "−1") {
                    EXPECT_TRUE(in(words, product)) << product << "\n" << words;
                }
            }
            for (const ExplainStep &made : grid.results) {
                std::size_t from = 0;
                // Splits the value at each ", ". For "66, 67" the first piece ends at 2 and the
                // next starts at 4; after the last piece `from` is 2 past the end, which stops the
                // loop.
                for (std::size_t to; from <= made.value.size(); from = to + 2) {
                    to = std::min(made.value.find(", ", from), made.value.size());
                    const std::string number = made.value.substr(from, to - from);
                    // A piece without any digit is only words and is not looked up.
                    if (number.find_first_of("0123456789") != std::string::npos) {
                        EXPECT_TRUE(in(words, number)) << made.words << ": " << number;
                    }
                }
            }
            // Only the last grid of a channel's group ends in the byte written; the earlier ones
            // hold results on the way to it.
            if ((g + 1) % perChannel == 0) {
                const std::string &last = grid.results.back().value;
                // Takes what follows the last space, or the whole text if there is none, so "sum =
                // 98" gives "98".
                const std::string tail = last.substr(last.find_last_of(' ') == std::string::npos ? 0 : last.find_last_of(' ') + 1);
                EXPECT_EQ(tail, intText((*e.value)[g / perChannel])) << last;
            }
            ++gridsSeen;
        }
    });
    // A lower bound and not an exact count, so that commands and pictures can be added freely.
    EXPECT_GT(gridsSeen, 1000);
}

// Every number a step prints is also among its numbers, for the JSON form;
// the only numbers left in the words are the definitions' own constants.
TEST(Explanations, StepsCarryTheNumbersTheyPrint)
{
    forEachExplained(11, [](const PixelRows &, const PixelRows &, const Explanation &e, int, int) {
        // The list holds for all commands together. A definition that puts a new constant into its
        // words needs that constant added here.
        explained::expectNumbered(e, {"0.11", "2", "3", "255", "256", "240", "F0"});
    });
}

TEST(Explanations, OutsideTheResultThereIsNoValue)
{
    const PixelRows picture = photoLike();
    for (const Command &command : commands()) {
        SCOPED_TRACE(command.name);
        // The command is run only to learn the size of its result, because that is what bounds the
        // places an explanation accepts.
        const PixelRows result = command.run(picture);
        // One place beyond each of the four edges, each next to a valid pixel.
        for (const auto &[x, y] : {std::array<int, 2>{-1, 0}, {0, -1}, {result.width(), 0}, {0, result.height()}}) {
            const Explanation e = command.explain(picture, x, y);
            EXPECT_FALSE(e.value.has_value());
            EXPECT_NE(text(e).find("outside"), std::string::npos) << text(e);
        }
    }
}

// Pixels worked by hand: the steps show the numbers a student would check.
struct HandCase {
    const char *why;
    // Deferred until the loop reaches the case, so that a failure falls under that case's trace.
    std::function<Explanation()> explain;
    std::array<int, 3> value;
    std::vector<std::string> shown; // in the text, in this order
};

TEST(Explanations, HandWorkedPixels)
{
    // Window 132 55 129 / 107 221 10 / 115 9 122 sums to 900, yet the
    // single-precision sums end just below 99.
    const std::array<int, 9> window = {132, 55, 129, 107, 221, 10, 115, 9, 122};
    // Position y * 3 + x turns the flat list into rows, and all three channels get the same
    // values, so all three must end in 98.
    const PixelRows mean = pictureOf(3, 3, [&](int x, int y) {
        const int v = window[static_cast<std::size_t>(y * 3 + x)];
        return std::array<int, 3>{v, v, v};
    });
    // The chain in red: 1, then 15 + 1 = 16 with low bits 0, 239 + 0 = 239 with low bits 15, 239 +
    // 15 = 254 with low bits 14, and 239 + 14 = 253 at x 4. The 250 at x 5 is 240 or more and
    // takes no carry.
    const PixelRows igsRow = pictureOf(6, 1, [](int x, int) {
        const int row[] = {1, 15, 239, 239, 239, 250};
        return std::array<int, 3>{row[x], 0, 0};
    });
    // Starting from 15, the low bits go down by one at each pixel and repeat every 16. At x 38
    // they are 9, so x 39 has 15 + 9 = 24, whose high bits are 16.
    const PixelRows longRow = pictureOf(40, 1, [](int, int) { return std::array<int, 3>{15, 0, 0}; });
    // The right column sums to 400 and the left to 200, so the other difference is 200. The root
    // of 255² + 200² = 105025 is just over 324, so the result saturates a second time.
    const PixelRows step = pictureOf(3, 3, [](int x, int y) {
        const int v = y == 2 || (x == 2 && y == 1) ? 200 : 0; // below - above = 600
        return std::array<int, 3>{v, 0, 0};
    });
    // Red has one pixel of each value, so 0 gets half of 255. Green and blue have a single value
    // that holds every pixel, and so reach 255.
    const PixelRows twoReds = pictureOf(2, 1, [](int x, int) { return std::array<int, 3>{x ? 255 : 0, 0, 0}; });
    // Pixel (3, 2) of the threefold enlargement lies a third of the way from 100 to 201. The parts
    // are 66.67 and 67, each truncated before they are added: 66 + 67 = 133.
    const PixelRows firstOrderRow = pictureOf(3, 2, [](int x, int) {
        const int row[] = {100, 201, 50};
        return std::array<int, 3>{row[x], 0, 0};
    });
    // The mean is 100.33. Truncated to 100 it would not be above t = 100, so the comparison has to
    // use the sum, 301 against 300.
    const PixelRows grey = pictureOf(1, 1, [](int, int) { return std::array<int, 3>{100, 100, 101}; });
    // The arms get labels 0 and 2 and the notch gets 1. The bottom row carries 0 to the right
    // until it meets 2 at (2, 2), where the two merge: 3 labels less 1 merge are 2 regions, and
    // the white one has 9 - 2 = 7 pixels.
    const PixelRows u = pictureOf(3, 3, [](int x, int y) {
        const int v = x == 1 && y < 2 ? 0 : 255; // white U around a black notch
        return std::array<int, 3>{v, v, v};
    });
    // One row high, so each pixel is a border pixel, whichever column is asked for.
    const PixelRows fourValues = pictureOf(4, 1, [](int x, int) { return std::array<int, 3>{x, 0, 0}; });
    // The lambdas capture the pictures above by reference, which holds because they run within
    // this function.
    const HandCase cases[] = {
        {"mean of a window summing to 900",
         [&] { return explainMean(mean, 1, 1); },
         {98, 98, 98},
         {"132 × 0.11 = 14.5200005", "98.9999", "truncated = 98"}},
        {"IGS carries the low bits along the row",
         [&] { return explainIgs(igsRow, 4, 0); },
         {240, 0, 0},
         {"row's start", "x 1: v 15, s = 15 + 1 = 16", "x 3: v 239, s = 239 + 15 = 254",
          "x 4: v 239, s = 239 + 14 = 253"}},
        {"IGS starts again at a value of 240 or more",
         [&] { return explainIgs(igsRow, 5, 0); },
         {240, 0, 0},
         {"starts at x 5, whose value is 240 or more", "v >= 240, so s = v = 250"}},
        {"a long IGS chain is shortened",
         [&] { return explainIgs(longRow, 39, 0); },
         {16, 0, 0},
         {"x 2: v 15", "… 33 pixels more", "x 39: v 15, s = 15 + 9 = 24"}},
        {"Prewitt sums above 255 saturate",
         [&] { return explainPrewitt(step, 1, 1); },
         {255, 0, 0},
         {"(200 + 200 + 200) − (0 + 0 + 0) = 600", "saturated at 255", "255² + 200² = 105025",
          "truncated, saturated at 255"}},
        {"equalization halves 255",
         [&] { return explainEqualization(twoReds, channelHistograms(twoReds), 0, 0); },
         {127, 255, 255},
         {"1 / 2, rounded to single precision = 0.5", "× 255, exact = 127.5", "truncated = 127"}},
        {"first order x3 blends two thirds",
         [&] { return explainFirstOrder(firstOrderRow, 3, 3, 2); },
         {133, 0, 0},
         {"100 at (0, 0) × 0.666666687", "truncated 66", "201 at (1, 0) × 0.333333343", "truncated 67; sum = 133"}},
        {"zero order margin",
         [&] { return explainZeroOrder(firstOrderRow, 3, 1, 5); },
         {0, 0, 0},
         {"column 1 is one of the first 2 columns", "stays black"}},
        {"threshold: a mean just above t turns white",
         [&] { return explainThreshold(grey, 100, 0, 0); },
         {255, 255, 255},
         {"100 + 100 + 101 = 301", "100.33", "3 × t = 3 × 100 = 300", "301 > 300: white"}},
        {"uniform in binary",
         [&] { return explainUniform(igsRow, 2, 0); },
         {224, 0, 0},
         {"1110 1111 AND 1111 0000 = 224 (1110 0000)"}},
        {"labeling merges the arms of a U",
         [&] { return explainLabelOf(u, 2, 0); },
         {0, 255, 255},
         {"2 regions", "reports 1", "smallest provisional label in the region = 0", "pixels in the region = 7",
          "(0, 0) to (2, 2)", "provisional label of (2, 0) in the reading-order scan = 2", "met: 0 = 2", "became 0",
          "palette entry 0"}},
        {"midpoint rounds down",
         [&] { return explainMidpoint(fourValues, 0, 0); },
         {0, 0, 0},
         {"border", "copied unchanged"}},
        {"Prewitt border is black",
         [&] { return explainPrewitt(fourValues, 3, 0); },
         {0, 0, 0},
         {"border", "is black"}},
    };
    for (const HandCase &c : cases) {
        SCOPED_TRACE(c.why);
        const Explanation e = c.explain();
        ASSERT_TRUE(e.value.has_value());
        EXPECT_EQ(*e.value, c.value);
        const std::string shown = text(e);
        // Each search starts where the last match ended, so the parts must appear in the listed
        // order and a repeated number cannot match the same spot twice.
        std::size_t from = 0;
        for (const std::string &part : c.shown) {
            const std::size_t at = shown.find(part, from);
            EXPECT_NE(at, std::string::npos) << "missing \"" << part << "\" in\n" << shown;
            // After a missing part the position stays where it was, so the later parts are still
            // looked for and reported by themselves.
            if (at != std::string::npos)
                from = at + part.size();
        }
    }
}

// The noise replay finds every hit, counts repeats and keeps the last colour.
TEST(Explanations, NoiseReplaysTheDraws)
{
    // With a single pixel every draw must hit it, so the number of hits is known to be 7 whatever
    // the generator yields.
    const PixelRows one = pictureOf(1, 1, [](int, int) { return std::array<int, 3>{10, 20, 30}; });
    PixelRows noisy = one.clone();
    // The number of points and the seed must be the same as in the explanation below, or the
    // replay would follow other draws.
    addImpulseNoise(noisy, 7, 5);
    const Explanation e = explainNoise(one, 7, 5, 0, 0);
    EXPECT_NE(text(e).find("points that hit (0, 0) = 7"), std::string::npos) << text(e);
    // Later hits paint over earlier ones, so only the colour of the last can agree with the
    // picture.
    EXPECT_EQ(*e.value, rgbAt(noisy, 0, 0));
    // With no points drawn the pixel keeps its value, and the explanation still has to give one.
    const Explanation none = explainNoise(one, 0, 5, 0, 0);
    EXPECT_EQ(*none.value, (std::array<int, 3>{10, 20, 30}));
    EXPECT_NE(text(none).find("never hit"), std::string::npos);
}

TEST(Explanations, NumbersRoundTrip)
{
    // Nine significant digits are enough to tell any two single-precision values apart, so reading
    // the text back must give exactly the same value and not just a close one.
    for (const float v : {14.52f, 218.04f, 98.99999f, 0.1f, 1.0f / 3.0f})
        EXPECT_EQ(std::stof(singleText(v)), v) << singleText(v);
    // The nearest single-precision value to 218.04 is a little below it, and the text shows the
    // value held and not the one typed.
    EXPECT_EQ(singleText(218.04f), "218.039993");
    // The gap separates the high four bits from the low four, the halves that IGS and uniform
    // quantization treat differently.
    EXPECT_EQ(binaryText(0xA7), "1010 0111");
}
