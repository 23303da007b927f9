/*
 * Turns a Windows or OS/2 bitmap into rows of 32-bit pixels, or takes out the JPEG or PNG data
 * that such a file can wrap. The header is read into one fixed buffer and parsed into a plain
 * record; depth and compression then choose a path, and dimensions and offsets are checked before
 * a path allocates from them. The paths share one stream and position it themselves before they
 * read. Rows come out top line first whatever the file's order. A refused bitmap is thrown as
 * BmpError, while an empty result tells the caller to try another reader.
 */
#include "fileio/bmp/BmpReader.h"

#include "fileio/bmp/BmpRuns.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace pixtarel {
namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint64_t kLargestHeader = 124;
constexpr std::uint64_t kMaskBytes = 16; // masks that may follow a 40-byte header

// Compression field values.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = kBmpRle8;
constexpr std::uint32_t kRle4 = kBmpRle4;
constexpr std::uint32_t kBitFields = 3; // Huffman 1D in OS/2 headers
constexpr std::uint32_t kJpeg = 4;      // 24-bit runs in OS/2 headers
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

const char *const kTruncated = "the file ends before its picture does";
const char *const kDamagedRuns = "its compressed data is damaged";

// Put together byte by byte, so the little-endian fields read the same on any host and need no
// alignment. The bytes 36 04 00 00 give 0x436, which is 1078.
std::uint32_t u32(const unsigned char *p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t u16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

[[noreturn]] void fail(const std::string &why)
{
    throw BmpError(why);
}

// Callers have already held count against the file size they were given, so a short read here
// means that the stream delivers less than that size promised.
void readExactly(std::istream &in, unsigned char *to, std::uint64_t count)
{
    in.read(reinterpret_cast<char *>(to), static_cast<std::streamsize>(count));
    if (static_cast<std::uint64_t>(in.gcount()) != count)
        fail("the file could not be read to its end");
}

void seek(std::istream &in, std::uint64_t offset)
{
    // A read that ran into the end leaves the stream failed, and seekg does nothing on a failed
    // stream; the flags must go first.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in)
        fail("the file could not be read to its end");
}

// The header's fields in host order. The defaults matter: a 12-byte header has no compression,
// size or colour count fields, and the values here stand for them.
struct Header {
    std::uint32_t fileBytes = 0; // as the file header states it; often wrong or 0
    std::uint32_t headerBytes = 0;
    std::uint32_t pixelOffset = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // as stored: negative for top-down pictures
    unsigned bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageBytes = 0;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    bool ownMasks = false;                // masks come from the file
    // First byte after the header and any masks that follow it. The pixel data may not start
    // before it.
    std::uint64_t paletteStart = 0;
    // 3 with a 12-byte header, 4 with the longer ones.
    unsigned paletteEntryBytes = 4;
    bool os2 = false;
};

bool knownHeaderSize(std::uint32_t bytes)
{
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (bytes == known)
            return true;
    return false;
}

// Fields a shorter header version leaves out read as zero.
Header parseHeader(const unsigned char *h, std::uint64_t available)
{
    // The caller has made sure of 18 bytes, which cover the three fields read here. The rest is
    // used only once the whole header is known to be there.
    Header hd;
    hd.fileBytes = u32(h + 2);
    hd.pixelOffset = u32(h + 10);
    hd.headerBytes = u32(h + 14);
    if (!knownHeaderSize(hd.headerBytes))
        fail("bitmap headers of " + std::to_string(hd.headerBytes) + " bytes are not supported");
    if (available < kFileHeaderBytes + hd.headerBytes)
        fail(kTruncated);
    const unsigned char *info = h + kFileHeaderBytes;
    hd.paletteStart = kFileHeaderBytes + hd.headerBytes;
    // The sides are unsigned 16-bit numbers in this form, so the picture cannot be stored top-down
    // and its width cannot be negative.
    if (hd.headerBytes == 12) {
        hd.width = u16(info + 4);
        hd.height = u16(info + 6);
        hd.bits = u16(info + 10);
        hd.paletteEntryBytes = 3;
        hd.os2 = true;
        return hd;
    }
    // The copy lets fixed offsets be read whatever the header's length. A 16-byte header ends just
    // after the depth, so its compression, image size and colour count all come out as 0.
    std::array<unsigned char, kLargestHeader> full{};
    std::memcpy(full.data(), info, hd.headerBytes);
    hd.os2 = hd.headerBytes == 16 || hd.headerBytes == 64;
    hd.width = static_cast<std::int32_t>(u32(&full[4]));
    hd.height = static_cast<std::int32_t>(u32(&full[8]));
    hd.bits = u16(&full[14]);
    hd.compression = u32(&full[16]);
    hd.imageBytes = u32(&full[20]);
    hd.coloursUsed = u32(&full[32]);
    // Leaves before the mask step, because compression 3 does not announce masks in these headers.
    if (hd.os2)
        return hd;
    if (hd.compression == kBitFields || hd.compression == kAlphaBitFields) {
        hd.ownMasks = true;
        // Longer headers keep the masks in their own bytes 40 to 55. Copying the trailing masks to
        // the same place lets one loop read both forms. Twelve bytes of masks leave alpha at 0 and
        // move the palette start from 54 to 66; sixteen move it to 70.
        if (hd.headerBytes == 40) { // the masks follow the header
            const std::uint64_t maskBytes = hd.compression == kAlphaBitFields ? 16 : 12;
            if (available < hd.paletteStart + maskBytes)
                fail(kTruncated);
            std::memcpy(&full[40], h + hd.paletteStart, maskBytes);
            hd.paletteStart += maskBytes;
        }
        for (int i = 0; i < 4; ++i)
            hd.masks[static_cast<std::size_t>(i)] = u32(&full[40 + 4 * static_cast<std::size_t>(i)]);
    }
    return hd;
}

void checkDimensions(const Header &hd, std::int64_t maxPixels)
{
    // The height is held in 64 bits, so even -2147483648 can be negated without overflow.
    const std::int64_t height = hd.height < 0 ? -hd.height : hd.height;
    if (hd.width < 0) // a negative height only turns the picture upside down
        fail("the file is damaged: its header gives a negative width (" + std::to_string(hd.width) + ")");
    if (hd.width == 0 || height == 0)
        fail("the picture has no pixels (" + std::to_string(hd.width) + " x " + std::to_string(hd.height) + ")");
    // Neither side exceeds 2^31 here, so the product stays within 2^62 and fits 64 bits.
    if (!fitsImageLimit(hd.width, height) || hd.width * height > maxPixels)
        fail("the picture is " + std::to_string(hd.width) + " x " + std::to_string(height)
             + " pixels, larger than the program can hold");
}

// The smallest of three bounds: the stated count (0 meaning all), what the depth can address, and
// what fits before the pixels. For 8 bits with no stated count and a palette at 54, pixels at 1078
// leave (1078 - 54) / 4 = 256 entries, and pixels at 454 leave 100. Call it only with pixelOffset
// at or past paletteStart, or the subtraction wraps, and with at most 8 bits, as readPalette has
// room for 256 entries.
unsigned paletteEntries(const Header &hd)
{
    const std::uint64_t addressable = std::uint64_t{1} << hd.bits;
    const std::uint64_t count = hd.coloursUsed == 0 ? addressable : std::min<std::uint64_t>(hd.coloursUsed, addressable);
    return static_cast<unsigned>(std::min<std::uint64_t>(count, (hd.pixelOffset - hd.paletteStart) / hd.paletteEntryBytes));
}

// Palette entries the file holds, up to what the pixel size can address;
// entries it leaves out are black.
std::array<std::uint32_t, 256> readPalette(std::istream &in, const Header &hd)
{
    std::array<std::uint32_t, 256> palette;
    palette.fill(0xFF000000u);
    const std::uint64_t count = paletteEntries(hd);
    std::array<unsigned char, 256 * 4> bytes{};
    seek(in, hd.paletteStart);
    readExactly(in, bytes.data(), count * hd.paletteEntryBytes);
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char *e = &bytes[i * hd.paletteEntryBytes];
        // Stored as blue, green, red: the bytes 10 20 30 become 0xFF302010. The fourth byte of a
        // 4-byte entry is not looked at, so palette colours are opaque.
        palette[i] = std::uint32_t{e[0]} | std::uint32_t{e[1]} << 8 | std::uint32_t{e[2]} << 16 | 0xFF000000u;
    }
    return palette;
}

// One channel of a bit-field pixel, widened exactly: value * 255 / max,
// rounded to nearest. Narrow channels go through a table.
class Channel {
public:
    Channel() = default;
    // absent is what the channel gives for every pixel when its mask is 0; makeMasks passes 0 for
    // the colours and 255 for alpha.
    Channel(std::uint32_t mask, std::uint8_t absent) : absent_(absent)
    {
        if (mask == 0)
            return;
        // The mask 0x07E0 gives shift 5 and maximum 63. An unbroken mask leaves a maximum of the
        // form 2^n - 1, which shares no bit with its successor; a maximum of 5 does (5 & 6 = 4)
        // and is refused. For a mask of all 32 bits the sum wraps to 0, which passes as it must.
        shift_ = static_cast<unsigned>(std::countr_zero(mask));
        max_ = mask >> shift_;
        if ((max_ & (max_ + 1)) != 0)
            fail("the file is damaged: its colour masks are not contiguous");
        // Channels of up to 12 bits get a table of at most 4096 bytes. Wider ones leave it empty,
        // which operator() takes as the sign to compute each value.
        if (max_ < 4096) {
            table_.resize(max_ + 1);
            for (std::uint32_t v = 0; v <= max_; ++v)
                table_[v] = widen(v);
        }
    }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        if (max_ == 0)
            return absent_;
        const std::uint32_t v = (pixel >> shift_) & max_;
        return table_.empty() ? widen(v) : table_[v];
    }

private:
    std::uint8_t widen(std::uint32_t v) const { return widenField(v, max_); }
    unsigned shift_ = 0;
    std::uint32_t max_ = 0;
    std::uint8_t absent_ = 0;
    std::vector<std::uint8_t> table_;
};

struct Masks {
    Channel red, green, blue, alpha;
};

// The file's masks count only when at least one colour has bits; otherwise the defaults apply, 5
// bits a colour at 16 bits and 8 bits a colour elsewhere. The defaults name no alpha, so makeMasks
// turns it into a constant 255. Depths other than 16 and 32 come here just to fill in the layout.
std::array<std::uint32_t, 4> masksUsed(const Header &hd)
{
    if (hd.ownMasks && (hd.masks[0] | hd.masks[1] | hd.masks[2]) != 0)
        return hd.masks;
    if (hd.bits == 16)
        return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0xFF00, 0xFF, 0};
}

Masks makeMasks(const Header &hd)
{
    const std::array<std::uint32_t, 4> m = masksUsed(hd);
    // Pixels of this depth have no bits above the lowest 16, so a higher mask could not be matched
    // by any pixel.
    if (hd.bits == 16)
        for (std::uint32_t mask : m)
            if (mask > 0xFFFF)
                fail("the file is damaged: its colour masks do not fit 16-bit pixels");
    return {Channel(m[0], 0), Channel(m[1], 0), Channel(m[2], 0), Channel(m[3], 0xFF)};
}

// The colour is a number with blue in its lowest byte. On a little-endian host its bytes already
// lie in the table's order and one copy does; on a big-endian host the four stores overwrite that
// copy in the right order.
void putColour(std::uint8_t *to, std::uint32_t bgra)
{
    std::memcpy(to, &bgra, 4); // blue, green, red, fourth in memory order
    if constexpr (std::endian::native == std::endian::big) {
        to[kBlue] = static_cast<std::uint8_t>(bgra);
        to[kGreen] = static_cast<std::uint8_t>(bgra >> 8);
        to[kRed] = static_cast<std::uint8_t>(bgra >> 16);
        to[kFourth] = static_cast<std::uint8_t>(bgra >> 24);
    }
}

void expand24(const unsigned char *from, std::uint8_t *to, int width)
{
    // Whole-word loads read one byte past each pixel, so the last pixel of
    // the line is done bytewise.
    int x = 0;
    for (; x + 1 < width; ++x) {
        std::uint32_t word;
        std::memcpy(&word, from + 3 * x, 4);
        word |= 0xFF000000u;
        std::memcpy(to + 4 * x, &word, 4);
    }
    // Exactly one pixel is left, because the width is at least 1 once checkDimensions has passed.
    to += 4 * x;
    from += 3 * x;
    to[kBlue] = from[0];
    to[kGreen] = from[1];
    to[kRed] = from[2];
    to[kFourth] = 0xFF;
}

void expandIndexed(const unsigned char *from, std::uint8_t *to, int width, unsigned bits,
                   const std::array<std::uint32_t, 256> &palette)
{
    // With 4 bits there are two pixels in a byte and the mask is 15: the byte 0xA7 gives index 10
    // at shift 4 for the left pixel, then 7 at shift 0 for the right. The depths that get here, 1,
    // 2, 4 and 8, all divide 8, and the index cannot pass 255.
    const unsigned perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        const unsigned byte = from[static_cast<unsigned>(x) / perByte];
        const unsigned slot = static_cast<unsigned>(x) % perByte;
        const unsigned index = (byte >> (8 - bits * (slot + 1))) & mask; // leftmost pixel in the high bits
        putColour(to + 4 * x, palette[index]);
    }
}

void expandFields(const unsigned char *from, std::uint8_t *to, int width, unsigned bits, const Masks &masks)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = bits == 16 ? std::uint32_t{u16(from + 2 * x)} : u32(from + 4 * x);
        std::uint8_t *p = to + 4 * x;
        p[kBlue] = masks.blue(pixel);
        p[kGreen] = masks.green(pixel);
        p[kRed] = masks.red(pixel);
        p[kFourth] = masks.alpha(pixel);
    }
}

PixelRows readUncompressed(std::istream &in, const Header &hd, std::uint64_t fileSize)
{
    const int width = static_cast<int>(hd.width);
    const int height = static_cast<int>(hd.height < 0 ? -hd.height : hd.height);
    // rowBytes covers the pixels of a line, stride the line with its padding: three 24-bit pixels
    // take 9 of 12 bytes. Two such lines from offset 54 need 54 + 12 + 9 = 75 bytes.
    const std::uint64_t rowBytes = bmpRowBytes(width, hd.bits);
    const std::uint64_t stride = bmpStride(width, hd.bits);
    // The last row's padding is often left out; everything else must be there.
    const std::uint64_t needed = std::uint64_t{hd.pixelOffset} + stride * (static_cast<std::uint64_t>(height) - 1) + rowBytes;
    // Refused before the table is allocated, so a short file that claims a large picture costs no
    // memory for it.
    if (needed > fileSize)
        fail(std::string(kTruncated) + " (its header promises " + std::to_string(needed) + " bytes, the file holds "
             + std::to_string(fileSize) + ")");

    std::array<std::uint32_t, 256> palette{};
    if (hd.bits <= 8)
        palette = readPalette(in, hd);
    const bool plain32 = hd.bits == 32 && !hd.ownMasks; // keeps each pixel's fourth byte as stored
    // Once the file brings masks, even 32-bit pixels go through the channels, and their fourth
    // byte is 255 when no alpha mask is given.
    Masks masks;
    if ((hd.bits == 16 || hd.bits == 32) && !plain32)
        masks = makeMasks(hd);

    PixelRows rows(width, height);
    seek(in, hd.pixelOffset);
    // A few large reads, not one a line: about 1 MiB of lines at a time.
    const int linesPerRead = static_cast<int>(std::clamp<std::uint64_t>((1u << 20) / stride, 1, static_cast<std::uint64_t>(height)));
    // The division rounds down: a stride of 3000 gives 349 lines, and one above 1 MiB gives 0,
    // which the clamp lifts to a single line.
    std::vector<unsigned char> lines(stride * static_cast<std::uint64_t>(linesPerRead));
    for (int first = 0; first < height; first += linesPerRead) {
        const int count = std::min(linesPerRead, height - first);
        const bool last = first + count == height;
        // The final read leaves out the last line's padding, in step with the size check above;
        // asking for it would refuse files that end without it.
        readExactly(in, lines.data(), stride * static_cast<std::uint64_t>(count) - (last ? stride - rowBytes : 0));
        for (int i = first; i < first + count; ++i) {
            const unsigned char *line = lines.data() + stride * static_cast<std::uint64_t>(i - first);
            std::uint8_t *to = rows[hd.height < 0 ? i : height - 1 - i];
            if (hd.bits == 24)
                expand24(line, to, width);
            else if (plain32)
                std::copy_n(line, static_cast<std::size_t>(width) * 4, to);
            else if (hd.bits <= 8)
                expandIndexed(line, to, width, hd.bits, palette);
            else
                expandFields(line, to, width, hd.bits, masks);
        }
    }
    return rows;
}

// Walks the run-length codes, painting into rows when given. Without rows
// it only checks that the data holds together: the header may claim a
// picture of any size for a few bytes of runs, so a damaged or cut file is
// refused before that picture is allocated.
void walkRuns(std::istream &in, const Header &hd, std::uint64_t fileSize, const std::array<std::uint32_t, 256> &palette,
              PixelRows *rows)
{
    const int width = static_cast<int>(hd.width);
    const int height = static_cast<int>(hd.height < 0 ? -hd.height : hd.height);
    const unsigned bits = hd.bits;
    RunCodes codes(in, hd.pixelOffset, fileSize, bits);
    // Needs rows, and a line below height; the cases that paint call shownOf, which checks the
    // line, and test rows before they use this.
    auto row = [&](std::int64_t line) { return (*rows)[static_cast<int>(hd.height < 0 ? line : height - 1 - line)]; };
    // Pixels of a run or literal: those past the right edge are dropped
    // (encoders may run lines on into their padding); pixels above the top
    // line are damage.
    auto shownOf = [&](const RunPlace &at, int count) {
        if (at.y >= height)
            fail(kDamagedRuns);
        // In a picture 10 wide, a run of 6 at x = 8 shows 2 pixels and one at x = 12 shows none.
        return static_cast<int>(std::clamp<std::int64_t>(width - at.x, 0, count));
    };
    // The place moves on at the bottom of the loop, so each case sees where its own code starts.
    for (RunPlace at{hd.pixelOffset, 0, 0};;) {
        const RunCode code = codes.next();
        if (codes.readFailed())
            fail("the file could not be read to its end");
        switch (code.kind) {
        case RunCode::DataEnds:
            if (code.headBytes == 0 && at.y >= height) // every line ended; only the end mark is missing
                return;
            // Two bytes tell whether a code carries pixels: a nonzero first byte starts a run, and
            // a zero followed by more than 2 starts a literal. shownOf is called with no pixels,
            // just for its check of the line.
            if (code.headBytes >= 2 && (code.head[0] > 0 || code.head[1] > 2))
                shownOf(at, 0); // pixels above the top line are damage before they are cut short
            fail(kTruncated);
        // Accepted at any place. Lines not reached keep the colour that readRunLength filled the
        // table with.
        case RunCode::EndOfPicture:
            return;
        case RunCode::EndOfLine:
            break;
        case RunCode::Move: {
            const RunPlace after = advanced(at, code);
            if (after.y > height || (after.y == height && code.head[2] > 0))
                fail(kDamagedRuns);
            break;
        }
        case RunCode::Run: { // one colour, or two alternating 4-bit ones
            const int shown = shownOf(at, code.count);
            if (!rows)
                break;
            // A line that ran over can have x beyond the width. The smaller value keeps the
            // pointer from passing the row's end, and shown is 0 then.
            std::uint8_t *to = row(at.y) + 4 * std::min<std::int64_t>(at.x, width);
            // The colours are worked out once a run, not once a pixel.
            const unsigned char *h = code.head.data();
            // A 24-bit run carries blue, green and red after its count, an 8-bit one a single
            // index. At 4 bits the byte 0x3A paints entries 3, 10, 3, 10 and so on.
            const std::uint32_t first = bits == 24
                ? std::uint32_t{h[1]} | std::uint32_t{h[2]} << 8 | std::uint32_t{h[3]} << 16 | 0xFF000000u
                : palette[bits == 8 ? h[1] : h[1] >> 4];
            const std::uint32_t second = bits == 4 ? palette[h[1] & 0x0F] : first;
            if (first == second) {
                for (int i = 0; i < shown; ++i)
                    putColour(to + 4 * i, first);
            } else {
                for (int i = 0; i < shown; ++i)
                    putColour(to + 4 * i, i % 2 == 0 ? first : second);
            }
            break;
        }
        case RunCode::Literal: {
            const int shown = shownOf(at, code.count);
            if (!rows)
                break;
            std::uint8_t *to = row(at.y) + 4 * std::min<std::int64_t>(at.x, width);
            const unsigned char *literal = codes.literal();
            for (int i = 0; i < shown; ++i) {
                const auto k = static_cast<std::size_t>(i);
                // At 4 bits two pixels share a byte, the left one in the high half: pixels 0 and 1
                // come from byte 0, pixel 2 from the top of byte 1.
                std::uint32_t colour;
                if (bits == 24)
                    colour = std::uint32_t{literal[3 * k]} | std::uint32_t{literal[3 * k + 1]} << 8
                        | std::uint32_t{literal[3 * k + 2]} << 16 | 0xFF000000u;
                else if (bits == 8)
                    colour = palette[literal[k]];
                else
                    colour = palette[k % 2 == 0 ? literal[k / 2] >> 4 : literal[k / 2] & 0x0F];
                putColour(to + 4 * i, colour);
            }
            break;
        }
        }
        at = advanced(at, code);
    }
}

PixelRows readRunLength(std::istream &in, const Header &hd, std::uint64_t fileSize)
{
    std::array<std::uint32_t, 256> palette{};
    // Runs of 24 bits have no palette to read, so entry 0, the fill colour below, stays opaque
    // black for them.
    palette.fill(0xFF000000u);
    if (hd.bits <= 8)
        palette = readPalette(in, hd);
    walkRuns(in, hd, fileSize, palette, nullptr);

    const int width = static_cast<int>(hd.width);
    const int height = static_cast<int>(hd.height < 0 ? -hd.height : hd.height);
    PixelRows rows(width, height);
    // Moves and early ends leave pixels that no code paints, and these show palette entry 0. The
    // fill must therefore come before the painting walk. Only the first row is set pixel by pixel;
    // the others are copies of it.
    for (int x = 0; x < width; ++x)
        putColour(rows[0] + 4 * x, palette[0]);
    for (int y = 1; y < height; ++y)
        std::memcpy(rows[y], rows[0], rows.rowBytes());
    // The walk builds its RunCodes anew from the pixel offset, so nothing carries over from the
    // checking pass.
    walkRuns(in, hd, fileSize, palette, &rows);
    return rows;
}

EmbeddedPicture readEmbedded(std::istream &in, const Header &hd, std::uint64_t fileSize, const char *format)
{
    // readBmp has refused offsets at or past the end, so this cannot wrap. A stated size of 0
    // takes everything up to the end: pixels at 54 in a file of 1054 bytes give 1000. A larger
    // size than the rest is refused before the buffer is made.
    const std::uint64_t rest = fileSize - hd.pixelOffset;
    if (hd.imageBytes > rest)
        fail(kTruncated);
    const std::uint64_t bytes = hd.imageBytes != 0 ? hd.imageBytes : rest;
    if (bytes == 0)
        fail(kTruncated);
    EmbeddedPicture picture;
    picture.format = format;
    // These are the bitmap header's dimensions, not ones read from the embedded data; embeddedRows
    // compares them with the decoded picture.
    picture.width = static_cast<int>(hd.width);
    picture.height = static_cast<int>(hd.height < 0 ? -hd.height : hd.height);
    picture.data.resize(bytes);
    seek(in, hd.pixelOffset);
    readExactly(in, picture.data.data(), bytes);
    return picture;
}

// Consulted for uncompressed bitmaps only; the other kinds have their own depth checks in readBmp.
constexpr unsigned kDepths[] = {1, 2, 4, 8, 16, 24, 32};

std::string unsupportedDepth(unsigned bits)
{
    return std::to_string(bits) + "-bit bitmaps are not supported";
}

// No pixel of any bitmap is wider than 64 bits; a count of 0 means the
// embedded JPEG or PNG data defines it.
std::string impossibleDepth(unsigned bits)
{
    return "the file is damaged: its header gives " + std::to_string(bits) + " bits per pixel";
}

// OS/2 keeps several bitmaps, icons or pointers in one file, each behind a
// 14-byte array header that begins with "BA".
bool isBitmapArray(const unsigned char *h, std::uint64_t available)
{
    // The letters "BA" alone could begin any file. The mark of a known kind must also follow the
    // array header, at bytes 14 and 15, or the file is left to other readers.
    if (available < 16 || h[0] != 'B' || h[1] != 'A')
        return false;
    for (const char *kind : {"BM", "BA", "CI", "CP", "IC", "PT"})
        if (h[14] == kind[0] && h[15] == kind[1])
            return true;
    return false;
}

// Where the pixel offset points at or past the end: a cut file, when the
// size its header states is larger than what is there and holds the
// offset; else damage to the offset itself.
std::string pixelsPastTheEnd(const Header &hd, std::uint64_t fileSize)
{
    // A header that states 5000 bytes with pixels at 1078, in a file of 900, means a cut file. If
    // it states 900 as well, the offset itself is wrong.
    if (hd.fileBytes > fileSize && hd.pixelOffset < hd.fileBytes)
        return kTruncated;
    return "the file is damaged: its picture data is said to start at byte " + std::to_string(hd.pixelOffset)
        + ", past the end of the file (" + std::to_string(fileSize) + " bytes)";
}

} // namespace

std::optional<BmpContent> readBmp(std::istream &in, std::uint64_t fileSize, std::int64_t maxPixels, BmpLayout *layout)
{
    // Room for 14 + 124 + 16 = 154 bytes, the most that parseHeader looks at. A shorter file fills
    // only the front and the rest stays zero; available says how much is real.
    std::array<unsigned char, kFileHeaderBytes + kLargestHeader + kMaskBytes> header{};
    const std::uint64_t available = std::min<std::uint64_t>(fileSize, header.size());
    readExactly(in, header.data(), available);
    // Must come before the test for "BM", which would pass an array on as no bitmap and lose this
    // reason.
    if (isBitmapArray(header.data(), available))
        fail("OS/2 bitmap arrays are not supported");
    if (available < 2 || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;
    // From here on the file counts as a bitmap, and whatever is wrong with it is thrown instead of
    // being left to another reader.
    if (available < kFileHeaderBytes + 4)
        fail(kTruncated);
    const Header hd = parseHeader(header.data(), available);

    // What the variant is, before any size is trusted.
    enum class Kind { Uncompressed, RunLength, Jpeg, Png } kind = Kind::Uncompressed;
    if (hd.bits > 64)
        fail(impossibleDepth(hd.bits));
    switch (hd.compression) {
    case kRgb:
        if (hd.bits == 0)
            fail(impossibleDepth(hd.bits));
        if (std::find(std::begin(kDepths), std::end(kDepths), hd.bits) == std::end(kDepths))
            fail(unsupportedDepth(hd.bits));
        break;
    case kRle8:
    case kRle4:
        if (hd.bits != (hd.compression == kRle8 ? 8u : 4u))
            fail("the file is damaged: its run-length compression does not fit its "
                 + std::to_string(hd.bits) + " bits per pixel");
        kind = Kind::RunLength;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (hd.os2)
            fail("Huffman-compressed bitmaps are not supported");
        if (hd.bits != 16 && hd.bits != 32)
            fail(hd.bits == 64 ? unsupportedDepth(64) : "the file is damaged: bit-field masks do not fit its "
                                     + std::to_string(hd.bits) + " bits per pixel");
        break;
    case kJpeg:
        // Value 4 has two meanings, and the depth decides where the header size does not: with a
        // 40-byte header, 24 bits are read as runs and 0 bits as a JPEG.
        if (hd.os2 || hd.bits == 24) {
            if (hd.bits != 24)
                fail("the file is damaged: its 24-bit run-length compression does not fit its "
                     + std::to_string(hd.bits) + " bits per pixel");
            kind = Kind::RunLength;
        } else {
            kind = Kind::Jpeg;
        }
        break;
    case kPng:
        kind = Kind::Png;
        break;
    case 11:
    case 12:
    case 13:
        // fail does not return, so control cannot run on into the default case.
        fail("CMYK bitmaps are not supported");
    default:
        fail("bitmaps compressed by method " + std::to_string(hd.compression) + " are not supported");
    }

    checkDimensions(hd, maxPixels);
    // This check and the next keep later subtractions from wrapping: paletteEntries takes the
    // palette start from the offset, and readEmbedded takes the offset from the file size.
    if (hd.pixelOffset < hd.paletteStart)
        fail("the file is damaged: its picture data is said to start at byte " + std::to_string(hd.pixelOffset)
             + ", inside its header");
    if (hd.pixelOffset >= fileSize)
        fail(pixelsPastTheEnd(hd, fileSize));
    // Filled in once the header has passed its checks but before decoding, so it may be set even
    // when the pixels are then refused. A file that is no bitmap leaves it untouched.
    if (layout)
        *layout = {hd.headerBytes, hd.compression, hd.bits, hd.width, hd.height, hd.pixelOffset, hd.paletteStart,
                   hd.paletteEntryBytes, hd.bits <= 8 ? paletteEntries(hd) : 0, masksUsed(hd), hd.ownMasks};

    switch (kind) {
    case Kind::Uncompressed:
        return BmpContent(readUncompressed(in, hd, fileSize));
    case Kind::RunLength:
        return BmpContent(readRunLength(in, hd, fileSize));
    case Kind::Jpeg:
        return BmpContent(readEmbedded(in, hd, fileSize, "jpeg"));
    case Kind::Png:
        return BmpContent(readEmbedded(in, hd, fileSize, "png"));
    }
    return std::nullopt;
}

} // namespace pixtarel
