/*
 * Checks the IGS and uniform quantizers, each in a vector form and a plain form. Hand-worked rows
 * in kRowCases run through both forms, and random images compare the IGS pair with igsReference,
 * written here apart from the library. The sweeps over instruction sets then take the plain forms
 * as the expected result, so they mean something only while the earlier tests hold. Random inputs
 * come from seeds computed from the image size, so a failing case repeats exactly.
 */
#include "ops/point/Quantize.h"

#include "PointImages.h"
#include "TargetSweep.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace pixtarel;
using pointtest::Bgra;

namespace {

using Values = std::vector<std::uint8_t>;

// One row whose channel `channel` holds values and whose other channels are 0.
PixelRows rowInChannel(const Values &values, int channel)
{
    // The fourth byte is not 0, so a kernel that mixed it into a colour would upset the expected
    // rows.
    std::vector<Bgra> pixels(values.size(), Bgra{0, 0, 0, 0x5A});
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Channel constants serve as byte offsets from blue, which relies on blue being the first
        // of four adjacent bytes in Bgra.
        std::uint8_t *bytes = &pixels[i].blue;
        bytes[channel] = values[i];
    }
    return pointtest::imageOf(static_cast<int>(values.size()), 1, pixels);
}

Values channelOf(const PixelRows &image, int channel)
{
    Values values;
    for (int x = 0; x < image.width(); ++x)
        values.push_back(image[0][4 * x + channel]);
    return values;
}

// Straight from the definition: one pass per channel, red, green, blue.
void igsReference(const PixelRows &org, PixelRows &cur)
{
    for (int channel : {kRed, kGreen, kBlue})
        for (int y = 0; y < org.height(); ++y) {
            // The sum starts again at 0 for each row and channel, so no carry passes between rows
            // or colours.
            int sum = 0;
            for (int x = 0; x < org.width(); ++x) {
                const int v = org[y][4 * x + channel];
                // Only the low four bits of the last sum carry over. For 100, 100, 250, 7 the sums
                // are 100, 104, 250 (reset) and 7 + 10 = 17, which store 96, 96, 240 and 16. A
                // value below 240 plus a carry of at most 15 reaches at most 254, so the sum
                // always fits a byte.
                sum = (v & 0xF0) == 0xF0 ? v : v + (sum & 0x0F);
                cur[y][4 * x + channel] = static_cast<std::uint8_t>(sum & 0xF0);
            }
        }
}

// One input row with its expected output from each quantizer; the three lists must have equal
// length. The uniform result is each value with its low four bits cleared, whatever its neighbours
// hold.
struct RowCase {
    const char *why;
    Values in, igs, uniform;
};

// In the row 15, 239, 0 the second sum is 239 + 15 = 254 and stores 240. A reset that tested the
// sum instead of the value would fall back to 239 and store 224, so this row tells the two rules
// apart.
const RowCase kRowCases[] = {
    {"carry builds up the dither", {100, 100, 250, 7}, {96, 96, 240, 16}, {96, 96, 240, 0}},
    {"low bits alone reach the next level", {15, 15, 15, 15}, {0, 16, 16, 16}, {0, 0, 0, 0}},
    {"sum climbs to 254 without a reset", {1, 15, 239, 239, 239}, {0, 16, 224, 240, 240}, {0, 0, 224, 224, 224}},
    {"values from 240 reset the sum to themselves", {239, 240, 241, 255, 1}, {224, 240, 240, 240, 16},
     {224, 240, 240, 240, 0}},
    {"the reset tests the value, not the sum", {15, 239, 0}, {0, 240, 0}, {0, 224, 0}},
    {"the first pixel of a row has no carry", {255}, {240}, {240}},
};

// Both ways to each quantization: the vector kernel the window uses, and the
// plain definition it is held against.
using Quantizer = void (*)(const PixelRows &, PixelRows &);
// The lambda captures nothing and so converts to a plain function pointer, which lets one loop run
// both ways.
const std::pair<const char *, Quantizer> kIgsWays[] = {
    {"vector", [](const PixelRows &org, PixelRows &cur) { igsQuantize(org, cur); }}, {"plain", igsQuantizePlain}};
const std::pair<const char *, Quantizer> kUniformWays[] = {
    {"vector", [](const PixelRows &org, PixelRows &cur) { uniformQuantize(org, cur); }},
    {"plain", uniformQuantizePlain}};

} // namespace

TEST(IgsQuantize, RowsInEachChannel)
{
    for (const RowCase &c : kRowCases)
        for (int channel : {kBlue, kGreen, kRed}) {
            SCOPED_TRACE(testing::Message() << c.why << ", channel " << channel);
            const PixelRows org = rowInChannel(c.in, channel);
            const auto expectRow = [&](Quantizer quantize, const Values &expected) {
                // The output starts as a copy of the input, so a pixel the quantizer skipped keeps
                // its raw value and fails wherever that value has low bits set.
                PixelRows out = org.clone();
                quantize(org, out);
                EXPECT_EQ(channelOf(out, channel), expected);
                for (int other : {kBlue, kGreen, kRed}) {
                    if (other != channel) {
                        // The other channels went in as 0 and must come out as 0; a carry leaking
                        // across channels could lift them to 16.
                        EXPECT_EQ(channelOf(out, other), Values(c.in.size(), 0));
                    }
                }
            };
            for (auto [way, quantize] : kUniformWays) {
                SCOPED_TRACE(testing::Message() << "uniform, " << way);
                expectRow(quantize, c.uniform);
            }
            for (auto [way, quantize] : kIgsWays) {
                SCOPED_TRACE(testing::Message() << "IGS, " << way);
                expectRow(quantize, c.igs);
            }
        }
}

TEST(IgsQuantize, CarryStopsAtTheEndOfARow)
{
    const Bgra fifteen{15, 15, 15, 0};
    // Each row sums to 15 and then 30, giving 0 and 16 with 14 left over. If that 14 reached the
    // second row, its first pixel would be 15 + 14 = 29 and store 16 instead of 0.
    const PixelRows org = pointtest::imageOf(2, 2, {fifteen, fifteen, fifteen, fifteen});
    for (auto [way, quantize] : kIgsWays) {
        SCOPED_TRACE(way);
        PixelRows cur = org.clone();
        quantize(org, cur);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(pointtest::pixelAt(cur, 0, y), (Bgra{0, 0, 0, 0}));
            EXPECT_EQ(pointtest::pixelAt(cur, 1, y), (Bgra{16, 16, 16, 0}));
        }
    }
}

// Random images against the definitions; cur starts with other bytes, whose
// fourth byte must survive, and org must not change.
TEST(Quantize, MatchTheDefinitionsAndKeepTheFourthByte)
{
    for (int width : pointtest::kAwkwardWidths)
        for (int height : {1, 3}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            const PixelRows org = pointtest::randomImage(width, height, 7u * width + height);
            const auto orgBytes = pointtest::bytesOf(org);
            const PixelRows before = pointtest::randomImage(width, height, 1000u + width);

            PixelRows expectIgs = before.clone();
            igsReference(org, expectIgs);
            PixelRows expectUniform = before.clone();
            // Uniform quantization has no separate reference here: the plain form supplies the
            // expected bytes, and its own values are pinned by kRowCases.
            uniformQuantizePlain(org, expectUniform);

            for (auto [way, quantize] : kIgsWays) {
                PixelRows igs = before.clone();
                quantize(org, igs);
                EXPECT_EQ(pointtest::bytesOf(igs), pointtest::bytesOf(expectIgs)) << way;
            }
            PixelRows uniform = before.clone();
            uniformQuantize(org, uniform);
            EXPECT_EQ(pointtest::bytesOf(uniform), pointtest::bytesOf(expectUniform));
            // Compared after all the calls above, so a write to org by any of them shows.
            EXPECT_EQ(pointtest::bytesOf(org), orgBytes);
        }
}

TEST(Quantize, RefusesTablesOfDifferentSizes)
{
    const PixelRows org(3, 2);
    // The sizes differ in width alone, in height alone and in both. The 0 by 0 target must throw
    // as well, and not pass as an empty image with nothing to do.
    for (auto [w, h] : {std::pair{2, 2}, std::pair{3, 1}, std::pair{0, 0}}) {
        PixelRows cur(w, h);
        EXPECT_THROW(uniformQuantize(org, cur), std::invalid_argument);
        EXPECT_THROW(uniformQuantizePlain(org, cur), std::invalid_argument);
        EXPECT_THROW(igsQuantize(org, cur), std::invalid_argument);
        EXPECT_THROW(igsQuantizePlain(org, cur), std::invalid_argument);
    }
}

TEST(Quantize, EmptyImagesAreLeftAlone)
{
    // One side may be 0 while the other is not, so both zero width with rows and zero height with
    // columns are tried.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 4}, std::pair{4, 0}}) {
        const PixelRows org(w, h);
        PixelRows cur(w, h);
        EXPECT_NO_THROW(uniformQuantize(org, cur));
        EXPECT_NO_THROW(uniformQuantizePlain(org, cur));
        EXPECT_NO_THROW(igsQuantize(org, cur));
        EXPECT_NO_THROW(igsQuantizePlain(org, cur));
    }
    // Default-constructed images count as empty too, for input and output alike.
    const PixelRows absentOrg;
    PixelRows absentCur;
    EXPECT_NO_THROW(igsQuantize(absentOrg, absentCur));
    EXPECT_NO_THROW(igsQuantizePlain(absentOrg, absentCur));
}

// The vector kernel for every instruction set this machine runs, on rows
// long and short enough to cover whole vectors and the pixels after them,
// against the plain definition. Inputs: random bytes, long runs without a
// reset (the carry crosses many vectors), only resets, and resets at vector
// edges. Two rows, so that a carry left over from the first would show.
TEST(IgsQuantize, EveryTargetMatchesThePlainDefinition)
{
    std::vector<int> widths;
    for (int w = 0; w <= 70; ++w)
        widths.push_back(w);
    widths.insert(widths.end(), {255, 256, 257, 1000});
    // The unary plus turns each lambda into a function pointer; without it the lambdas would have
    // four different types and could not share one list. The second argument is the pixel's index,
    // not the byte's. In the last pattern pixels 16, 33, 50 and so on reset, a step of 17 that
    // shifts the reset by one place from one group of 16 to the next.
    const auto patterns = {
        +[](std::mt19937 &e, int) { return static_cast<std::uint8_t>(e() >> 24); },
        +[](std::mt19937 &e, int) { return static_cast<std::uint8_t>(e() % 240); },
        +[](std::mt19937 &e, int) { return static_cast<std::uint8_t>(240 + e() % 16); },
        +[](std::mt19937 &e, int i) { return static_cast<std::uint8_t>(i % 17 == 16 ? 250 : e() % 240); },
    };
    forEachTarget([&] {
        int pattern = 0;
        for (const auto &value : patterns) {
            ++pattern;
            for (int width : widths) {
                SCOPED_TRACE(testing::Message() << "pattern " << pattern << ", width " << width);
                // A fresh engine for each case gives every instruction set the same bytes,
                // whatever ran before it.
                std::mt19937 engine(static_cast<std::uint32_t>(width * 7 + pattern));
                PixelRows org(width, 2), cur(width, 2), expected(width, 2);
                for (int y = 0; y < 2; ++y)
                    for (int i = 0; i < 4 * width; ++i) {
                        org[y][i] = value(engine, i / 4);
                        // Both outputs get the same random bytes, so a fourth byte changed by only
                        // one of the two kernels shows in the comparison.
                        cur[y][i] = expected[y][i] = static_cast<std::uint8_t>(engine());
                    }
                igsQuantizePlain(org, expected);
                igsQuantize(org, cur);
                ASSERT_EQ(pointtest::bytesOf(cur), pointtest::bytesOf(expected));
            }
        }
    });
}

// The uniform kernel for every instruction set this machine runs, on rows
// around the vector lengths, against the plain definition; cur starts with
// other bytes, whose fourth byte must survive.
TEST(UniformQuantize, EveryTargetMatchesThePlainDefinition)
{
    forEachTarget([] {
        for (int width = 0; width <= 40; ++width) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            // The two seeds differ at every width, so cur does not start out as a copy of org.
            const PixelRows org = pointtest::randomImage(width, 2, 5u * width + 1);
            PixelRows cur = pointtest::randomImage(width, 2, 5u * width + 2);
            PixelRows expected = cur.clone();
            uniformQuantizePlain(org, expected);
            uniformQuantize(org, cur);
            ASSERT_EQ(pointtest::bytesOf(cur), pointtest::bytesOf(expected));
        }
    });
}
