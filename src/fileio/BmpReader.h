// A reader for the plain Windows bitmaps most files are: a 40-byte info
// header, uncompressed, 24 or 32 bits per pixel, stored bottom-up. It keeps
// each pixel's fourth byte as a 32-bit file has it. Every header field is
// checked against the file's real size before anything is allocated or read.
#pragma once

#include "core/PixelRows.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>

namespace pixtarel {

// A file that claims to be a plain bitmap but cannot be one; the message
// says why, in words a user can act on.
class BmpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture, or nothing when the file is another kind of bitmap (or not a
// bitmap at all) that a more general reader should try. Throws BmpError for
// a damaged plain bitmap and std::bad_alloc when its tables cannot be had.
std::optional<PixelRows> readPlainBmp(std::istream &in, std::uint64_t fileSize);

} // namespace pixtarel
