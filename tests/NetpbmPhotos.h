// The small photographs in tests/segment/photos, read as pixel tables (a
// grey photo in all three channels, fourth bytes 0).
#pragma once

#include "core/PixelRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pixtarel::testing {

// Reads the header as whitespace-separated fields, then the rest of the file as one-byte samples,
// which it spreads into four-byte pixels.
inline PixelRows readNetpbm(const std::string &folder, const std::string &name)
{
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Extraction stops right after maxval's digits; the one whitespace byte there must go, or it
    // would count as the first sample.
    in.get();
    EXPECT_TRUE((magic == "P5" || magic == "P6") && maxval == 255) << name;
    const int channels = magic == "P6" ? 3 : 1;
    // Stream buffer iterators skip no whitespace, so samples such as 10 or 32 survive.
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(width) * height * channels) << name;
    PixelRows rows(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With three channels and width 5, x = 2, y = 1 starts at byte (5 + 2) * 3 = 21.
            const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data()) + (y * width + x) * channels;
            std::uint8_t *out = rows[y] + 4 * x;
            out[kRed] = p[0];
            out[kGreen] = p[channels == 3 ? 1 : 0];
            out[kBlue] = p[channels == 3 ? 2 : 0];
            out[kFourth] = 0;
        }
    return rows;
}

} // namespace pixtarel::testing
