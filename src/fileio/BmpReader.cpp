/*
 * Reads the plainest kind of Windows bitmap: a 40-byte info header and uncompressed 24- or 32-bit
 * rows stored bottom-up. The header is checked in full before the picture is allocated, and then
 * the rows are read one at a time and expanded to four bytes per pixel. Other kinds of file give
 * an empty optional, while a damaged bitmap of this kind throws BmpError.
 */
#include "fileio/BmpReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace pixtarel {
namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kUncompressed = 0;

std::uint32_t u32(const unsigned char *p)
{
    // Joined byte by byte, lowest first, so the result does not depend on the machine's byte
    // order: 28 00 00 00 in hex gives 40.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t u16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void readExactly(std::istream &in, unsigned char *to, std::uint64_t count)
{
    in.read(reinterpret_cast<char *>(to), static_cast<std::streamsize>(count));
    if (static_cast<std::uint64_t>(in.gcount()) != count)
        throw BmpError("the file could not be read to its end");
}

void expandRow(const unsigned char *from, std::uint8_t *to, int width, int bitsPerPixel)
{
    // The stored fourth byte is kept as it is here, whereas 24-bit pixels get 0xFF.
    if (bitsPerPixel == 32) {
        std::copy_n(from, static_cast<std::size_t>(width) * 4, to);
        return;
    }
    // Whole-word loads read one byte past each pixel, so the last pixel of
    // the line is done bytewise.
    int x = 0;
    for (; x + 1 < width; ++x) {
        std::uint32_t word;
        std::memcpy(&word, from + 3 * x, 4);
        // On a little-endian machine the top byte loaded belongs to the next pixel, and this
        // overwrites it.
        word |= 0xFF000000u;
        std::memcpy(to + 4 * x, &word, 4);
    }
    to += 4 * x;
    from += 3 * x;
    to[kBlue] = from[0];
    to[kGreen] = from[1];
    to[kRed] = from[2];
    to[kFourth] = 0xFF;
}

} // namespace

std::optional<PixelRows> readPlainBmp(std::istream &in, std::uint64_t fileSize)
{
    std::array<unsigned char, kFileHeaderBytes + kInfoHeaderBytes> header{};
    const std::uint64_t available = std::min<std::uint64_t>(fileSize, header.size());
    readExactly(in, header.data(), available);
    if (available < 2 || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;
    // The info header's size is in bytes 14 to 17, so 18 bytes are needed before it can be read.
    if (available < kFileHeaderBytes + 4)
        throw BmpError("the file is truncated inside its header");
    if (u32(&header[14]) != kInfoHeaderBytes)
        return std::nullopt; // older or newer header versions
    if (available < header.size())
        throw BmpError("the file is truncated inside its header");

    const std::uint32_t pixelOffset = u32(&header[10]);
    const auto width = static_cast<std::int32_t>(u32(&header[18]));
    const auto height = static_cast<std::int32_t>(u32(&header[22]));
    const std::uint16_t planes = u16(&header[26]);
    const std::uint16_t bitsPerPixel = u16(&header[28]);
    const std::uint32_t compression = u32(&header[30]);
    if (compression != kUncompressed || (bitsPerPixel != 24 && bitsPerPixel != 32) || planes != 1 || height < 0)
        return std::nullopt; // other variants, including top-down pictures

    if (width <= 0 || height == 0)
        throw BmpError("the picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    if (!fitsImageLimit(width, height))
        throw BmpError("the picture is " + std::to_string(width) + " x " + std::to_string(height)
                       + " pixels, larger than the program can hold");
    // A row is padded to a multiple of four bytes. Five 24-bit pixels take 15 bytes with a stride
    // of 16, so three such rows at offset 54 need 54 + 2 * 16 + 15 = 101 bytes.
    const std::uint64_t rowBytes = (std::uint64_t{static_cast<std::uint32_t>(width)} * bitsPerPixel + 7) / 8;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    // The last row's padding is often left out; everything else must be there.
    const std::uint64_t needed = std::uint64_t{pixelOffset} + stride * (static_cast<std::uint64_t>(height) - 1) + rowBytes;
    if (pixelOffset < header.size() || needed > fileSize)
        throw BmpError("the file is truncated: its header promises " + std::to_string(needed)
                       + " bytes but the file holds " + std::to_string(fileSize));

    // Allocated only now that the file is known to be long enough for the size its header claims.
    PixelRows rows(width, height);
    in.seekg(static_cast<std::streamoff>(pixelOffset));
    if (!in)
        throw BmpError("the file could not be read to its end");
    std::vector<unsigned char> line(stride);
    for (int i = 0; i < height; ++i) {
        // Asking for the last row's padding would fail on a file that leaves it out.
        const bool last = i == height - 1;
        readExactly(in, line.data(), last ? rowBytes : stride);
        expandRow(line.data(), rows[height - 1 - i], width, bitsPerPixel); // stored bottom-up
    }
    return rows;
}

} // namespace pixtarel
