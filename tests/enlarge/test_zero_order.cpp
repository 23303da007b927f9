/*
 * Enlarges small pictures by whole factors and checks the size of the result, where the source
 * pixels land in it, and which factors are refused. A result is a margin of a - 1 black pixels at
 * the left and top, then one a by a block for each source pixel. Hand-worked cases run through
 * both entries of kWays, so the plain version is itself tested before its results serve as the
 * expected picture for the fast one.
 */
#include "ops/enlarge/ZeroOrder.h"

#include "EnlargeFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <utility>

using pixtarel::PixelRows;
using pixtarel::enlargeZeroOrder;
using pixtarel::enlargeZeroOrderPlain;
using pixtarel::testing::isBlack;
using pixtarel::testing::Pixel;
using pixtarel::testing::pixelAt;
using pixtarel::testing::randomPicture;
using pixtarel::testing::setPixel;

namespace {

// Both ways to enlarge: the fast one the window uses, and the plain
// definition it is held against.
using Enlarger = PixelRows (*)(const PixelRows &, std::int32_t);
const std::pair<const char *, Enlarger> kWays[] = {
    {"fast", [](const PixelRows &in, std::int32_t a) { return enlargeZeroOrder(in, a); }},
    {"plain", enlargeZeroOrderPlain}};

} // namespace

TEST(EnlargeZeroOrder, TwoPixelsByTwoMakeTwoBlocksAfterTheMargin)
{
    PixelRows in(2, 1);
    const Pixel p0{10, 20, 30, 40};
    const Pixel p1{50, 60, 70, 80};
    setPixel(in, 0, 0, p0);
    setPixel(in, 1, 0, p1);

    for (auto [way, enlarge] : kWays) {
        SCOPED_TRACE(way);
        const PixelRows out = enlarge(in, 2);

        ASSERT_EQ(out.width(), 5);
        ASSERT_EQ(out.height(), 3);
        // At factor 2 the margin is one pixel wide, so row 0 and column 0 are zero; p0 fills
        // columns 1 and 2, p1 columns 3 and 4.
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
}

// Against the plain definition: every result pixel from its own coordinates.
TEST(EnlargeZeroOrder, EveryPixelComesFromItsBlockOrTheMargin)
{
    const PixelRows in = randomPicture(5, 3, 7);
    // Factor 1 leaves no margin, so the result keeps the 5 x 3 size of the source.
    for (int a : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(a);
        const PixelRows out = enlargeZeroOrder(in, a);
        const PixelRows expected = enlargeZeroOrderPlain(in, a);
        // Margin plus blocks is (a - 1) + 5a = 6a - 1, so 11 for a = 2. The sizes are asserted
        // first because the loops below read both pictures at the same coordinates.
        ASSERT_EQ(out.width(), a * 6 - 1);
        ASSERT_EQ(out.height(), a * 4 - 1);
        ASSERT_EQ(expected.width(), out.width());
        ASSERT_EQ(expected.height(), out.height());
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(pixelAt(out, x, y), pixelAt(expected, x, y)) << "x " << x << " y " << y;
    }
}

TEST(EnlargeZeroOrder, NoImageGivesABlackMarginSquare)
{
    struct Case { int width, height, a, outWidth, outHeight; };
    // An empty side still yields its margin: 0 x 4 by 2 gives 1 wide and 2 * 5 - 1 = 9 high.
    const Case cases[] = {{0, 0, 3, 2, 2}, {0, 4, 2, 1, 9}, {3, 0, 2, 7, 1}, {0, 0, 2, 1, 1}};
    for (auto [way, enlarge] : kWays)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << way << ": " << c.width << "x" << c.height << " by " << c.a);
            const PixelRows out = enlarge(PixelRows(c.width, c.height), c.a);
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
    for (auto [way, enlarge] : kWays) {
        SCOPED_TRACE(way);
        for (int a : {0, -1, -7, INT_MIN}) {
            SCOPED_TRACE(a);
            EXPECT_THROW(enlarge(in, a), std::invalid_argument);
        }
        // Factor 65536 would need 262143 x 196607 pixels; with INT_MAX even the width, 4a - 1, no
        // longer fits an int.
        for (int a : {65536, INT_MAX}) {
            SCOPED_TRACE(a);
            EXPECT_THROW(enlarge(in, a), std::length_error);
        }
    }
}
