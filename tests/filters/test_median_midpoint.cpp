/*
 * Checks two 3x3 filters side by side: the median takes the fifth smallest of nine values, the
 * midpoint the smallest plus the largest, halved and rounded down. Both work on each channel alone
 * and copy the border ring. One table of windows holds the expected results of both, and small
 * whole pictures then show where they differ: an isolated value disappears under the median but
 * spreads under the midpoint. The last tests compare each filter with its plain version on random
 * images.
 */
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"

#include "FilterTestKit.h"

#include <array>

using namespace filtertest;
using pixtarel::medianFilter;
using pixtarel::medianFilterPlain;
using pixtarel::midpointFilter;
using pixtarel::midpointFilterPlain;

namespace {

// A 3x3 window in each channel, placed inside a wider image so that it also
// runs through the vector lanes.
struct WindowCase {
    const char *why;
    // Nine values per channel, row by row from the window's top left. The channels are unrelated,
    // so one case checks three separate windows at once.
    std::array<int, 9> blue, green, red;
    // Expected colours of the window's centre pixel.
    Bgr median, midpoint;
};

// In the second case green holds five 11s and four 10s: the fifth smallest is 11, and (10 + 11) /
// 2 is cut to 10. Red holds five 255s and four 0s, so its median is 255 and its midpoint 127. In
// the ties, green's four 1s and five 2s put the median on the first 2, where picking the fourth
// smallest would give 1.
const WindowCase kWindows[] = {
    {"values 0 to 8 in any order",
     {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {5, 0, 8, 2, 4, 7, 1, 6, 3},
     {4, 4, 4}, {4, 4, 4}},
    {"extremes 0 and 255, 10 and 11",
     {0, 255, 9, 9, 9, 9, 9, 9, 9}, {11, 10, 11, 10, 11, 10, 11, 10, 11}, {255, 0, 255, 0, 255, 0, 255, 0, 255},
     {9, 11, 255}, {127, 10, 127}},
    {"ties",
     {7, 7, 7, 7, 7, 7, 7, 7, 7}, {1, 1, 1, 1, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 9, 9, 9, 9},
     {7, 2, 3}, {7, 1, 6}},
};

// Builds a black image three rows high, so that row 1 is its only interior row, and puts the
// window's centre at (centreX, 1). centreX must lie between 1 and width - 2 for the window to fit.
// Only the centre pixel has the case's expected value; its neighbours' windows also take in black
// pixels or lie on the border.
PixelRows windowImage(const WindowCase &c, int width, int centreX)
{
    PixelRows image = uniformImage(width, 3, {0, 0, 0});
    for (int i = 0; i < 9; ++i)
        setPixel(image, centreX - 1 + i % 3, i / 3, {c.blue[i], c.green[i], c.red[i]});
    return image;
}

} // namespace

TEST(MedianFilter, WindowsPickTheFifthSmallest)
{
    forPlainAndEveryTarget(withoutProgress<medianFilter>, medianFilterPlain, [](Filter filter) {
        for (const WindowCase &c : kWindows)
            for (int width : {3, 26}) {
                SCOPED_TRACE(testing::Message() << c.why << ", width " << width);
                // At width 3 the centre is the only interior pixel; at width 26 it has further
                // interior pixels on both sides.
                const int centreX = width == 3 ? 1 : 13;
                EXPECT_EQ(pixelAt(filter(windowImage(c, width, centreX)), centreX, 1), c.median);
            }
    });
}

TEST(MidpointFilter, WindowsGiveMinPlusMaxHalvedDown)
{
    forPlainAndEveryTarget(withoutProgress<midpointFilter>, midpointFilterPlain, [](Filter filter) {
        for (const WindowCase &c : kWindows)
            for (int width : {3, 26}) {
                SCOPED_TRACE(testing::Message() << c.why << ", width " << width);
                const int centreX = width == 3 ? 1 : 13;
                EXPECT_EQ(pixelAt(filter(windowImage(c, width, centreX)), centreX, 1), c.midpoint);
            }
    });
}

TEST(MedianFilter, ThreePrimariesGiveBlackWhereMidpointGivesGrey)
{
    // Per channel the window holds three 255s and six 0s.
    const Bgr red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0};
    // Each primary appears three times. Sorted, a channel reads six 0s and then three 255s, so the
    // fifth is 0 and the midpoint is 255 / 2, cut to 127. The median result is therefore a colour
    // that occurs nowhere in the window.
    const Bgr window[9] = {red, green, blue, blue, red, green, green, blue, red};
    PixelRows image = uniformImage(3, 3, {0, 0, 0});
    for (int i = 0; i < 9; ++i)
        setPixel(image, i % 3, i / 3, window[i]);
    EXPECT_EQ(pixelAt(medianFilter(image), 1, 1), (Bgr{0, 0, 0}));
    EXPECT_EQ(pixelAt(midpointFilter(image), 1, 1), (Bgr{127, 127, 127}));
}

TEST(MedianFilter, LonePixelVanishesWhileMidpointSpreadsIt)
{
    // The nine windows that contain the 255 hold it once among eight 0s. Their median is 0, and
    // their midpoint is 127 wherever in the window the pixel lies, which makes a flat 3x3 square.
    const PixelRows image = greyImage({{0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 255, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0}});
    EXPECT_TRUE(sameBytes(medianFilter(image), greyImage({{0, 0, 0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0, 0, 0}})));
    EXPECT_TRUE(sameBytes(midpointFilter(image), greyImage({{0, 0, 0, 0, 0, 0, 0},
                                                            {0, 0, 0, 0, 0, 0, 0},
                                                            {0, 0, 127, 127, 127, 0, 0},
                                                            {0, 0, 127, 127, 127, 0, 0},
                                                            {0, 0, 127, 127, 127, 0, 0},
                                                            {0, 0, 0, 0, 0, 0, 0},
                                                            {0, 0, 0, 0, 0, 0, 0}})));
}

TEST(MedianFilter, BorderRingIsCopiedEvenWhereItsWindowWouldChangeIt)
{
    // A spike on the border stays; the same spike one pixel in vanishes.
    const PixelRows image = greyImage({{0, 0, 0, 0, 0},
                                       {250, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0},
                                       {0, 0, 0, 250, 0},
                                       {0, 0, 0, 0, 0}});
    // The border spike also lies in the windows of (1, 1) and (1, 2), as one 250 among eight 0s,
    // so those pixels stay 0.
    EXPECT_TRUE(sameBytes(medianFilter(image), greyImage({{0, 0, 0, 0, 0},
                                                          {250, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0}})));
}

TEST(MedianFilter, ImagesWithoutInteriorComeBackUnchanged)
{
    // With no interior there is nothing to filter, so all four functions must hand back the
    // input's own pixels.
    for (const Size &s : sizesWithoutInterior()) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        const PixelRows image = randomImage(s.width, s.height, 11);
        EXPECT_TRUE(sameBytes(medianFilter(image), image));
        EXPECT_TRUE(sameBytes(medianFilterPlain(image), image));
        EXPECT_TRUE(sameBytes(midpointFilter(image), image));
        EXPECT_TRUE(sameBytes(midpointFilterPlain(image), image));
    }
}

TEST(MedianFilter, RandomImagesMatchThePlainDefinition)
{
    expectPlainResultsOnRandomImages(withoutProgress<medianFilter>, medianFilterPlain, {5u, 6u});
}

TEST(MidpointFilter, RandomImagesMatchThePlainDefinition)
{
    expectPlainResultsOnRandomImages(withoutProgress<midpointFilter>, midpointFilterPlain, {8u, 9u});
}
