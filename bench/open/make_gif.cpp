// Writes the GIF the Open benchmark reads: a side x side picture of the
// gradients with noise the other benchmarks read, each pixel an index of 8
// levels of red and green and 4 of blue into a table of 256 colours,
// LZW-coded as encoders code it (a clear code each time the table is full).
//
//     make_gif OUT.gif SIDE
#include "GifBytes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_gif OUT.gif SIDE\n");
        return 2;
    }
    const int side = std::atoi(argv[2]);
    if (side < 1 || side > 16384) {
        std::fprintf(stderr, "make_gif: SIDE must be 1 to 16384\n");
        return 2;
    }
    gifbytes::Gif gif;
    gif.screenWidth = gif.width = side;
    gif.screenHeight = gif.height = side;
    gif.globalBits = 8;
    gif.indexes.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-24, 24);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int level[3];
            for (int c = 0; c < 3; ++c)
                level[c] = std::clamp((x * (c + 1) / 32 + y * (3 - c) / 48) % 256 + noise(random), 0, 255);
            gif.indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((level[2] >> 5) << 5 | (level[1] >> 5) << 2 | level[0] >> 6);
        }
    const gifbytes::Bytes file = gifbytes::build(gif);
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_gif: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
