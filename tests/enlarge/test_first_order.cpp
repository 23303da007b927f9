/*
 * Holds first-order enlargement to hand-worked values and then holds the fast routes to the plain
 * one. Tests that loop over kEntries run the plain convolution and the fast entry through the same
 * expectations, which gives the plain one the standing of a reference. The sweep tests then
 * compute a picture once with it and compare the fast results pixel by pixel, fourth byte
 * included. The remaining tests cover the integer multipliers that replace float products, and
 * refusals, where a float factor decides and a separately passed typed integer supplies the
 * wording.
 */
#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/FirstOrderDetail.h"

#include "TargetSweep.h"
#include "EnlargeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using pixtarel::PixelRows;
using pixtarel::enlargeFirstOrder;
using pixtarel::kBlue;
using pixtarel::kGreen;
using pixtarel::kRed;
using pixtarel::enlargeFirstOrderPlain;
using pixtarel::detail::FirstOrderWay;
using pixtarel::testing::isBlack;
using pixtarel::testing::Pixel;
using pixtarel::testing::pixelAt;
using pixtarel::testing::randomPicture;
using pixtarel::testing::setPixel;

namespace {

// Both entries: every behaviour below holds for the definition itself, so
// that holding the fast one against it proves something.
struct Entry {
    const char *name;
    PixelRows (*enlarge)(const PixelRows &, float);
};
// The fast entry is wrapped in a lambda because enlargeFirstOrder can also take the typed factor,
// so its own address does not fit the two-argument pointer; a lambda without captures converts to
// one.
const Entry kEntries[] = {
    {"plain", pixtarel::enlargeFirstOrderPlain},
    {"fast", [](const PixelRows &cur, float b) { return enlargeFirstOrder(cur, b); }}};

// The same row is repeated down the picture, so vertical mixing cannot disturb the values read
// along a source row.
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

// The sizes are compared first because the loops index both pictures by the expected sides. A
// failed ASSERT leaves this helper only; the calling test goes on.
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
    for (const Entry &entry : kEntries) {
        SCOPED_TRACE(entry.name);
        // The result is 2 * (3 + 1) - 1 = 7 wide and 2 * (2 + 1) - 1 = 5 high. Row 1 and column 1
        // are where the source's first row and column land, so row 0 and column 0 are margin.
        const PixelRows out = entry.enlarge(redRow({100, 201, 50}, 2), 2.0f);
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
}

TEST(EnlargeFirstOrder, ByThreeUsesTheNearestFloatThirds)
{
    for (const Entry &entry : kEntries) {
        SCOPED_TRACE(entry.name);
        // By 3 the margin is two wide, and source columns 0 and 1 land at 2 and 5. The two columns
        // between them take thirds of both reds, each product cut before the sum.
        const PixelRows out = entry.enlarge(redRow({100, 201, 50}, 2), 3.0f);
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
    for (const Case &c : cases)
        for (const Entry &entry : kEntries) {
            SCOPED_TRACE(testing::Message() << c.why << ", " << entry.name);
            const PixelRows in = randomPicture(c.width, c.height, 11);
            const PixelRows out = entry.enlarge(in, static_cast<float>(c.b));
            // Source column width - 1 lands at b * (width - 1) + b - 1, which is b * width - 1.
            // For the 4 x 1 picture by 3 that is column 11 and row 2 of a 14 x 5 result, leaving
            // columns 12 and 13 and rows 3 and 4 black.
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
    // A factor of 1 has no margin and no pixels in between, so the result is the source with its
    // fourth bytes cleared.
    for (int b : {1, 2, 3, 6})
        for (const Entry &entry : kEntries) {
            SCOPED_TRACE(testing::Message() << "by " << b << ", " << entry.name);
            const PixelRows out = entry.enlarge(in, static_cast<float>(b));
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
    for (const Entry &entry : kEntries) {
        SCOPED_TRACE(entry.name);
        // 1 is left out, since the square would have sides of b - 1 = 0.
        for (int b : {2, 3, 6}) {
            SCOPED_TRACE(b);
            const PixelRows out = entry.enlarge(PixelRows(0, 0), static_cast<float>(b));
            ASSERT_EQ(out.width(), b - 1);
            ASSERT_EQ(out.height(), b - 1);
            for (int y = 0; y < b - 1; ++y)
                for (int x = 0; x < b - 1; ++x)
                    EXPECT_TRUE(isBlack(out, x, y));
        }
        // The sides are worked out separately: 2 * 5 - 1 = 9 columns from the width of 4, and 2 *
        // 1 - 1 = 1 row from the height of 0. There are columns but no source row to read.
        const PixelRows wide = entry.enlarge(PixelRows(4, 0), 2.0f);
        ASSERT_EQ(wide.width(), 9);
        ASSERT_EQ(wide.height(), 1);
        for (int x = 0; x < 9; ++x)
            EXPECT_TRUE(isBlack(wide, x, 0));
    }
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

    // Counting up from a fixed start gives each case its own picture and the same one on every
    // run, so a failure can be repeated.
    unsigned seed = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.b);
        const PixelRows in = randomPicture(c.width, c.height, ++seed);
        // Computed once outside the sweep, so all targets and ways are compared with the same
        // result.
        const PixelRows expected = enlargeFirstOrderPlain(in, static_cast<float>(c.b));
        forEachTarget([&] {
            // Both ways are forced by name, because the public entry takes no way and a mistake in
            // one it did not pick would go unseen. The call after the loop then checks the public
            // entry itself.
            for (FirstOrderWay way : {FirstOrderWay::ExactWeights, FirstOrderWay::Multipliers}) {
                SCOPED_TRACE(way == FirstOrderWay::ExactWeights ? "exact weights" : "multipliers");
                expectSamePixels(pixtarel::detail::enlargeFirstOrderBy(in, c.b, way), expected);
            }
            expectSamePixels(enlargeFirstOrder(in, static_cast<float>(c.b)), expected);
        });
    }
}

// Bytes at both ends make the sums wrap and every truncation count.
TEST(EnlargeFirstOrder, SaturatedPicturesWrapLikeThePlainConvolution)
{
    PixelRows in(10, 7);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            // Zeros fall on every third diagonal and green is the inverse of blue, so neighbours
            // often sit at opposite ends of the range. The fourth byte is 255 to show up if it
            // leaks into the result.
            const std::uint8_t v = (x + y) % 3 == 0 ? 0 : 255;
            setPixel(in, x, y, Pixel{v, static_cast<std::uint8_t>(255 - v), 255, 255});
        }
    for (int b : {2, 3, 9}) {
        SCOPED_TRACE(b);
        const PixelRows expected = enlargeFirstOrderPlain(in, static_cast<float>(b));
        forEachTarget([&] { expectSamePixels(enlargeFirstOrder(in, static_cast<float>(b)), expected); });
    }
}

// (v * m) >> 16 must equal trunc(v * K) for every byte: checked for every
// kernel entry of many factors, and for floats just beside small fractions,
// where a multiplier is hardest to find.
TEST(EnlargeFirstOrder, MultipliersReproduceEveryTruncation)
{
    using pixtarel::detail::truncatingMultiplier;
    std::vector<float> weights;
    // Offset 0, 0 is left out by starting dx at 1 in row 0; the other offsets below b are all
    // taken.
    for (int b = 2; b <= 40; ++b)
        for (int dy = 0; dy < b; ++dy)
            for (int dx = (dy == 0 ? 1 : 0); dx < b; ++dx)
                weights.push_back(pixtarel::detail::kernelEntry(b, dy, dx));
    for (int q = 2; q <= 255; ++q)
        for (int p = 1; p < q; ++p) {
            // At p / q the product with v = q is a whole number, so one float step decides the
            // result. The float nearest 1/3 lies just above it and gives trunc(3 * K) = 1, while
            // the next one down gives 0; the multiplier has to follow both.
            const float near = static_cast<float>(p) / q;
            weights.push_back(near);
            weights.push_back(std::nextafter(near, 0.0f));
            weights.push_back(std::nextafter(near, 1.0f));
        }
    // Just under 1, each byte above 0 must come out one lower, 255 as 254. The smallest positive
    // float after it must give 0 for all bytes.
    weights.push_back(std::nextafter(1.0f, 0.0f));
    weights.push_back(std::numeric_limits<float>::denorm_min());
    // The reference product is taken in double, which holds an 8-bit value times a 24-bit float
    // fraction exactly, so it is the true product that is truncated and not a rounded one.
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
    for (const Entry &entry : kEntries) {
        SCOPED_TRACE(entry.name);
        for (float b : {0.0f, -1.0f, -2147483648.0f, 2.5f, std::nanf("")}) {
            SCOPED_TRACE(b);
            EXPECT_THROW(entry.enlarge(in, b), std::invalid_argument);
        }
        // 65536 is a whole number and passes as a factor; it is refused for the size, 65536 * 4 -
        // 1 = 262143 columns from a picture 3 wide.
        for (float b : {65536.0f, 2147483648.0f, std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(b);
            EXPECT_THROW(entry.enlarge(in, b), std::length_error);
        }
    }
}

// A typed integer past 2^24 reaches the arithmetic rounded; the refusal must
// still speak of the number the user typed, and its sizes must follow from it.
TEST(EnlargeFirstOrder, RefusalQuotesTheTypedFactor)
{
    const PixelRows in = randomPicture(5, 3, 1);
    struct Case { std::int32_t typed; const char *message; };
    // The sizes tell the typed number from the rounded one. 2147483647 * 6 - 1 is 12884901881,
    // while the float's 2147483648 would give 12884901887; 16777217 gives 100663301 and not
    // 100663295. 40000 is exact in a float, so there both agree.
    const Case cases[] = {
        {2147483647, "Enlarging a 5 \u00d7 3 image by 2147483647 would make a 12884901881 \u00d7 8589934587 picture, "
                     "larger than the 65536-pixel side or 536870912-pixel limit."},
        {16777217, "Enlarging a 5 \u00d7 3 image by 16777217 would make a 100663301 \u00d7 67108867 picture, "
                   "larger than the 65536-pixel side or 536870912-pixel limit."},
        {40000, "Enlarging a 5 \u00d7 3 image by 40000 would make a 239999 \u00d7 159999 picture, "
                "larger than the 65536-pixel side or 536870912-pixel limit."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        try {
            enlargeFirstOrder(in, static_cast<float>(c.typed), c.typed);
            ADD_FAILURE() << "accepted";
        } catch (const std::length_error &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Only the refusal's words come from the typed factor.
TEST(EnlargeFirstOrder, TheSinglePrecisionFactorDecidesAndComputes)
{
    const PixelRows in = randomPicture(6, 4, 2);
    expectSamePixels(enlargeFirstOrder(in, 3.0f, 3), enlargeFirstOrder(in, 3.0f));
    // The typed 2 contradicts the factor 3 and must have no effect on size or pixels. In the next
    // check a typed 2 likewise does not rescue a factor of 2.5.
    expectSamePixels(enlargeFirstOrder(in, 3.0f, 2), enlargeFirstOrder(in, 3.0f));
    EXPECT_THROW(enlargeFirstOrder(in, 2.5f, 2), std::invalid_argument);
}
