/*
 * Turns a 32-bit image into a 24-bit bitmap on a device. The caller asks writesAsBmp first, then
 * writeBmp lays out the two headers and the first rows in one buffer, writes it, and refills the
 * same buffer until the image's top row is out. Each row is narrowed from four bytes a pixel to
 * three by narrowToBgr.
 */
#include "fileio/bmp/BmpWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pixtarel {
// Named apart from the reader's helpers, which share its unity batch.
namespace bmpwriter {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
// Large blocks, so that the file takes a write per megabyte.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t *at, std::uint32_t value)
{
    put16(at, static_cast<std::uint16_t>(value));
    put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

// BITMAPFILEHEADER and BITMAPINFOHEADER: uncompressed, no palette, rows
// bottom up (a positive height).
void putHeader(std::uint8_t *at, const QImage &image, std::size_t rowBytes)
{
    const auto pixelBytes = static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(image.height()));
    // Fields not set below stay zero, which marks the data as uncompressed and without a palette.
    std::memset(at, 0, kHeaderBytes);
    at[0] = 'B';
    at[1] = 'M';
    put32(at + 2, static_cast<std::uint32_t>(kHeaderBytes) + pixelBytes);
    put32(at + 10, static_cast<std::uint32_t>(kHeaderBytes));
    std::uint8_t *info = at + kFileHeaderBytes;
    put32(info, static_cast<std::uint32_t>(kInfoHeaderBytes));
    put32(info + 4, static_cast<std::uint32_t>(image.width()));
    put32(info + 8, static_cast<std::uint32_t>(image.height()));
    put16(info + 12, 1);  // planes
    put16(info + 14, 24); // bits a pixel
    put32(info + 20, pixelBytes);
    put32(info + 24, static_cast<std::uint32_t>(image.dotsPerMeterX()));
    put32(info + 28, static_cast<std::uint32_t>(image.dotsPerMeterY()));
}

} // namespace
} // namespace bmpwriter

void narrowToBgrPlain(const std::uint8_t *bgrx, std::uint8_t *bgr, std::size_t pixels)
{
    for (std::size_t x = 0; x < pixels; ++x) {
        bgr[3 * x] = bgrx[4 * x];
        bgr[3 * x + 1] = bgrx[4 * x + 1];
        bgr[3 * x + 2] = bgrx[4 * x + 2];
    }
}

// writeBmp does not repeat this check: a null image would give it a rowBytes of zero, by which it
// divides.
bool writesAsBmp(const QImage &image)
{
    return !image.isNull() && image.format() == QImage::Format_RGB32;
}

bool writeBmp(const QImage &image, QIODevice &device)
{
    using namespace bmpwriter;
    const auto width = static_cast<std::size_t>(image.width());
    // Rounds up to a multiple of four: 5 pixels take 15 bytes and become 16, while 4 pixels stay
    // at 12.
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    const int height = image.height();
    // Whole rows a block, at least a megabyte of them; the header goes
    // with the first.
    const int rowsPerBlock = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(height), std::max<std::size_t>(1, (kBlockBytes + rowBytes - 1) / rowBytes)));
    std::vector<std::uint8_t> block(kHeaderBytes + static_cast<std::size_t>(rowsPerBlock) * rowBytes);
    putHeader(block.data(), image, rowBytes);
    std::size_t begin = kHeaderBytes;
    for (int done = 0; done < height;) {
        const int rows = std::min(rowsPerBlock, height - done);
        std::uint8_t *to = block.data() + begin;
        for (int i = 0; i < rows; ++i, to += rowBytes) {
            narrowToBgr(image.constScanLine(height - 1 - done - i), to, width);
            // The buffer is reused, so the padding could otherwise hold pixels of an earlier
            // block.
            std::memset(to + 3 * width, 0, rowBytes - 3 * width);
        }
        const auto bytes = static_cast<qint64>(to - block.data());
        // On failure, blocks already written stay on the device.
        if (device.write(reinterpret_cast<const char *>(block.data()), bytes) != bytes)
            return false;
        done += rows;
        // Only the first block leaves room for the headers.
        begin = 0;
    }
    return true;
}

} // namespace pixtarel
