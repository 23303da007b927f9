/*
 * Checks the in-place complement and threshold operations against hand-worked pixels and against
 * plain reference versions. A typical test builds a small image, clones it where a reference needs
 * the same input, runs the operation and compares the resulting bytes, so a change to the fourth
 * byte shows as well as one to the colours. The comparisons with the plain versions run inside
 * forEachTarget, which repeats the body per target. The last test reads the explanation text
 * instead of pixels and checks how it reports a threshold that single precision could not hold.
 */
#include "ops/point/Complement.h"
#include "ops/point/Threshold.h"

#include "TargetSweep.h"
#include "PointImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

using namespace pixtarel;
using pointtest::Bgra;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

PixelRows onePixel(Bgra p) { return pointtest::imageOf(1, 1, {p}); }

// Both ways to threshold: the vector kernel the window uses, and the plain
// definition it is held against.
using Thresholder = void (*)(PixelRows &, std::int32_t);
// The captureless lambda converts to the plain function pointer, so both ways share one type and
// the tests can loop over them.
const std::pair<const char *, Thresholder> kThresholdWays[] = {
    {"vector", [](PixelRows &cur, std::int32_t t) { threshold(cur, t); }}, {"plain", thresholdPlain}};

} // namespace

TEST(Complement, InvertsColourBytesAndKeepsTheFourth)
{
    // The first two fourth bytes, 0x11 and 0xEE, are each other's complement, so inverting the
    // fourth byte by mistake would show in either pixel.
    PixelRows image = pointtest::imageOf(3, 1, {{0, 255, 128, 0x11}, {255, 128, 0, 0xEE}, {1, 254, 127, 0x80}});
    complement(image);
    EXPECT_EQ(pointtest::pixelAt(image, 0, 0), (Bgra{255, 0, 127, 0x11}));
    EXPECT_EQ(pointtest::pixelAt(image, 1, 0), (Bgra{0, 127, 255, 0xEE}));
    EXPECT_EQ(pointtest::pixelAt(image, 2, 0), (Bgra{254, 1, 128, 0x80}));
}

TEST(Complement, TwiceGivesTheImageBackAndOnceChangesEveryColourByte)
{
    for (int width : pointtest::kAwkwardWidths) {
        SCOPED_TRACE(width);
        PixelRows image = pointtest::randomImage(width, 2, 31u * width);
        const auto before = pointtest::bytesOf(image);
        complement(image);
        const auto once = pointtest::bytesOf(image);
        // Index i modulo 4 is the channel. As 255 is odd, 255 - v never equals v, so a colour byte
        // that was skipped cannot pass.
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(once[i], i % 4 == kFourth ? before[i] : 255 - before[i]) << "byte " << i;
        complement(image);
        EXPECT_EQ(pointtest::bytesOf(image), before);
    }
}

TEST(Complement, MatchesThePlainDefinitionOnEveryTarget)
{
    forEachTarget([] {
        for (int width : pointtest::kAwkwardWidths) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            PixelRows image = pointtest::randomImage(width, 2, 31u * width);
            // The copy has to be taken before complement runs, since that overwrites its argument.
            PixelRows plain = image.clone();
            complement(image);
            complementPlain(plain);
            ASSERT_EQ(pointtest::bytesOf(image), pointtest::bytesOf(plain));
        }
    });
}

TEST(Complement, EmptyImagesAreLeftAlone)
{
    PixelRows absent, none(0, 0), noRows(5, 0), noColumns(0, 5);
    EXPECT_NO_THROW(complement(absent));
    EXPECT_NO_THROW(complement(none));
    EXPECT_NO_THROW(complement(noRows));
    EXPECT_NO_THROW(complement(noColumns));
}

TEST(Threshold, EdgesOfTheComparison)
{
    struct Case {
        const char *why;
        Bgra in;
        std::int32_t t;
        std::uint8_t out;
    };
    // White needs blue + green + red > 3t, strictly. {101, 100, 100} sums to 301, above 300,
    // though its mean truncated to an integer would equal t. For kMax / 3 + 1 = 715827883 the
    // product is 2147483649, which wrapped to 32 bits would be negative and turn white into white
    // instead of black. A lone 255 exceeds 3 * 84 = 252 but not 3 * 85 = 255.
    const Case cases[] = {
        {"mean equal to t stays black", {100, 100, 100}, 100, 0},
        {"one above turns white", {101, 100, 100}, 100, 255},
        {"t 0 whitens any non-zero channel", {0, 0, 1}, 0, 255},
        {"t 0 keeps pure black", {0, 0, 0}, 0, 0},
        {"t 254 still whitens pure white", {255, 255, 255}, 254, 255},
        {"t 255 blackens pure white", {255, 255, 255}, 255, 0},
        {"t -1 whitens pure black", {0, 0, 0}, -1, 255},
        {"largest t cannot overflow", {255, 255, 255}, kMax, 0},
        {"smallest t cannot overflow", {0, 0, 0}, kMin, 255},
        {"3t just past INT32_MAX stays positive", {255, 255, 255}, kMax / 3 + 1, 0},
        {"3t just below INT32_MIN stays negative", {0, 0, 0}, kMin / 3 - 1, 255},
        {"blue alone weighs as much as red", {255, 0, 0}, 84, 255},
        {"green alone weighs as much as red", {0, 255, 0}, 84, 255},
        {"red alone at its mean", {0, 0, 255}, 85, 0},
        {"blue alone at its mean", {255, 0, 0}, 85, 0},
    };
    for (auto [way, thresholdWith] : kThresholdWays)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << way << ": " << c.why);
            // The cases leave the fourth byte out; 0x3C is neither 0 nor 255, so a threshold that
            // painted it would be noticed.
            PixelRows image = onePixel({c.in.blue, c.in.green, c.in.red, 0x3C});
            thresholdWith(image, c.t);
            EXPECT_EQ(pointtest::pixelAt(image, 0, 0), (Bgra{c.out, c.out, c.out, 0x3C}));
        }
}

// Random images against the plain rule, for thresholds on both sides of
// every mean and far outside it, on every target the kernel has, and the
// plain definition alike.
TEST(Threshold, MatchesThePlainRuleOnRandomImages)
{
    forEachTarget([] {
        for (std::int32_t t : {kMin, -1, 0, 1, 84, 85, 127, 128, 200, 254, 255, kMax})
            for (int width : pointtest::kAwkwardWidths) {
                SCOPED_TRACE(testing::Message() << "t " << t << ", width " << width);
                PixelRows image = pointtest::randomImage(width, 2, 17u * width);
                PixelRows plain = image.clone();
                const auto before = pointtest::bytesOf(image);
                threshold(image, t);
                thresholdPlain(plain, t);
                const auto after = pointtest::bytesOf(image);
                // Agreement of the two versions comes first; the loop below then works the rule
                // out a third time, so an error shared by both still fails.
                ASSERT_EQ(after, pointtest::bytesOf(plain));
                for (std::size_t p = 0; p < before.size(); p += 4) {
                    const std::int64_t sum = before[p] + before[p + 1] + before[p + 2];
                    // The 64-bit product is needed for kMin and kMax, where 3 * t does not fit in
                    // 32 bits.
                    const std::uint8_t expected = sum > std::int64_t{3} * t ? 255 : 0;
                    EXPECT_EQ(after[p], expected);
                    EXPECT_EQ(after[p + 1], expected);
                    EXPECT_EQ(after[p + 2], expected);
                    EXPECT_EQ(after[p + 3], before[p + 3]);
                }
            }
    });
}

TEST(Threshold, AgainOnABlackAndWhiteImageChangesNothing)
{
    PixelRows image = pointtest::randomImage(33, 3, 5);
    threshold(image, 128);
    const auto once = pointtest::bytesOf(image);
    // After one pass a pixel sums to 0 or 765. For t from 0 to 254, 3t lies between 0 and 762, so
    // black stays black and white stays white. At 255 white would turn black, and at -1 black
    // would turn white.
    for (std::int32_t t : {0, 1, 100, 254}) {
        threshold(image, t);
        EXPECT_EQ(pointtest::bytesOf(image), once) << "t " << t;
    }
}

TEST(Threshold, EmptyImagesAreLeftAlone)
{
    PixelRows absent, noRows(5, 0), noColumns(0, 5);
    for (auto [way, thresholdWith] : kThresholdWays) {
        SCOPED_TRACE(way);
        EXPECT_NO_THROW(thresholdWith(absent, 0));
        EXPECT_NO_THROW(thresholdWith(noRows, kMax));
        EXPECT_NO_THROW(thresholdWith(noColumns, kMin));
    }
}

// A typed threshold the prompt's single precision rounded is explained with
// the number typed and the one compared with; one it holds exactly is not.
TEST(Threshold, ExplanationSaysWhenTheTypedNumberWasRounded)
{
    struct Case {
        const char *why;
        std::int32_t typed, used; // used: the integer part of the typed number as a float, by hand
        const char *says;
    };
    // 16777217 lies halfway between the floats 16777216 and 16777218 and goes to the even one.
    // kMax becomes 2147483648 as a float, one more than an int holds, so used stays at kMax. A
    // null says marks a number that needs no remark.
    const Case cases[] = {
        {"2^24 + 1 rounds down to even", 16777217, 16777216, "typed as 16777217"},
        {"rounded up past every int", kMax, kMax, "rounded to 2147483648, and thresholding compares with 2147483647, the largest"},
        {"held exactly", 16777216, 16777216, nullptr},
        {"small", 100, 100, nullptr},
    };
    const PixelRows grey = onePixel({200, 200, 200, 255});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const Explanation e = explainThreshold(grey, c.used, 0, 0, c.typed);
        const std::string text = explanationText(e);
        if (c.says) {
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            EXPECT_NE(text.find("single precision"), std::string::npos) << text;
            EXPECT_NE(text.find("3 × t = 3 × " + std::to_string(c.used)), std::string::npos) << text;
        } else {
            // The words "single precision" tell the two kinds of explanation apart, so they must
            // be absent when typed and used agree.
            EXPECT_EQ(text.find("single precision"), std::string::npos) << text;
        }
    }
    // Both numbers are spelled out even when they are equal, unlike the kMax case, where the
    // rounded and the compared number differ by one.
    EXPECT_NE(explanationText(explainThreshold(grey, 16777216, 0, 0, 16777217)).find("rounded to 16777216, and "
                                                                                   "thresholding compares with 16777216."),
              std::string::npos);
}
