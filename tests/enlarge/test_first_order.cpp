#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/FirstOrderPaths.h"

#include "EnlargeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using pixtarel::PixelRows;
using pixtarel::enlargeFirstOrder;
using pixtarel::kBlue;
using pixtarel::kGreen;
using pixtarel::kRed;
using pixtarel::enlarge_detail::FirstOrderPath;
using pixtarel::testing::isBlack;
using pixtarel::testing::Pixel;
using pixtarel::testing::pixelAt;
using pixtarel::testing::randomPicture;
using pixtarel::testing::setPixel;

namespace {

// The enlargement written out the long way: a black spread picture with the
// source pixels b apart, a (2b - 1) x (2b - 1) float kernel whose entries are
// computed in double, and every window position from the first source place
// to the last, each contribution truncated on its own and added modulo 256.
PixelRows plainFirstOrder(const PixelRows &in, int b)
{
    const int width = b * (in.width() + 1) - 1;
    const int height = b * (in.height() + 1) - 1;
    std::vector<std::uint8_t> spread(static_cast<std::size_t>(width) * height * 3, 0);
    const auto at = [&](int x, int y) { return (static_cast<std::size_t>(y) * width + x) * 3; };
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            for (int c = 0; c < 3; ++c)
                spread[at(b * x + b - 1, b * y + b - 1) + c] = in[y][4 * x + c];

    const int size = 2 * b - 1;
    std::vector<float> kernel(static_cast<std::size_t>(size) * size);
    for (int g = 0; g < size; ++g)
        for (int l = 0; l < size; ++l) {
            const double row = g < b ? (g + 1) / double(b) : (2.0 * b - 1 - g) / b;
            const double column = l < b ? (l + 1) / double(b) : (2.0 * b - 1 - l) / b;
            kernel[static_cast<std::size_t>(g) * size + l] = static_cast<float>(row * column);
        }

    PixelRows out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(out, x, y, Pixel{0, 0, 0, 0});
    for (int i = b - 1; i <= b * in.height() - 1; ++i)
        for (int m = b - 1; m <= b * in.width() - 1; ++m)
            for (int j = i - (b - 1); j <= i + (b - 1); ++j)
                for (int k = m - (b - 1); k <= m + (b - 1); ++k) {
                    const float weight = kernel[static_cast<std::size_t>(j - i + b - 1) * size + (k - m + b - 1)];
                    for (int c : {kRed, kGreen, kBlue}) {
                        const auto part = static_cast<int>(spread[at(k, j) + c] * static_cast<double>(weight));
                        out[i][4 * m + c] = static_cast<std::uint8_t>(out[i][4 * m + c] + part);
                    }
                }
    return out;
}

PixelRows redRow(std::initializer_list<int> reds, int height)
{
    PixelRows in(static_cast<int>(reds.size()), height);
    for (int y = 0; y < height; ++y) {
        int x = 0;
        for (int red : reds)
            setPixel(in, x++, y, Pixel{0, 0, static_cast<std::uint8_t>(red), 0});
    }
    return in;
}

int redAt(const PixelRows &rows, int x, int y) { return rows[y][4 * x + kRed]; }

void expectSamePixels(const PixelRows &actual, const PixelRows &expected)
{
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(pixelAt(actual, x, y), pixelAt(expected, x, y)) << "x " << x << " y " << y;
}

} // namespace

TEST(EnlargeFirstOrder, ByTwoEachHalfIsTruncatedOnItsOwn)
{
    const PixelRows out = enlargeFirstOrder(redRow({100, 201, 50}, 2), 2.0f);
    ASSERT_EQ(out.width(), 7);
    ASSERT_EQ(out.height(), 5);
    EXPECT_EQ(redAt(out, 1, 1), 100);
    EXPECT_EQ(redAt(out, 2, 1), 150); // 50 + 100, not 150.5 rounded
    EXPECT_EQ(redAt(out, 3, 1), 201);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(isBlack(out, i, 0));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(isBlack(out, 0, i));
}

TEST(EnlargeFirstOrder, ByThreeUsesTheNearestFloatThirds)
{
    const PixelRows out = enlargeFirstOrder(redRow({100, 201, 50}, 2), 3.0f);
    ASSERT_EQ(out.width(), 11);
    ASSERT_EQ(out.height(), 8);
    EXPECT_EQ(redAt(out, 2, 2), 100);
    EXPECT_EQ(redAt(out, 3, 2), 133); // 66 + 67: 201 times the float above 1/3 passes 67
    EXPECT_EQ(redAt(out, 4, 2), 167); // 33 + 134
    EXPECT_EQ(redAt(out, 5, 2), 201);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 11; ++x)
            if (y < 2 || x < 2) {
                EXPECT_TRUE(isBlack(out, x, y)) << "x " << x << " y " << y;
            }
}

// The last source row and column are computed too, so a picture one pixel high
// or wide shows, and only b - 1 rows and columns stay black past the last place.
TEST(EnlargeFirstOrder, ThinPicturesShowUpToTheirLastPixel)
{
    struct Case { const char *why; int width, height, b; };
    const Case cases[] = {
        {"one pixel high", 4, 1, 3},
        {"one pixel wide", 1, 5, 2},
        {"one pixel", 1, 1, 4},
        {"two by two", 2, 2, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const PixelRows in = randomPicture(c.width, c.height, 11);
        const PixelRows out = enlargeFirstOrder(in, static_cast<float>(c.b));
        const int lastX = c.b * c.width - 1;
        const int lastY = c.b * c.height - 1;
        Pixel last = pixelAt(in, c.width - 1, c.height - 1);
        last[3] = 0;
        EXPECT_EQ(pixelAt(out, lastX, lastY), last);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (y > lastY || x > lastX) {
                    ASSERT_TRUE(isBlack(out, x, y)) << "x " << x << " y " << y;
                }
    }
}

TEST(EnlargeFirstOrder, SourcePlacesKeepTheSourceColour)
{
    const PixelRows in = randomPicture(9, 7, 3);
    for (int b : {1, 2, 3, 6}) {
        SCOPED_TRACE(b);
        const PixelRows out = enlargeFirstOrder(in, static_cast<float>(b));
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
                Pixel expected = pixelAt(in, x, y);
                expected[3] = 0; // the fourth byte is not carried through the kernel
                ASSERT_EQ(pixelAt(out, b * x + b - 1, b * y + b - 1), expected) << "x " << x << " y " << y;
            }
    }
}

TEST(EnlargeFirstOrder, NoImageGivesABlackMarginSquare)
{
    for (int b : {2, 3, 6}) {
        SCOPED_TRACE(b);
        const PixelRows out = enlargeFirstOrder(PixelRows(0, 0), static_cast<float>(b));
        ASSERT_EQ(out.width(), b - 1);
        ASSERT_EQ(out.height(), b - 1);
        for (int y = 0; y < b - 1; ++y)
            for (int x = 0; x < b - 1; ++x)
                EXPECT_TRUE(isBlack(out, x, y));
    }
    const PixelRows wide = enlargeFirstOrder(PixelRows(4, 0), 2.0f);
    ASSERT_EQ(wide.width(), 9);
    ASSERT_EQ(wide.height(), 1);
    for (int x = 0; x < 9; ++x)
        EXPECT_TRUE(isBlack(wide, x, 0));
}

TEST(EnlargeFirstOrder, EveryWayEqualsThePlainConvolution)
{
    struct Case { int width, height, b; };
    std::vector<Case> cases;
    struct Size { int width, height; };
    const Size sizes[] = {{1, 1}, {1, 4}, {5, 1}, {3, 2}, {9, 7}, {13, 10}, {21, 3}};
    for (const Size &size : sizes)
        for (int b : {1, 2, 3, 4, 5, 7})
            cases.push_back({size.width, size.height, b});
    // Large factors bring kernel entries below 2^-8, which truncate to 0 for
    // every byte, and entries just above it.
    cases.push_back({2, 2, 16});
    cases.push_back({3, 2, 17});

    const FirstOrderPath paths[] = {FirstOrderPath::Exact, FirstOrderPath::Multiplier,
                                    FirstOrderPath::MultiplierVector};
    unsigned seed = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.b);
        const PixelRows in = randomPicture(c.width, c.height, ++seed);
        const PixelRows expected = plainFirstOrder(in, c.b);
        for (FirstOrderPath path : paths) {
            SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path));
            PixelRows out(expected.width(), expected.height());
            pixtarel::enlarge_detail::enlargeFirstOrderVia(in, c.b, out, path);
            expectSamePixels(out, expected);
        }
        expectSamePixels(enlargeFirstOrder(in, static_cast<float>(c.b)), expected);
    }
}

// Bytes at both ends make the sums wrap and every truncation count.
TEST(EnlargeFirstOrder, SaturatedPicturesWrapLikeThePlainConvolution)
{
    PixelRows in(10, 7);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const std::uint8_t v = (x + y) % 3 == 0 ? 0 : 255;
            setPixel(in, x, y, Pixel{v, static_cast<std::uint8_t>(255 - v), 255, 255});
        }
    for (int b : {2, 3, 9}) {
        SCOPED_TRACE(b);
        expectSamePixels(enlargeFirstOrder(in, static_cast<float>(b)), plainFirstOrder(in, b));
    }
}

// (v * m) >> 16 must equal trunc(v * K) for every byte: checked for every
// kernel entry of many factors, and for floats just beside small fractions,
// where a multiplier is hardest to find.
TEST(EnlargeFirstOrder, MultipliersReproduceEveryTruncation)
{
    using pixtarel::enlarge_detail::truncatingMultiplier;
    std::vector<float> weights;
    for (int b = 2; b <= 40; ++b)
        for (int dy = 0; dy < b; ++dy)
            for (int dx = (dy == 0 ? 1 : 0); dx < b; ++dx)
                weights.push_back(pixtarel::enlarge_detail::kernelEntry(b, dy, dx));
    for (int q = 2; q <= 255; ++q)
        for (int p = 1; p < q; ++p) {
            const float near = static_cast<float>(p) / q;
            weights.push_back(near);
            weights.push_back(std::nextafter(near, 0.0f));
            weights.push_back(std::nextafter(near, 1.0f));
        }
    weights.push_back(std::nextafter(1.0f, 0.0f));
    weights.push_back(std::numeric_limits<float>::denorm_min());
    for (float k : weights) {
        const unsigned m = truncatingMultiplier(k);
        for (unsigned v = 0; v < 256; ++v)
            ASSERT_EQ((v * m) >> 16, static_cast<unsigned>(v * static_cast<double>(k)))
                << "K " << k << " v " << v;
    }
}

TEST(EnlargeFirstOrder, RefusesFactorsThatAreNotWholeOrTooLarge)
{
    const PixelRows in = randomPicture(3, 2, 1);
    for (float b : {0.0f, -1.0f, -2147483648.0f, 2.5f, std::nanf("")}) {
        SCOPED_TRACE(b);
        EXPECT_THROW(enlargeFirstOrder(in, b), std::invalid_argument);
    }
    for (float b : {65536.0f, 2147483648.0f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(b);
        EXPECT_THROW(enlargeFirstOrder(in, b), std::length_error);
    }
}
