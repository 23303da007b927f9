/*
 * Checks the arithmetic that comes before an enlargement, without making a picture: wholeFactor
 * turns a float into a 64-bit whole factor, and enlargedSize turns two sides and such a factor
 * into the result's sides. Both report trouble by exception type, std::invalid_argument for a
 * factor that is unusable in itself and std::length_error for one that leads to too large a
 * result. The tables sit right at the limits, so moving a limit or changing a comparison makes a
 * case fail.
 */
#include "ops/enlarge/EnlargedSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

using pixtarel::enlargedSize;
using pixtarel::wholeFactor;

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

struct SizeCase {
    const char *why;
    int width, height;
    std::int64_t factor;
    int outWidth, outHeight;
};

// Both limits are inclusive. 65536 * 8192 is exactly 536870912 pixels and passes; the margin
// square of 23170 has 536848900 pixels and passes, while 23171 squared is 536895241 and is refused
// in the later test.
const SizeCase kSizes[] = {
    {"side plus one times the factor, less one", 2, 1, 2, 5, 3},
    {"factor 3 adds two margin rows and columns", 4, 7, 3, 14, 23},
    {"factor 1 keeps the size", 640, 480, 1, 640, 480},
    {"no image gives the margin square", 0, 0, 5, 4, 4},
    {"largest side at exactly the pixel limit", 65536, 8192, 1, 65536, 8192},
    {"largest margin square within the pixel limit", 0, 0, 23171, 23170, 23170},
};

} // namespace

TEST(EnlargedSize, IsFactorTimesSidePlusOneLessOne)
{
    for (const SizeCase &c : kSizes) {
        SCOPED_TRACE(c.why);
        const pixtarel::EnlargedSize size = enlargedSize(c.width, c.height, c.factor);
        EXPECT_EQ(size.width, c.outWidth);
        EXPECT_EQ(size.height, c.outHeight);
    }
}

TEST(EnlargedSize, RefusesFactorsOfZeroOrLess)
{
    // A factor of 1 is missing here on purpose of the rule: enlargedSize accepts it, although the
    // message speaks of 2 or more.
    for (std::int64_t factor : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-2147483648LL},
                                std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(factor);
        try {
            enlargedSize(10, 10, factor);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "The enlargement factor must be 2 or more.");
        }
    }
}

TEST(EnlargedSize, RefusesResultsBeyondTheImageLimitWithoutOverflow)
{
    struct Case { const char *why; int width, height; std::int64_t factor; };
    // The first row gives 2 * 65537 - 1 = 131073 columns. The fifth would need the largest 64-bit
    // value times 65537, which no 64-bit integer holds, so the refusal cannot rest on the finished
    // product.
    const Case cases[] = {
        {"one side too long", 65536, 1, 2},
        {"too many pixels, sides fine", 65536, 8193, 1},
        {"margin square one past the pixel limit", 0, 0, 23172},
        {"largest 32-bit factor", 4096, 4096, 2147483647},
        {"largest 64-bit factor on the largest side", 65536, 65536, kInt64Max},
        {"largest 64-bit factor on no image", 0, 0, kInt64Max},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(enlargedSize(c.width, c.height, c.factor), std::length_error);
    }
}

TEST(EnlargedSize, RefusalNamesTheSizesAndTheLimit)
{
    try {
        // 100 * (4096 + 1) - 1 = 409699, so the message gives the size that was asked for and not
        // a clipped one.
        enlargedSize(4096, 4096, 100);
        FAIL() << "accepted";
    } catch (const std::length_error &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Enlarging a 4096 \u00d7 4096 image by 100 would make a 409699 \u00d7 409699 picture, "
                  "larger than the 65536-pixel side or 536870912-pixel limit.");
    }
}

TEST(EnlargedSize, WholeFactorTakesWholeFloatsOnly)
{
    EXPECT_EQ(wholeFactor(2.0f), 2);
    EXPECT_EQ(wholeFactor(1.0f), 1);
    // The largest typed factor, 2147483647, becomes 2^31 in single precision.
    EXPECT_EQ(wholeFactor(static_cast<float>(2147483647)), 2147483648LL);

    // NaN belongs with the unusable factors, not with the too large ones.
    for (float factor : {0.0f, -0.0f, -3.0f, 0.5f, std::nanf("")}) {
        SCOPED_TRACE(factor);
        EXPECT_THROW(wholeFactor(factor), std::invalid_argument);
    }
    EXPECT_THROW(wholeFactor(2.5f), std::invalid_argument);
    // Too large for a 64-bit integer, where the conversion from float would be undefined, so the
    // range has to be checked before converting.
    EXPECT_THROW(wholeFactor(1e30f), std::length_error);
    EXPECT_THROW(wholeFactor(std::numeric_limits<float>::infinity()), std::length_error);
}
