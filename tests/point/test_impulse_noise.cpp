/*
 * Checks the noise operation, which paints a given number of random points pure white or black,
 * and the seeded generator beneath it. A point takes three draws in a fixed order: row, column,
 * colour. Since the same seed gives the same draws, tests can replay the sequence beside the
 * operation and predict the picture exactly. One draw too many or too few would shift the points
 * that follow, which is why the number of draws per bound is tested as closely as the values.
 */
#include "ops/point/ImpulseNoise.h"

#include "PointImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>

using namespace pixtarel;
using pointtest::Bgra;

TEST(Generator, YieldsTheStandardSequenceShiftedToThirtyOneBits)
{
    // The standard fixes the 10000th output of a default-seeded mt19937.
    Generator generator(5489u);
    std::int32_t value = 0;
    for (int i = 0; i < 10000; ++i) {
        value = generator();
        // Dropping the lowest bit leaves 31 bits, so the result fits a signed 32-bit integer
        // without turning negative.
        ASSERT_GE(value, 0);
    }
    // The unshifted output 4123659995 is above the largest int32; halved it is 2061829997.
    EXPECT_EQ(value, static_cast<std::int32_t>(4123659995u >> 1));
}

TEST(RandomBelow, ZeroBoundDrawsNothingAndOthersTakeOneDrawModN)
{
    // Two generators with one seed run in step, so twin shows which draw randomBelow should have
    // used.
    Generator generator(42u), twin(42u);
    EXPECT_EQ(randomBelow(generator, 0), 0);
    // The result can only be 0 here, yet a draw is taken. That keeps the sequence the same for
    // images one pixel wide or high.
    EXPECT_EQ(randomBelow(generator, 1), 0);
    twin(); // only the bound 1 took a draw
    for (std::int32_t n : {2, 3, 640, 65536, std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(randomBelow(generator, n), twin() % n) << "n " << n;
}

TEST(RandomBelow, RefusesANegativeBound)
{
    Generator generator(1u);
    EXPECT_THROW(randomBelow(generator, -1), std::invalid_argument);
    EXPECT_THROW(randomBelow(generator, std::numeric_limits<std::int32_t>::min()), std::invalid_argument);
}

TEST(AddImpulseNoise, MatchesThePlainLoopOnAnySize)
{
    // One-pixel rows and columns use the bound 1, whose draws must be spent as in the plain loop.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{17, 13}, std::pair{640, 3}})
        for (std::uint32_t seed : {0u, 1u, 1700000000u}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << ", seed " << seed);
            const PixelRows original = pointtest::randomImage(w, h, seed + 3);
            PixelRows image = original.clone();
            addImpulseNoise(image, 500, seed);
            PixelRows expected = original.clone();
            addImpulseNoisePlain(expected, 500, seed);
            EXPECT_EQ(pointtest::bytesOf(image), pointtest::bytesOf(expected));
        }
}

TEST(AddImpulseNoise, OnePointChangesAtMostOnePixelToPureWhiteOrBlack)
{
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        const PixelRows original = pointtest::randomImage(8, 5, 99);
        PixelRows image = original.clone();
        addImpulseNoise(image, 1, seed);
        int changed = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                const Bgra before = pointtest::pixelAt(original, x, y);
                const Bgra after = pointtest::pixelAt(image, x, y);
                // A point may land on a pixel that already has the drawn colour, so zero changed
                // pixels is a valid outcome as well as one.
                if (after == before)
                    continue;
                ++changed;
                const std::uint8_t v = after.red;
                EXPECT_TRUE(v == 0 || v == 255);
                // With v taken from red, this requires blue and green to match it and the fourth
                // byte to be kept.
                EXPECT_EQ(after, (Bgra{v, v, v, before.fourth}));
            }
        EXPECT_LE(changed, 1) << "seed " << seed;
    }
}

TEST(AddImpulseNoise, OnOnePixelTheLastColourDrawnWins)
{
    for (std::int32_t count : {1, 2, 3, 10}) {
        Generator draws(77u);
        std::int32_t colour = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            // On a single pixel the row and column draws are both reduced to 0, but they must
            // still be skipped to reach the colour draw.
            draws();
            draws();
            colour = draws() % 2;
        }
        PixelRows image = pointtest::imageOf(1, 1, {{10, 20, 30, 40}});
        addImpulseNoise(image, count, 77u);
        // An even colour draw paints white, an odd one black.
        const std::uint8_t v = colour == 0 ? 255 : 0;
        EXPECT_EQ(pointtest::pixelAt(image, 0, 0), (Bgra{v, v, v, 40})) << "count " << count;
    }
}

TEST(AddImpulseNoise, SameSeedSamePictureAndAnotherSeedAnother)
{
    const PixelRows original = pointtest::randomImage(64, 48, 5);
    PixelRows first = original.clone(), again = original.clone(), other = original.clone();
    addImpulseNoise(first, 300, 1234u);
    addImpulseNoise(again, 300, 1234u);
    addImpulseNoise(other, 300, 1235u);
    EXPECT_EQ(pointtest::bytesOf(first), pointtest::bytesOf(again));
    EXPECT_NE(pointtest::bytesOf(first), pointtest::bytesOf(other));
    // A second run with the same seed repaints the same points.
    addImpulseNoise(again, 300, 1234u);
    EXPECT_EQ(pointtest::bytesOf(first), pointtest::bytesOf(again));
}

TEST(AddImpulseNoise, ManyPointsCoverASmallImageInAboutEqualShares)
{
    PixelRows image = pointtest::imageOf(16, 16, std::vector<Bgra>(256, Bgra{1, 2, 3, 4}));
    // 20000 points over 256 pixels give about 78 hits per pixel, so an untouched pixel is
    // practically ruled out.
    addImpulseNoise(image, 20000, 2024u);
    int white = 0, black = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Bgra p = pointtest::pixelAt(image, x, y);
            white += p == Bgra{255, 255, 255, 4};
            black += p == Bgra{0, 0, 0, 4};
        }
    EXPECT_EQ(white + black, 256);
    // The last hit decides a pixel, with even odds. The standard deviation for 256 pixels is 8, so
    // 40 allows five of them.
    EXPECT_NEAR(white, 128, 40);
}

TEST(AddImpulseNoise, NothingHappensWithoutPointsOrPixels)
{
    const PixelRows original = pointtest::randomImage(5, 4, 8);
    for (std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        PixelRows image = original.clone();
        addImpulseNoise(image, count, 3u);
        EXPECT_EQ(pointtest::bytesOf(image), pointtest::bytesOf(original)) << "count " << count;
        // The same image can serve again because the check above has shown it unchanged.
        addImpulseNoisePlain(image, count, 3u);
        EXPECT_EQ(pointtest::bytesOf(image), pointtest::bytesOf(original)) << "plain, count " << count;
    }
    PixelRows absent, noRows(5, 0), noColumns(0, 5);
    // The list holds addresses, since a braced list of the images themselves would need copies.
    for (PixelRows *image : {&absent, &noRows, &noColumns}) {
        EXPECT_NO_THROW(addImpulseNoise(*image, std::numeric_limits<std::int32_t>::max(), 3u));
        EXPECT_NO_THROW(addImpulseNoisePlain(*image, std::numeric_limits<std::int32_t>::max(), 3u));
    }
}
