#include "ops/enlarge/ZeroOrder.h"

#include "EnlargeFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

using pixtarel::PixelRows;
using pixtarel::enlargeZeroOrder;
using pixtarel::testing::isBlack;
using pixtarel::testing::Pixel;
using pixtarel::testing::pixelAt;
using pixtarel::testing::randomPicture;
using pixtarel::testing::setPixel;

TEST(EnlargeZeroOrder, TwoPixelsByTwoMakeTwoBlocksAfterTheMargin)
{
    PixelRows in(2, 1);
    const Pixel p0{10, 20, 30, 40};
    const Pixel p1{50, 60, 70, 80};
    setPixel(in, 0, 0, p0);
    setPixel(in, 1, 0, p1);

    const PixelRows out = enlargeZeroOrder(in, 2);

    ASSERT_EQ(out.width(), 5);
    ASSERT_EQ(out.height(), 3);
    const char *layout[] = {"00000",
                            "0aabb",
                            "0aabb"};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            const char c = layout[y][x];
            const Pixel expected = c == 'a' ? p0 : c == 'b' ? p1 : Pixel{0, 0, 0, 0};
            EXPECT_EQ(pixelAt(out, x, y), expected); // the fourth byte is copied too
        }
}

// Plain reference: every result pixel from its own coordinates.
TEST(EnlargeZeroOrder, EveryPixelComesFromItsBlockOrTheMargin)
{
    const PixelRows in = randomPicture(5, 3, 7);
    for (int a : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(a);
        const PixelRows out = enlargeZeroOrder(in, a);
        ASSERT_EQ(out.width(), a * 6 - 1);
        ASSERT_EQ(out.height(), a * 4 - 1);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const bool margin = y < a - 1 || x < a - 1;
                const Pixel expected = margin ? Pixel{0, 0, 0, 0}
                                              : pixelAt(in, (x - (a - 1)) / a, (y - (a - 1)) / a);
                ASSERT_EQ(pixelAt(out, x, y), expected) << "x " << x << " y " << y;
            }
    }
}

TEST(EnlargeZeroOrder, NoImageGivesABlackMarginSquare)
{
    struct Case { int width, height, a, outWidth, outHeight; };
    const Case cases[] = {{0, 0, 3, 2, 2}, {0, 4, 2, 1, 9}, {3, 0, 2, 7, 1}, {0, 0, 2, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.a);
        const PixelRows out = enlargeZeroOrder(PixelRows(c.width, c.height), c.a);
        ASSERT_EQ(out.width(), c.outWidth);
        ASSERT_EQ(out.height(), c.outHeight);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                EXPECT_TRUE(isBlack(out, x, y));
    }
}

TEST(EnlargeZeroOrder, RefusesFactorsOfZeroOrLessAndTooLargeResults)
{
    const PixelRows in = randomPicture(3, 2, 1);
    for (int a : {0, -1, -7, INT_MIN}) {
        SCOPED_TRACE(a);
        EXPECT_THROW(enlargeZeroOrder(in, a), std::invalid_argument);
    }
    for (int a : {65536, INT_MAX}) {
        SCOPED_TRACE(a);
        EXPECT_THROW(enlargeZeroOrder(in, a), std::length_error);
    }
}
