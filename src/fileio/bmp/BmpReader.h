// Our own reader for Windows bitmaps of every kind: the 12-, 16- and 64-byte
// OS/2 headers and the 40-, 52-, 56-, 108- and 124-byte Windows headers;
// 1-, 2-, 4- and 8-bit palettes; 16-, 24- and 32-bit pixels, with or without
// bit-field masks; run-length 4-, 8- and 24-bit data; bottom-up and top-down.
// JPEG or PNG data inside a bitmap is handed back for a general decoder.
//
// Every header field is checked against the file's real size before
// anything is allocated, and run-length data is walked to its end before
// the picture it describes is: a few bytes may claim a picture of any size.
// Every byte of the result is defined: pixels a run-length file skips take
// palette entry 0 (black for 24-bit runs), and indices beyond the palette
// the file holds are black. OS/2 bitmap arrays are refused by name.
#pragma once

#include "core/PixelRows.h"
#include "fileio/bmp/BmpRuns.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace pixtarel {

// A bitmap that cannot be read; the message says why, in words a user can
// act on ("the file ends before its picture does", "64-bit bitmaps are not
// supported").
class BmpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JPEG or PNG stream stored inside a bitmap, with the size its header
// declares.
struct EmbeddedPicture {
    std::string format; // "jpeg" or "png"
    int width = 0;
    int height = 0;
    std::vector<unsigned char> data;
};

using BmpContent = std::variant<PixelRows, EmbeddedPicture>;

// Where a bitmap's pixels lie in its file and how the reader made colours
// of them: enough to read one pixel's field again.
struct BmpLayout {
    std::uint32_t headerBytes = 0; // 0 until a bitmap's header was read
    std::uint32_t compression = 0;
    unsigned bits = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // as stored: negative for top-down pictures
    std::uint64_t pixelOffset = 0;
    std::uint64_t paletteStart = 0;
    unsigned paletteEntryBytes = 4;
    unsigned paletteEntries = 0;          // those the file holds; the rest are black
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha, as used (16- and masked 32-bit)
    bool ownMasks = false;                // the file's masks, not the default ones

    std::int64_t rows() const { return height < 0 ? -height : height; }
    bool runLength() const { return isRunLength(compression, bits); }
    // The file row that holds picture row y.
    std::int64_t fileRow(std::int64_t y) const { return height < 0 ? y : rows() - 1 - y; }
};

// An uncompressed file row: its pixels' bytes, and those with the padding to
// a multiple of 4 that each row but the last must have.
inline std::uint64_t bmpRowBytes(std::int64_t width, unsigned bits)
{
    return (static_cast<std::uint64_t>(width) * bits + 7) / 8;
}
inline std::uint64_t bmpStride(std::int64_t width, unsigned bits)
{
    return (bmpRowBytes(width, bits) + 3) / 4 * 4;
}

// A bit field of maxValue's width widened to a byte: value * 255 / maxValue,
// rounded to nearest.
inline std::uint8_t widenField(std::uint32_t value, std::uint32_t maxValue)
{
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + maxValue / 2) / maxValue);
}

// The picture, or nothing when the file is not a bitmap at all. Throws
// BmpError for a damaged, truncated or unsupported bitmap and std::bad_alloc
// when its tables cannot be had. Pictures of more than maxPixels are refused
// like those beyond the program's limits. layout, when given, is filled for
// a bitmap once its header was checked.
std::optional<BmpContent> readBmp(std::istream &in, std::uint64_t fileSize,
                                  std::int64_t maxPixels = kMaxImagePixels, BmpLayout *layout = nullptr);

} // namespace pixtarel
