/*
 * Checks an edge filter that takes two differences over a 3x3 window, bottom row minus top row and
 * right column minus left column, and shows the square root of the sum of their squares, cut to a
 * whole number and limited to 255. Unlike a filter that copies its border, it leaves the border
 * ring black. The tests go from whole pictures with steps and a single pixel to blocks that set
 * both differences of one centre pixel directly, up to every pair from 0 to 255.
 */
#include "ops/filters/Prewitt.h"

#include "FilterTestKit.h"

#include <algorithm>
#include <cmath>

using namespace filtertest;
using pixtarel::prewitt;
using pixtarel::prewittPlain;

namespace {

// The reference value in double precision. The sum is at most 130050, which int and double hold
// exactly, so perfect squares get their exact root. The cut comes before the limit: 181 and 181
// give 255.97 and so 255, while 255 and 255 give 360 and are limited to 255.
int expectedMagnitude(int a, int b)
{
    return std::min(static_cast<int>(std::sqrt(static_cast<double>(a * a + b * b))), 255);
}

// Block (i, j) of 3x3 pixels gives its centre a row pass value of a (the
// pixel below it) and a column pass value of b (the pixel to its right).
void setPassBlock(PixelRows &image, int i, int j, Bgr a, Bgr b)
{
    // Each of the two pixels lies in the middle of its side, so it counts in one pass and falls on
    // the zero line of the other. The centre's window is exactly its own block, so neighbouring
    // blocks cannot disturb it; the rest of the block must be black.
    setPixel(image, 3 * i + 1, 3 * j + 2, a);
    setPixel(image, 3 * i + 2, 3 * j + 1, b);
}

} // namespace

TEST(Prewitt, StepsOfEveryHeightShowAsTwoBrightLines)
{
    // A window sum of 255 or more shows as 255; 0 to 255 gives a sum of 765,
    // whose low byte would be 253, and 0 to 100 gives 300, low byte 44.
    struct Case {
        const char *why;
        bool vertical;
        // line is the value expected on both sides of the step.
        int left, right, line;
    };
    // Three pixels on each side of the window make the sum three times the step: 85 gives exactly
    // 255, 20 gives 60, and 40 down to 0 gives 120, since the sign is dropped.
    const Case cases[] = {
        {"vertical 0 to 85", true, 0, 85, 255},     {"horizontal 0 to 85", false, 0, 85, 255},
        {"vertical 0 to 255", true, 0, 255, 255},   {"horizontal 255 to 0", false, 255, 0, 255},
        {"vertical 0 to 100", true, 0, 100, 255},   {"vertical 10 to 30", true, 10, 30, 60},
        {"horizontal 40 to 0", false, 40, 0, 120},
    };
    forPlainAndEveryTarget(withoutProgress<prewitt>, prewittPlain, [&](Filter filter) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.why);
            PixelRows image = uniformImage(12, 10, {c.left, c.left, c.left});
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    if ((c.vertical ? x : y) >= 6)
                        setPixel(image, x, y, {c.right, c.right, c.right});
            const PixelRows out = filter(image);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x) {
                    const bool interior = x > 0 && y > 0 && x < 11 && y < 9;
                    const int across = c.vertical ? x : y;
                    // The step lies between 5 and 6, and only windows centred on those two reach
                    // across it. Where the lines meet the border they stop, as the ring is black.
                    const int v = interior && (across == 5 || across == 6) ? c.line : 0;
                    ASSERT_EQ(pixelAt(out, x, y), (Bgr{v, v, v})) << "at (" << x << ", " << y << ")";
                }
        }
    });
}

TEST(Prewitt, SinglePixelOf100)
{
    const PixelRows image = greyImage({{0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 100, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0}});
    // Diagonal neighbours see the 100 in both passes, and the root of 20000 is 141.4, cut to 141.
    // Direct neighbours see it in one pass only, and at the pixel itself both passes are 0.
    EXPECT_TRUE(sameBytes(prewitt(image), greyImage({{0, 0, 0, 0, 0, 0, 0},
                                                     {0, 0, 0, 0, 0, 0, 0},
                                                     {0, 0, 141, 100, 141, 0, 0},
                                                     {0, 0, 100, 0, 100, 0, 0},
                                                     {0, 0, 141, 100, 141, 0, 0},
                                                     {0, 0, 0, 0, 0, 0, 0},
                                                     {0, 0, 0, 0, 0, 0, 0}})));
}

TEST(Prewitt, MagnitudeOfChosenPassValues)
{
    struct Case {
        const char *why;
        int a, b, magnitude;
    };
    // 180 and 180 give 254.56, so 254; 119 and 160 give 199.4, so 199. 255 and 255 give 360, which
    // would be 104 in a byte without the limit.
    const Case cases[] = {
        {"181 and 181 just reach 255", 181, 181, 255}, {"180 and 180 stay below", 180, 180, 254},
        {"360 would wrap to 104", 255, 255, 255},      {"one pass alone", 0, 255, 255},
        {"perfect square 200", 120, 160, 200},         {"just below 200", 119, 160, 199},
        {"3-4-5", 3, 4, 5},                            {"1 and 1", 1, 1, 1},
        {"nothing", 0, 0, 0},
    };
    PixelRows image = uniformImage(3 * 9 + 4, 3, {0, 0, 0}); // wide enough for vector steps
    // Blue gets a and b, green the same pair with the passes swapped, so both must show the same
    // magnitude. Red has only the row pass, and its result is b itself.
    for (int i = 0; i < 9; ++i)
        setPassBlock(image, i, 0, {cases[i].a, cases[i].b, cases[i].b}, {cases[i].b, cases[i].a, 0});
    forPlainAndEveryTarget(withoutProgress<prewitt>, prewittPlain, [&](Filter filter) {
        const PixelRows out = filter(image);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(cases[i].why);
            const int m = cases[i].magnitude;
            EXPECT_EQ(pixelAt(out, 3 * i + 1, 1), (Bgr{m, m, cases[i].b}));
        }
    });
}

TEST(Prewitt, EveryPairOfPassValuesMatchesTheDoubleSquareRoot)
{
    // One block for each of the 65536 pairs. As i and j run through their ranges, each channel
    // meets every pair too, but at a different place in the image.
    PixelRows image = uniformImage(3 * 256, 3 * 256, {0, 0, 0});
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            setPassBlock(image, i, j, {i, 255 - i, j}, {j, j, 255 - i});
    forPlainAndEveryTarget(withoutProgress<prewitt>, prewittPlain, [&](Filter filter) {
        const PixelRows out = filter(image);
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j)
                ASSERT_EQ(pixelAt(out, 3 * i + 1, 3 * j + 1),
                          (Bgr{expectedMagnitude(i, j), expectedMagnitude(255 - i, j),
                               expectedMagnitude(j, 255 - i)}))
                    << "block " << i << ", " << j;
    });
}

TEST(Prewitt, ImagesWithoutInteriorComeOutBlack)
{
    forPlainAndEveryTarget(withoutProgress<prewitt>, prewittPlain, [](Filter filter) {
        for (const Size &s : sizesWithoutInterior()) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
            const PixelRows image = randomImage(s.width, s.height, 13);
            // Cloning keeps the bytes that setPixel does not write, so the comparison expects
            // those to come through the filter unchanged.
            PixelRows black = image.clone();
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    setPixel(black, x, y, {0, 0, 0});
            EXPECT_TRUE(sameBytes(filter(image), black));
        }
    });
}

TEST(Prewitt, RandomImagesMatchThePlainLoop)
{
    expectPlainResultsOnRandomImages(withoutProgress<prewitt>, prewittPlain, {3u, 4u});
}
