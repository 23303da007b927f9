// Writes the picture the whole-run and Open benchmarks read: a side x side
// 24-bit bitmap of smooth gradients with noise, photo-like rather than flat,
// so that no side profits from long runs of equal bytes.
//
//     make_picture OUT.bmp SIDE
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_picture OUT.bmp SIDE\n");
        return 2;
    }
    const int side = std::atoi(argv[2]);
    if (side < 1 || side > 16384) {
        std::fprintf(stderr, "make_picture: SIDE must be 1 to 16384\n");
        return 2;
    }
    cv::Mat picture(side, side, CV_8UC3);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-24, 24);
    for (int y = 0; y < side; ++y) {
        auto *row = picture.ptr<std::uint8_t>(y);
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c) {
                const int base = (x * (c + 1) / 32 + y * (3 - c) / 48) % 256;
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
            }
    }
    if (!cv::imwrite(argv[1], picture)) {
        std::fprintf(stderr, "make_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
