/*
 * Checks a 3x3 mean filter whose interior result is 0.99 of the window's average, cut to a whole
 * number, while the border ring is copied. Most tests pass their assertions as a callback that
 * takes the filter to judge, so the plain loop and meanFilter answer to the same expected values.
 * The random images only compare the two with each other, so the worked values are what would
 * catch an error they share.
 */
#include "ops/filters/MeanFilter.h"

#include "FilterTestKit.h"

#include <algorithm>

using namespace filtertest;
using pixtarel::meanFilter;
using pixtarel::meanFilterPlain;

namespace {

const std::vector<std::vector<int>> kNinetyEightWindow = {{132, 55, 129},
                                                          {107, 221, 10},
                                                          {115, 9, 122}}; // sum 900

} // namespace

TEST(MeanFilter, UniformAreaKeepsNinetyNinePercentRoundedDown)
{
    struct Case {
        int v, interior;
    };
    // 1 gives 0.99 and shows 0, 2 gives 1.98 and shows 1, 101 gives 99.99 and shows 99: rounding
    // to nearest would fail each of these.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {100, 99}, {101, 99}, {200, 198}, {255, 252}};
    forPlainAndEveryTarget(withoutProgress<meanFilter>, meanFilterPlain, [&](Filter filter) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.v);
            const PixelRows out = filter(uniformImage(12, 4, {c.v, c.v, c.v}));
            for (int x = 1; x < 11; ++x)
                EXPECT_EQ(pixelAt(out, x, 1), (Bgr{c.interior, c.interior, c.interior}));
            // Border pixels keep v itself, not 99 percent of it.
            EXPECT_EQ(pixelAt(out, 0, 1), (Bgr{c.v, c.v, c.v}));
            EXPECT_EQ(pixelAt(out, 5, 0), (Bgr{c.v, c.v, c.v}));
        }
    });
}

TEST(MeanFilter, UniformAreaOfEveryValue)
{
    // One value per channel and row band, so every v from 0 to 255 runs through
    // the vector lanes; 99 v / 100 is the integer part of 0.99 v.
    PixelRows image = uniformImage(20, 258, {0, 0, 0});
    // y / 3 runs from 0 to 85, so blue covers 0 to 85, green 86 to 171 and red 172 to 257, capped
    // at 255.
    for (int y = 0; y < 258; ++y)
        for (int x = 0; x < 20; ++x)
            setPixel(image, x, y, {y / 3, 86 + y / 3, std::min(255, 172 + y / 3)});
    forPlainAndEveryTarget(withoutProgress<meanFilter>, meanFilterPlain, [&](Filter filter) {
        const PixelRows out = filter(image);
        // Only the middle row of each band is read, because its window lies wholly inside the band
        // and is therefore uniform.
        for (int y = 1; y < 257; y += 3)
            for (int x = 1; x < 19; ++x) {
                const Bgr in = pixelAt(image, x, y);
                ASSERT_EQ(pixelAt(out, x, y), (Bgr{in.blue * 99 / 100, in.green * 99 / 100, in.red * 99 / 100}))
                    << "at (" << x << ", " << y << ")";
            }
    });
}

TEST(MeanFilter, SinglePrecisionSumOfNineHundredTruncatesTo98)
{
    // The float sum ends at 98.99999; a double sum, or the same window read
    // backwards (as the green channel does here), gives 99.
    struct Case {
        const char *why;
        int width, centreX;
    };
    const Case cases[] = {
        {"alone", 3, 1},
        {"inside a vector step", 24, 9},
        {"at the last interior pixel", 23, 21},
    };
    forPlainAndEveryTarget(withoutProgress<meanFilter>, meanFilterPlain, [&](Filter filter) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.why);
            PixelRows image = uniformImage(c.width, 3, {0, 0, 0});
            // Blue gets the window in reading order and green the same nine numbers turned by 180
            // degrees, so the filter's order of additions is part of the expected result. Red is a
            // uniform 100 and gives 99.
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    setPixel(image, c.centreX - 1 + dx, dy,
                             {kNinetyEightWindow[dy][dx], kNinetyEightWindow[2 - dy][2 - dx], 100});
            EXPECT_EQ(pixelAt(filter(image), c.centreX, 1), (Bgr{98, 99, 99}));
        }
    });
}

TEST(MeanFilter, ImagesWithoutInteriorComeBackUnchanged)
{
    forPlainAndEveryTarget(withoutProgress<meanFilter>, meanFilterPlain, [](Filter filter) {
        for (const Size &s : sizesWithoutInterior()) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
            const PixelRows image = randomImage(s.width, s.height, 7);
            EXPECT_TRUE(sameBytes(filter(image), image));
        }
    });
}

TEST(MeanFilter, RandomImagesMatchThePlainLoop)
{
    expectPlainResultsOnRandomImages(withoutProgress<meanFilter>, meanFilterPlain, {1u, 2u});
}
