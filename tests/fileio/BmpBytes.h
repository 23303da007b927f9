// Bitmap files built field by field, for the tests that read them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmpbytes {

using Bytes = std::vector<unsigned char>;

inline void put(Bytes &b, std::size_t at, std::uint32_t v, int size = 4)
{
    for (int i = 0; i < size; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Any bitmap, field by field: a header of the given version, what follows
// it (masks, palette) and the pixel data, with the offset set to match.
struct Layout {
    std::uint32_t headerBytes = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 4> masks{}; // in the header, for versions that hold them
    Bytes afterHeader{};                 // masks after a 40-byte header, then the palette
    Bytes pixels{};
};

inline Bytes build(const Layout &s)
{
    Bytes b(14 + s.headerBytes);
    b[0] = 'B';
    b[1] = 'M';
    put(b, 14, s.headerBytes);
    if (s.headerBytes == 12) {
        put(b, 18, static_cast<std::uint32_t>(s.width), 2);
        put(b, 20, static_cast<std::uint32_t>(s.height), 2);
        put(b, 22, 1, 2);
        put(b, 24, s.bits, 2);
    } else {
        Bytes info(124);
        put(info, 0, s.headerBytes);
        put(info, 4, static_cast<std::uint32_t>(s.width));
        put(info, 8, static_cast<std::uint32_t>(s.height));
        put(info, 12, 1, 2);
        put(info, 14, s.bits, 2);
        put(info, 16, s.compression);
        put(info, 20, static_cast<std::uint32_t>(s.pixels.size()));
        put(info, 32, s.coloursUsed);
        for (std::size_t i = 0; i < 4; ++i)
            put(info, 40 + 4 * i, s.masks[i]);
        std::copy_n(info.begin(), s.headerBytes, b.begin() + 14);
    }
    b.insert(b.end(), s.afterHeader.begin(), s.afterHeader.end());
    put(b, 10, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    put(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

} // namespace bmpbytes
