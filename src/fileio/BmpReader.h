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

// The picture, or nothing when the file is not a bitmap at all. Throws
// BmpError for a damaged, truncated or unsupported bitmap and std::bad_alloc
// when its tables cannot be had. Pictures of more than maxPixels are refused
// like those beyond the program's limits.
std::optional<BmpContent> readBmp(std::istream &in, std::uint64_t fileSize,
                                  std::int64_t maxPixels = kMaxImagePixels);

} // namespace pixtarel
