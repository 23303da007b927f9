// Small images for the filter tests: built from text-like grids, uniform or
// random, a comparison that names the first differing byte, and runners that
// hold the fast filters against their plain definitions on every target.
#pragma once

#include "TargetSweep.h"
#include "core/PixelRows.h"
#include "core/Progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace filtertest {

using pixtarel::PixelRows;

struct Bgr {
    int blue, green, red;
};

// Every channel of pixel (x, y) is grid[y][x]; the fourth bytes count up so
// that a lost or moved fourth byte shows.
inline PixelRows greyImage(const std::vector<std::vector<int>> &grid)
{
    PixelRows image(static_cast<int>(grid.at(0).size()), static_cast<int>(grid.size()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            std::uint8_t *pixel = image[y] + x * 4;
            pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(grid[y][x]);
            pixel[3] = static_cast<std::uint8_t>(200 + x + y);
        }
    return image;
}

inline PixelRows uniformImage(int width, int height, Bgr colour)
{
    PixelRows image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *pixel = image[y] + x * 4;
            pixel[0] = static_cast<std::uint8_t>(colour.blue);
            pixel[1] = static_cast<std::uint8_t>(colour.green);
            pixel[2] = static_cast<std::uint8_t>(colour.red);
            pixel[3] = static_cast<std::uint8_t>(x * 7 + y);
        }
    return image;
}

// All four bytes of every pixel random, from a fixed seed.
inline PixelRows randomImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    PixelRows image(width, height);
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < image.rowBytes(); ++i)
            image[y][i] = static_cast<std::uint8_t>(byte(random));
    return image;
}

inline void setPixel(PixelRows &image, int x, int y, Bgr colour)
{
    std::uint8_t *pixel = image[y] + x * 4;
    pixel[0] = static_cast<std::uint8_t>(colour.blue);
    pixel[1] = static_cast<std::uint8_t>(colour.green);
    pixel[2] = static_cast<std::uint8_t>(colour.red);
}

inline Bgr pixelAt(const PixelRows &image, int x, int y)
{
    const std::uint8_t *pixel = image[y] + x * 4;
    return {pixel[0], pixel[1], pixel[2]};
}

inline bool operator==(const Bgr &a, const Bgr &b)
{
    return a.blue == b.blue && a.green == b.green && a.red == b.red;
}

inline void PrintTo(const Bgr &c, std::ostream *os)
{
    *os << "(b " << c.blue << ", g " << c.green << ", r " << c.red << ")";
}

// Success when both tables hold the same bytes; otherwise names the first
// byte that differs.
inline testing::AssertionResult sameBytes(const PixelRows &actual, const PixelRows &expected)
{
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                           << ", expected " << expected.width() << "x" << expected.height();
    for (int y = 0; y < actual.height(); ++y)
        for (std::size_t i = 0; i < actual.rowBytes(); ++i)
            if (actual[y][i] != expected[y][i])
                return testing::AssertionFailure()
                       << "pixel (" << i / 4 << ", " << y << ") byte " << i % 4 << " is "
                       << int{actual[y][i]} << ", expected " << int{expected[y][i]};
    return testing::AssertionSuccess();
}

struct Size {
    int width, height;
};

// Sizes around the vector steps (4, 8 and 16 pixels): rows too short for one
// step, exactly one, one more, and odd widths whose last step overlaps the
// one before.
inline const std::vector<Size> &randomSizes()
{
    static const std::vector<Size> sizes = {{3, 3},  {4, 5},  {6, 4},  {7, 3},   {9, 3},  {10, 4},
                                            {11, 3}, {12, 5}, {17, 4}, {18, 5},  {19, 3}, {33, 6},
                                            {34, 3}, {35, 5}, {41, 7}, {64, 4},  {67, 9}, {130, 5},
                                            {257, 4}};
    return sizes;
}

// Images with no pixel that has a full 3x3 window.
inline const std::vector<Size> &sizesWithoutInterior()
{
    static const std::vector<Size> sizes = {{0, 0}, {1, 1}, {1, 9}, {9, 1}, {2, 2},
                                            {2, 40}, {40, 2}, {3, 2}, {2, 3}, {100, 1}};
    return sizes;
}

using Filter = PixelRows (*)(const PixelRows &);

// A fast filter called as a Filter, without progress.
template <PixelRows (*Fast)(const PixelRows &, pixtarel::Progress *)>
PixelRows withoutProgress(const PixelRows &image)
{
    return Fast(image, nullptr);
}

// Runs check(filter) with the plain definition, then with the fast filter
// once for every vector target.
template <class Check>
void forPlainAndEveryTarget(Filter fast, Filter plain, const Check &check)
{
    {
        SCOPED_TRACE("plain definition");
        check(plain);
    }
    forEachTarget([&] { check(fast); });
}

// On every vector target the fast filter equals the plain definition on
// random images of every size in randomSizes(), and leaves its source
// untouched.
inline void expectPlainResultsOnRandomImages(Filter fast, Filter plain, std::initializer_list<unsigned> seeds)
{
    for (const Size &s : randomSizes())
        for (unsigned seed : seeds) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " seed " << seed);
            const PixelRows image = randomImage(s.width, s.height, seed);
            const PixelRows before = image.clone();
            const PixelRows expected = plain(image);
            forEachTarget([&] {
                EXPECT_TRUE(sameBytes(fast(image), expected));
                EXPECT_TRUE(sameBytes(image, before));
            });
        }
}

} // namespace filtertest
