#include "ops/filters/MeanFilter.h"

#include "FilterTestKit.h"

#include <algorithm>
#include <stdexcept>

using namespace filtertest;
using pixtarel::meanFilter;
using pixtarel::meanFilterInto;

namespace {

// The plain loop: one pixel and one channel at a time, double weight, every
// product and every partial sum stored to float, window order.
PixelRows meanReference(const PixelRows &source)
{
    PixelRows out = source.clone();
    const double weight = 0.11;
    for (int y = 1; y + 1 < source.height(); ++y)
        for (int x = 1; x + 1 < source.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int wy = y - 1; wy <= y + 1; ++wy)
                    for (int wx = x - 1; wx <= x + 1; ++wx) {
                        const float product = static_cast<float>(source[wy][wx * 4 + c] * weight);
                        sum = sum + product;
                    }
                out[y][x * 4 + c] = static_cast<std::uint8_t>(static_cast<int>(sum));
            }
    return out;
}

const std::vector<std::vector<int>> kNinetyEightWindow = {{132, 55, 129},
                                                          {107, 221, 10},
                                                          {115, 9, 122}}; // sum 900

} // namespace

TEST(MeanFilter, UniformAreaKeepsNinetyNinePercentRoundedDown)
{
    struct Case {
        int v, interior;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {100, 99}, {101, 99}, {200, 198}, {255, 252}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        const PixelRows out = meanFilter(uniformImage(12, 4, {c.v, c.v, c.v}));
        for (int x = 1; x < 11; ++x)
            EXPECT_EQ(pixelAt(out, x, 1), (Bgr{c.interior, c.interior, c.interior}));
        EXPECT_EQ(pixelAt(out, 0, 1), (Bgr{c.v, c.v, c.v}));
        EXPECT_EQ(pixelAt(out, 5, 0), (Bgr{c.v, c.v, c.v}));
    }
}

TEST(MeanFilter, UniformAreaOfEveryValue)
{
    // One value per channel and row band, so every v from 0 to 255 runs through
    // the vector lanes; 99 v / 100 is the integer part of 0.99 v.
    PixelRows image = uniformImage(20, 258, {0, 0, 0});
    for (int y = 0; y < 258; ++y)
        for (int x = 0; x < 20; ++x)
            setPixel(image, x, y, {y / 3, 86 + y / 3, std::min(255, 172 + y / 3)});
    const PixelRows out = meanFilter(image);
    for (int y = 1; y < 257; y += 3)
        for (int x = 1; x < 19; ++x) {
            const Bgr in = pixelAt(image, x, y);
            ASSERT_EQ(pixelAt(out, x, y), (Bgr{in.blue * 99 / 100, in.green * 99 / 100, in.red * 99 / 100}))
                << "at (" << x << ", " << y << ")";
        }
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        PixelRows image = uniformImage(c.width, 3, {0, 0, 0});
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                setPixel(image, c.centreX - 1 + dx, dy,
                         {kNinetyEightWindow[dy][dx], kNinetyEightWindow[2 - dy][2 - dx], 100});
        EXPECT_EQ(pixelAt(meanFilter(image), c.centreX, 1), (Bgr{98, 99, 99}));
    }
}

TEST(MeanFilter, ImagesWithoutInteriorComeBackUnchanged)
{
    for (const Size &s : sizesWithoutInterior()) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        const PixelRows image = randomImage(s.width, s.height, 7);
        EXPECT_TRUE(sameBytes(meanFilter(image), image));
    }
}

TEST(MeanFilter, RandomImagesMatchThePlainLoop)
{
    expectPlainResultsOnRandomImages([](const PixelRows &image) { return meanFilter(image); },
                                     [](const PixelRows &image) { return meanReference(image); }, {1u, 2u});
}

TEST(MeanFilter, IntoOverwritesAStaleTableAndRefusesAWrongOne)
{
    const PixelRows image = randomImage(21, 6, 3);
    PixelRows out = uniformImage(21, 6, {9, 9, 9});
    meanFilterInto(image, out);
    EXPECT_TRUE(sameBytes(out, meanReference(image)));

    PixelRows wrongSize(20, 6);
    EXPECT_THROW(meanFilterInto(image, wrongSize), std::invalid_argument);
    PixelRows same = image.clone();
    EXPECT_THROW(meanFilterInto(same, same), std::invalid_argument);
}
