// Row replication shared by the enlargements: each pixel of a row written
// `times` times in a row, all four bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace pixtarel::detail {

template <int Times>
void replicateFixed(const std::uint8_t *src, int width, std::uint8_t *dst)
{
    for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, src + 4 * x, 4);
        for (int l = 0; l < Times; ++l)
            std::memcpy(dst + 4 * (Times * x + l), &pixel, 4);
    }
}

// Writes width x times pixels to dst.
inline void replicate(const std::uint8_t *src, int width, int times, std::uint8_t *dst)
{
    switch (times) {
    case 1: std::memcpy(dst, src, static_cast<std::size_t>(width) * 4); return;
    case 2: replicateFixed<2>(src, width, dst); return;
    case 3: replicateFixed<3>(src, width, dst); return;
    case 4: replicateFixed<4>(src, width, dst); return;
    default: break;
    }
    for (int x = 0; x < width; ++x) {
        std::uint8_t *block = dst + static_cast<std::size_t>(x) * times * 4;
        std::memcpy(block, src + 4 * x, 4);
        // Doubling copies: a block of `times` pixels in about log2(times) calls.
        for (int done = 1; done < times;) {
            const int n = done < times - done ? done : times - done;
            std::memcpy(block + 4 * done, block, static_cast<std::size_t>(n) * 4);
            done += n;
        }
    }
}

} // namespace pixtarel::detail
