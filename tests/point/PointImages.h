// Small images for the point operation tests.
#pragma once

#include "core/PixelRows.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace pointtest {

struct Bgra {
    std::uint8_t blue = 0, green = 0, red = 0, fourth = 0;
    bool operator==(const Bgra &) const = default;
};

// pixels in reading order, width * height of them.
inline pixtarel::PixelRows imageOf(int width, int height, const std::vector<Bgra> &pixels)
{
    pixtarel::PixelRows image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgra &p = pixels[static_cast<std::size_t>(y * width + x)];
            std::uint8_t *out = image[y] + 4 * x;
            out[pixtarel::kBlue] = p.blue;
            out[pixtarel::kGreen] = p.green;
            out[pixtarel::kRed] = p.red;
            out[pixtarel::kFourth] = p.fourth;
        }
    return image;
}

inline Bgra pixelAt(const pixtarel::PixelRows &image, int x, int y)
{
    const std::uint8_t *p = image[y] + 4 * x;
    return {p[pixtarel::kBlue], p[pixtarel::kGreen], p[pixtarel::kRed], p[pixtarel::kFourth]};
}

// Every byte, the fourth included, drawn from a fixed seed.
inline pixtarel::PixelRows randomImage(int width, int height, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    pixtarel::PixelRows image(width, height);
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < image.rowBytes(); ++i)
            image[y][i] = static_cast<std::uint8_t>(engine() >> 24);
    return image;
}

inline std::vector<std::uint8_t> bytesOf(const pixtarel::PixelRows &image)
{
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.insert(bytes.end(), image[y], image[y] + image.rowBytes());
    return bytes;
}

// Widths around the vector lengths, so that both the vector body and the
// scalar tail of every row loop are exercised.
inline const int kAwkwardWidths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100};

} // namespace pointtest
