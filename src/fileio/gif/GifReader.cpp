/*
 * Reads the frame's description, fills a picture the size of the screen with the frame's ground
 * colour, then feeds the LZW data byte by byte to a decoder whose pen writes colours straight into
 * the rows. A picture comes back once the zero-length sub-block is reached; a failed read or a
 * refused byte gives nullopt.
 */
#include "fileio/gif/GifReader.h"

#include "fileio/gif/GifFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pixtarel {
namespace {

using namespace gif;

// The pen's writes as colours in the table's rows.
class TableCanvas {
public:
    TableCanvas(PixelRows &rows, const std::array<std::uint32_t, 256> &shades)
        : base_(rows[0]), rowBytes_(rows.rowBytes()), shades_(shades)
    {
    }
    void set(int x, int y, int index, std::uint64_t) { row(y)[x] = shades_[static_cast<std::size_t>(index & 0xFF)]; }
    void setReversed(int x, int y, const std::uint16_t *indexes, int n, std::uint64_t)
    {
        // The indexes come last first, so they are read from n - 1 down to 0 while the pixels go
        // left to right.
        std::uint32_t *at = row(y) + x;
        while (n > 0)
            *at++ = shades_[indexes[--n] & 0xFF];
    }
    void spread(int y, int left, int span, int rows)
    {
        for (int i = 1; i <= rows; ++i)
            std::memcpy(row(y + i) + left, row(y) + left, sizeof(std::uint32_t) * static_cast<std::size_t>(span));
    }
    void code(int, int, int, bool, std::uint64_t) {}

private:
    std::uint32_t *row(int y) { return reinterpret_cast<std::uint32_t *>(base_ + rowBytes_ * static_cast<std::size_t>(y)); }

    std::uint8_t *base_;
    std::size_t rowBytes_;
    const std::array<std::uint32_t, 256> &shades_;
};

std::optional<PixelRows> decode(FileBytes &in)
{
    const std::optional<Frame> frame = readFrame(in);
    if (!frame)
        return std::nullopt;
    const Placement &p = frame->place;
    PixelRows rows(p.screenWidth, p.screenHeight);
    const std::uint32_t ground = frame->ground();
    // The fill has to come before decoding, because pixels that no index reaches keep this colour.
    for (int y = 0; y < rows.height(); ++y)
        std::fill_n(reinterpret_cast<std::uint32_t *>(rows[y]), rows.width(), ground);
    TableCanvas canvas(rows, frame->shades);
    FramePen pen(canvas, p, frame->spreads());
    LzwDecoder lzw(frame->minimumSize);
    for (std::uint8_t size; in.next(size);) {
        // A size of 0 ends the data, and the rows are returned without a check that the frame was
        // filled.
        if (size == 0)
            return rows;
        for (int i = 0; i < size; ++i) {
            std::uint8_t byte;
            if (!in.next(byte) || !lzw.feed(byte, pen))
                return std::nullopt;
        }
    }
    return std::nullopt; // cut short: what that reader makes of it is its own
}

} // namespace

std::optional<PixelRows> readGif(QIODevice &file)
{
    if (!file.seek(0))
        return std::nullopt;
    FileBytes in(file);
    std::optional<PixelRows> rows = decode(in);
    // Rewinds after a failed decode too, so another reader can start from byte 0.
    file.seek(0);
    return rows;
}

} // namespace pixtarel
