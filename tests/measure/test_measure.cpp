// Line profiles against the table they read, and the difference of two
// pictures against a plain loop, sizes refused.
#include "RandomPicture.h"
#include "ops/measure/AbsDifference.h"
#include "ops/measure/LineProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <utility>
#include <stdexcept>
#include <vector>

using pixtarel::PixelRows;
using pixtarel::testing::randomPicture;

// Checks each profile value against the table directly, then the positions just outside the
// picture.
TEST(LineProfile, RowsAndColumnsReadTheTableInOrder)
{
    const PixelRows picture = randomPicture(7, 5, 1);
    for (int y = 0; y < 5; ++y) {
        const pixtarel::LineProfile row = pixtarel::rowProfile(picture, y);
        // The size is asserted first, because the loop below indexes the profile without further
        // checks.
        ASSERT_EQ(row.size(), 7u);
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t *p = picture[y] + 4 * x;
            EXPECT_EQ(row.red[x], p[pixtarel::kRed]);
            EXPECT_EQ(row.green[x], p[pixtarel::kGreen]);
            EXPECT_EQ(row.blue[x], p[pixtarel::kBlue]);
            // The sum is taken over bytes 0 to 2, so the fourth byte stays out of the mean.
            // Dividing by 3.0 keeps the fraction: 10, 10 and 11 give 10.33, not 10.
            EXPECT_DOUBLE_EQ(row.mean(x), (p[0] + p[1] + p[2]) / 3.0);
        }
    }
    // Along a column the values lie a whole row apart in the table, so reading neighbouring bytes
    // by mistake would show here.
    for (int x = 0; x < 7; ++x) {
        const pixtarel::LineProfile column = pixtarel::columnProfile(picture, x);
        ASSERT_EQ(column.size(), 5u);
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(column.green[y], picture[y][4 * x + pixtarel::kGreen]);
    }
    // Outside the picture: nothing, not a neighbour's values.
    EXPECT_EQ(pixtarel::rowProfile(picture, 5).size(), 0u);
    // A negative index has to be refused as well as one that is too large.
    EXPECT_EQ(pixtarel::rowProfile(picture, -1).size(), 0u);
    EXPECT_EQ(pixtarel::columnProfile(picture, 7).size(), 0u);
}

// Every octant, both directions, a single point: one pixel per step along the
// longer axis, ends included, each within half a pixel of the true line
// across it, values straight from the table.
TEST(LineProfile, DraggedLinesFollowTheTrueLineAndReadTheTable)
{
    struct Case {
        const char *why;
        int x0, y0, x1, y1;
    };
    const Case kCases[] = {
        {"a single point", 3, 4, 3, 4},      {"along a row", 1, 2, 9, 2},     {"up a column", 5, 7, 5, 0},
        {"a diagonal", 0, 0, 7, 7},          {"shallow", 0, 1, 10, 4},        {"shallow, backwards", 10, 4, 0, 1},
        {"steep", 2, 0, 5, 8},               {"steep, backwards", 5, 8, 2, 0}, {"other diagonal", 8, 1, 1, 8},
        {"corner to corner", 0, 7, 10, 0},
    };
    // 11 × 9 pixels contain every end listed above, whose largest coordinates are x = 10 and y =
    // 8.
    const PixelRows picture = randomPicture(11, 9, 5);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const std::vector<pixtarel::LinePixel> pixels = pixtarel::linePixels(c.x0, c.y0, c.x1, c.y1);
        const int dx = c.x1 - c.x0, dy = c.y1 - c.y0;
        // The longer axis decides the number of steps. From (0, 1) to (10, 4) that is max(10, 3) =
        // 10 steps and so 11 pixels, as both ends count.
        const int steps = std::max(std::abs(dx), std::abs(dy));
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(steps) + 1);
        // The first and last pixel are checked separately so that the direction counts too: a
        // backwards line must start at its own first end.
        EXPECT_EQ(pixels.front(), (pixtarel::LinePixel{c.x0, c.y0}));
        EXPECT_EQ(pixels.back(), (pixtarel::LinePixel{c.x1, c.y1}));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            SCOPED_TRACE(i);
            // Along the longer axis exactly i steps; across it the nearest pixel.
            const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
            // Halfway along (0, 1) to (10, 4) the true y is 2.5, and both 2 and 3 are accepted, so
            // the test does not fix how ties are rounded. The 1e-9 absorbs the error of the
            // doubles.
            EXPECT_LE(std::abs(pixels[i].x - (c.x0 + t * dx)), 0.5 + 1e-9);
            EXPECT_LE(std::abs(pixels[i].y - (c.y0 + t * dy)), 0.5 + 1e-9);
            if (std::abs(dx) >= std::abs(dy))
                EXPECT_EQ(std::abs(pixels[i].x - c.x0), static_cast<int>(i));
            else
                EXPECT_EQ(std::abs(pixels[i].y - c.y0), static_cast<int>(i));
        }
        // The pixels go in as they came out, so position i of the profile belongs to `pixels[i]`.
        const pixtarel::LineProfile profile = pixtarel::segmentProfile(picture, pixels);
        ASSERT_EQ(profile.size(), pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint8_t *p = picture[pixels[i].y] + 4 * pixels[i].x;
            EXPECT_EQ(profile.red[i], p[pixtarel::kRed]);
            EXPECT_EQ(profile.green[i], p[pixtarel::kGreen]);
            EXPECT_EQ(profile.blue[i], p[pixtarel::kBlue]);
        }
    }
    // An end outside the picture: nothing, rather than values from elsewhere.
    EXPECT_EQ(pixtarel::segmentProfile(picture, pixtarel::linePixels(0, 0, 11, 3)).size(), 0u);
    // Here it is the first end that lies outside, at x = -1; the check above has the last end at x
    // = 11, one past the last column.
    EXPECT_EQ(pixtarel::segmentProfile(picture, pixtarel::linePixels(-1, 0, 4, 3)).size(), 0u);
}

// Every position falls in column floor(i * columns / n); each column must
// hold exactly the least and greatest of its positions, a lone spike included.
TEST(LineProfile, ColumnsKeepTheExtremesOfTheirPositions)
{
    struct Case {
        const char *why;
        // The result has no more columns than positions, so `wantColumns` is the smaller of
        // `columns` and `length`, and 0 if either is 0.
        int length, columns, wantColumns;
    };
    const Case kCases[] = {
        {"one position", 1, 1, 1},
        {"as many columns as positions", 5, 5, 5},
        {"uneven split", 7, 3, 3},
        {"a long row squeezed", 16384, 741, 741},
        {"more columns than positions", 10, 20, 10},
        {"no columns", 5, 0, 0},
        {"no positions", 0, 4, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // The picture is at least one pixel wide even for the case without positions, which then
        // uses an empty profile and ignores the picture.
        const PixelRows row = randomPicture(std::max(c.length, 1), 1, 7 + c.length);
        pixtarel::LineProfile profile = c.length > 0 ? pixtarel::rowProfile(row, 0) : pixtarel::LineProfile{};
        if (c.length > 2) {
            // A flat line with one spike and one dip: only their columns may show them.
            std::fill(profile.red.begin(), profile.red.end(), std::uint8_t{100});
            // With 7 positions in 3 columns the spike is at position 2, in column 2 * 3 / 7 = 0,
            // and the dip at position 6, in column 18 / 7 = 2. Column 1 must stay flat at 100.
            profile.red[static_cast<std::size_t>(c.length / 3)] = 255;
            profile.red[static_cast<std::size_t>(c.length - 1)] = 0;
        }
        const std::vector<pixtarel::ProfileColumn> columns = pixtarel::profileColumns(profile, c.columns);
        ASSERT_EQ(columns.size(), static_cast<std::size_t>(c.wantColumns));
        // Each range starts inside out, least at the maximum and greatest at 0, so the first value
        // sets both ends. The sum of three channels goes up to 3 * 255 = 765.
        std::vector<pixtarel::ProfileColumn> want(columns.size(), {{255, 0}, {255, 0}, {255, 0}, {765, 0}});
        // With no columns there is nowhere to put a position, so the loop must not run; with no
        // positions it ends before dividing by the size.
        for (std::size_t i = 0; !want.empty() && i < profile.size(); ++i) {
            pixtarel::ProfileColumn &w = want[i * want.size() / profile.size()];
            // The parameter is `auto` and the comparison is done in `int`, so the same lambda
            // serves the channel ranges and the wider range of the sums.
            const auto widen = [](auto &span, int v) {
                span[0] = std::min<int>(span[0], v);
                span[1] = std::max<int>(span[1], v);
            };
            widen(w.red, profile.red[i]);
            widen(w.green, profile.green[i]);
            widen(w.blue, profile.blue[i]);
            // The sum is formed at each position and cannot be built from the channels' extremes:
            // (100, 0, 0) beside (0, 100, 0) has a greatest sum of 100, while the separate maxima
            // add up to 200.
            widen(w.sum, profile.red[i] + profile.green[i] + profile.blue[i]);
        }
        for (std::size_t k = 0; k < columns.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(columns[k].red, want[k].red);
            EXPECT_EQ(columns[k].green, want[k].green);
            EXPECT_EQ(columns[k].blue, want[k].blue);
            EXPECT_EQ(columns[k].sum, want[k].sum);
        }
    }
}

// Widths around every vector length, so that the tails are covered; the
// fourth byte of both inputs is noise and must come out 0xFF.
TEST(AbsDifference, MatchesAPlainLoopAtEveryWidth)
{
    for (int width : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 64, 65, 129}) {
        SCOPED_TRACE(width);
        // The two seeds differ at every width, so the pictures are not copies of each other and
        // the differences are not all 0.
        const PixelRows a = randomPicture(width, 3, 10 + width);
        const PixelRows b = randomPicture(width, 3, 90 + width);
        const PixelRows fast = pixtarel::absDifference(a, b);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const int i = 4 * x + c;
                    // The bytes are promoted to `int` before the subtraction, so it can go below 0
                    // and `std::abs` gives the true distance.
                    const int want = c == pixtarel::kFourth ? 0xFF : std::abs(a[y][i] - b[y][i]);
                    ASSERT_EQ(fast[y][i], want) << "x " << x << " y " << y << " byte " << c;
                }
        // The plain version is held to the vector result, which has just been checked byte by
        // byte, fourth bytes included.
        const PixelRows plain = pixtarel::absDifferencePlain(a, b);
        for (int y = 0; y < 3; ++y)
            ASSERT_EQ(std::memcmp(plain[y], fast[y], 4 * static_cast<std::size_t>(width)), 0);
    }
}

TEST(AbsDifference, ExtremesAndOrder)
{
    PixelRows a(2, 1), b(2, 1);
    const std::uint8_t left[8] = {0, 255, 10, 1, 255, 0, 200, 2};
    // The fourth bytes differ between the two inputs (1 and 3, 2 and 4), so a result that
    // subtracted them would show 2 instead of 0xFF.
    const std::uint8_t right[8] = {255, 0, 10, 3, 254, 1, 100, 4};
    std::memcpy(a[0], left, 8);
    std::memcpy(b[0], right, 8);
    // 0 against 255 must give 255, where a byte subtraction that wraps would give 1. The second
    // pixel has a difference of 1 in each direction.
    const std::uint8_t want[8] = {255, 255, 0, 255, 1, 1, 100, 255};
    EXPECT_EQ(std::memcmp(pixtarel::absDifference(a, b)[0], want, 8), 0);
    // With the inputs swapped the result must be the same.
    EXPECT_EQ(std::memcmp(pixtarel::absDifference(b, a)[0], want, 8), 0);
}

TEST(AbsDifference, RefusesPicturesOfDifferentSizes)
{
    // One size is wider, one taller and one empty, so neither the width nor the height can go
    // unchecked.
    for (const auto &[w, h] : {std::pair{4, 3}, std::pair{3, 4}, std::pair{0, 0}}) {
        // The odd size is the second argument here and the first argument in the plain version
        // below.
        EXPECT_THROW(pixtarel::absDifference(PixelRows(3, 3), PixelRows(w, h)), std::invalid_argument);
        EXPECT_THROW(pixtarel::absDifferencePlain(PixelRows(w, h), PixelRows(3, 3)), std::invalid_argument);
    }
}

TEST(StretchContrast, LargestBecomesWhiteRoundedToNearest)
{
    PixelRows d(3, 1);
    // The largest difference, 40, is in a single channel of the first pixel and sets one scale for
    // all three channels. The fourth bytes are 0xFF and must not count as the largest, or nothing
    // would be stretched.
    const std::uint8_t in[12] = {0, 40, 3, 0xFF, 1, 2, 39, 0xFF, 20, 0, 0, 0xFF};
    std::memcpy(d[0], in, 12);
    pixtarel::stretchContrast(d);
    // 255 / 40: 3 -> 19.125 -> 19, 1 -> 6.375 -> 6, 2 -> 12.75 -> 13, 39 -> 248.625 -> 249, 20 -> 127.5 -> 128.
    const std::uint8_t want[12] = {0, 255, 19, 0xFF, 6, 13, 249, 0xFF, 128, 0, 0, 0xFF};
    EXPECT_EQ(std::memcmp(d[0], want, 12), 0);

    PixelRows black(2, 2); // nothing differs: stays black, no division by 0
    for (int y = 0; y < 2; ++y)
        std::memset(black[y], 0, 8);
    pixtarel::stretchContrast(black);
    // Byte 4 of row 1 is the first colour byte of the last pixel.
    EXPECT_EQ(black[1][4], 0);
}
