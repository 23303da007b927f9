#include "fileio/gif/GifReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pixtarel {
namespace {

// What an index beyond the colour table gives, and the mask that makes the
// transparent index's colour clear: Qt's reader keeps the colour's bytes.
constexpr std::uint32_t kBeyondTable = 0x00FFFFFFu;
constexpr std::uint32_t kOpaque = 0xFF000000u;
// Qt's reader refuses screens of this many pixels or more.
constexpr std::int64_t kLargestScreen = std::int64_t{16384} * 16384;
constexpr int kMaxCodes = 4096;

// The file's bytes in order, read in pieces.
class FileBytes {
public:
    explicit FileBytes(QIODevice &file) : file_(file), piece_(std::size_t{1} << 16) {}

    bool next(std::uint8_t &byte)
    {
        if (at_ == end_ && !refill())
            return false;
        byte = piece_[at_++];
        return true;
    }
    bool read(std::uint8_t *into, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!next(into[i]))
                return false;
        return true;
    }
    bool skip(int n)
    {
        std::uint8_t ignored;
        for (int i = 0; i < n; ++i)
            if (!next(ignored))
                return false;
        return true;
    }
    // Skips sub-blocks up to and with the empty one that ends them.
    bool skipSubBlocks()
    {
        for (std::uint8_t size; next(size);)
            if (size == 0 || !skip(size))
                return size == 0;
        return false;
    }

private:
    bool refill()
    {
        const qint64 got = file_.read(reinterpret_cast<char *>(piece_.data()), static_cast<qint64>(piece_.size()));
        if (got <= 0)
            return false;
        at_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }

    QIODevice &file_;
    std::vector<std::uint8_t> piece_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

struct Placement {
    int screenWidth, screenHeight;
    int left, top, width, height;
    bool interlaced;
};

// Puts the frame's pixels on the screen in the order the file gives them,
// where Qt's reader puts them: a row is the frame's width long, columns past
// the screen's edge are dropped, and rows go on below the frame's bottom
// until the screen's. An interlaced frame's first three passes spread each
// row over the rows below it that later passes fill (not when there is a
// transparent index); a frame of fewer than 5 rows walks its passes as that
// reader does, some rows twice.
class FramePen {
public:
    FramePen(PixelRows &rows, const Placement &p, const std::array<std::uint32_t, 256> &shades, bool spreads)
        : base_(rows[0]), rowBytes_(rows.rowBytes()), shades_(shades), screenWidth_(p.screenWidth),
          screenHeight_(p.screenHeight), left_(p.left), top_(p.top), width_(p.width),
          right_(std::max(0, std::min(p.left + p.width, p.screenWidth) - 1)),
          bottom_(std::max(0, std::min(p.top + p.height, p.screenHeight) - 1)), pass_(p.interlaced ? 1 : 0),
          spreads_(spreads), x_(p.left), y_(p.top), off_(p.left >= p.screenWidth || p.top >= p.screenHeight)
    {
    }

    void put(int index)
    {
        if (!off_ && y_ < screenHeight_)
            row(y_)[x_] = shades_[index & 0xFF];
        if (++x_ >= screenWidth_)
            off_ = true;
        if (x_ >= left_ + width_) {
            x_ = left_;
            off_ = left_ >= screenWidth_ || y_ >= screenHeight_;
            nextRow();
        }
    }

    // The indexes from indexes[n - 1] down to indexes[0], as put() would
    // place them one by one; a run that ends within the row in one go.
    void putReversed(const std::uint16_t *indexes, int n)
    {
        const int end = x_ + n;
        if (end >= left_ + width_ || end >= screenWidth_) {
            while (n > 0)
                put(indexes[--n]);
            return;
        }
        if (!off_ && y_ < screenHeight_) {
            std::uint32_t *at = row(y_) + x_;
            while (n > 0)
                *at++ = shades_[indexes[--n] & 0xFF];
        }
        x_ = end;
    }

private:
    std::uint32_t *row(int y) { return reinterpret_cast<std::uint32_t *>(base_ + rowBytes_ * static_cast<std::size_t>(y)); }

    // Copies the row just finished over up to `below` rows under it.
    void spread(int below)
    {
        const int span = right_ - left_ + 1;
        if (!spreads_ || span <= 0)
            return;
        for (int i = 1; i <= std::min(below, bottom_ - y_); ++i)
            std::memcpy(row(y_ + i) + left_, row(y_) + left_, sizeof(std::uint32_t) * static_cast<std::size_t>(span));
    }

    void nextRow()
    {
        if (off_)
            return;
        switch (pass_) {
        case 0:
            ++y_;
            break;
        case 1: // rows 0, 8, 16, ...
            spread(7);
            y_ += 8;
            if (y_ > bottom_) {
                pass_ = 2;
                y_ = top_ + 4;
                if (y_ > bottom_) {
                    y_ = top_ + 2;
                    if (y_ > bottom_) {
                        pass_ = 0;
                        y_ = top_ + 1;
                    }
                }
            }
            break;
        case 2: // rows 4, 12, 20, ...
            spread(3);
            y_ += 8;
            if (y_ > bottom_) {
                pass_ = 3;
                y_ = top_ + 2;
            }
            break;
        case 3: // rows 2, 6, 10, ...
            spread(1);
            y_ += 4;
            if (y_ > bottom_) {
                pass_ = 4;
                y_ = top_ + 1;
            }
            break;
        default: // rows 1, 3, 5, ..., on past the frame's bottom
            y_ += 2;
        }
        if (y_ >= screenHeight_)
            off_ = true;
    }

    std::uint8_t *base_;
    std::size_t rowBytes_;
    const std::array<std::uint32_t, 256> &shades_;
    int screenWidth_, screenHeight_, left_, top_, width_, right_, bottom_;
    int pass_;
    bool spreads_;
    int x_, y_;
    bool off_;
};

// LZW codes of variable width, least significant bit first. Leniencies kept
// from Qt's reader: a first code after a clear code is taken as an index
// whatever it is, a code beyond the table as the next one (old string plus
// its own first index), and a full table of 4096 stays as it is until a
// clear code comes. What that reader stops at fails here: a string through
// codes not yet made, or longer than 8192 (one that loops back on itself).
class LzwDecoder {
public:
    explicit LzwDecoder(int minimumSize)
        : minimumSize_(minimumSize), clear_(1 << minimumSize)
    {
        for (int i = 0; i < std::min(clear_, kMaxCodes); ++i) {
            prefix_[static_cast<std::size_t>(i)] = 0;
            suffix_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
        }
        restart();
    }

    // False when the byte's codes are ones Qt's reader gives up on.
    bool feed(std::uint8_t byte, FramePen &pen)
    {
        if (ended_)
            return true;
        bits_ |= std::uint32_t{byte} << bitCount_;
        bitCount_ += 8;
        while (bitCount_ >= codeSize_) {
            const int code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
            bits_ >>= codeSize_;
            bitCount_ -= codeSize_;
            if (code == clear_) {
                restart();
            } else if (code == clear_ + 1) {
                ended_ = true; // the rest of the data is not looked at
                return true;
            } else if (needsFirst_) {
                first_ = old_ = code;
                needsFirst_ = false;
                pen.put(code);
            } else if (!expand(code, pen)) {
                return false;
            }
        }
        return true;
    }

private:
    void restart()
    {
        codeSize_ = minimumSize_ + 1;
        next_ = clear_ + 2;
        growAt_ = 2 * clear_;
        needsFirst_ = true;
    }

    bool expand(int code, FramePen &pen)
    {
        const int given = code;
        int depth = 0;
        if (code >= next_) {
            stack_[depth++] = static_cast<std::uint16_t>(first_);
            code = old_;
        }
        for (; code >= clear_ + 2; code = prefix_[static_cast<std::size_t>(code)]) {
            if (code >= next_)
                return false;
            stack_[depth++] = suffix_[static_cast<std::size_t>(code)];
            if (depth >= kLongest)
                return false;
        }
        first_ = suffix_[static_cast<std::size_t>(code)];
        stack_[depth++] = static_cast<std::uint16_t>(first_);
        if (next_ < kMaxCodes) {
            prefix_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(old_);
            suffix_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(first_);
            if (++next_ >= growAt_ && growAt_ < kMaxCodes) {
                growAt_ *= 2;
                ++codeSize_;
            }
        }
        old_ = given;
        pen.putReversed(stack_.data(), depth);
        return true;
    }

    static constexpr int kLongest = 2 * kMaxCodes;
    int minimumSize_, clear_;
    int codeSize_ = 0, next_ = 0, growAt_ = 0;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    bool ended_ = false, needsFirst_ = true;
    int first_ = 0, old_ = 0;
    std::array<std::uint16_t, kMaxCodes> prefix_{}, suffix_{};
    std::array<std::uint16_t, kLongest> stack_{};
};

int littleEndian16(const std::uint8_t *b) { return b[0] | b[1] << 8; }

bool readColourTable(FileBytes &in, int count, std::array<std::uint32_t, 256> &colours)
{
    std::array<std::uint8_t, 3 * 256> bytes;
    if (!in.read(bytes.data(), 3 * count))
        return false;
    for (int i = 0; i < count; ++i)
        colours[static_cast<std::size_t>(i)] = kOpaque | std::uint32_t{bytes[3 * i]} << 16
            | std::uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    return true;
}

struct Screen {
    int width = 0, height = 0;
    int background = -1; // an index into the global table, when there is one
    int colourCount = 0; // the global table's, even when there is none
    bool hasColours = false;
    std::array<std::uint32_t, 256> colours{};
};

// The extensions before the first picture, up to its descriptor's mark:
// the transparent index, or -1. False on anything else or a block too short
// to read as Qt's reader reads it.
bool readExtensions(FileBytes &in, int &transparent)
{
    for (std::uint8_t introducer; in.next(introducer);) {
        if (introducer == 0x2C)
            return true;
        std::uint8_t label, size;
        if (introducer != 0x21 || !in.next(label) || !in.next(size))
            return false;
        if (label == 0xF9) { // graphic control
            std::array<std::uint8_t, 255> control;
            if (size < 4 || !in.read(control.data(), size))
                return false; // that reader would take the index from bytes read before
            transparent = control[0] & 1 ? control[3] : -1;
        } else if (label == 0xFF && size == 0) {
            return false; // that reader takes the next byte for its first block's length
        } else if (!in.skip(size)) {
            return false;
        }
        if (size != 0 && !in.skipSubBlocks())
            return false;
    }
    return false;
}

// The colour each index gives, as Qt's reader gives it and its conversion
// to ARGB keeps it: opaque unless the screen has a transparent index.
std::array<std::uint32_t, 256> shadesOf(const std::array<std::uint32_t, 256> &table, bool hasTable, int count,
                                        int transparent)
{
    std::array<std::uint32_t, 256> shades;
    for (int i = 0; i < 256; ++i) {
        // At the table's end Qt's reader keeps a clear entry; with no table
        // at all, every index within its size is black.
        std::uint32_t shade = i > count || (hasTable && i == count) ? kBeyondTable
            : hasTable                                               ? table[static_cast<std::size_t>(i)]
                                                                     : 0;
        if (i == transparent)
            shade &= kBeyondTable;
        shades[static_cast<std::size_t>(i)] = transparent < 0 ? shade | kOpaque : shade;
    }
    return shades;
}

std::optional<PixelRows> decode(FileBytes &in)
{
    std::array<std::uint8_t, 13> head;
    if (!in.read(head.data(), 13)
        || (std::memcmp(head.data(), "GIF87a", 6) != 0 && std::memcmp(head.data(), "GIF89a", 6) != 0))
        return std::nullopt; // Qt's reader may have decoded part of it already, to tell it a GIF
    Screen screen;
    screen.width = littleEndian16(&head[6]);
    screen.height = littleEndian16(&head[8]);
    screen.hasColours = head[10] & 0x80;
    screen.colourCount = 2 << (head[10] & 7);
    screen.background = screen.hasColours ? head[11] : -1;
    if (screen.hasColours && !readColourTable(in, screen.colourCount, screen.colours))
        return std::nullopt;
    int transparent = -1;
    std::array<std::uint8_t, 9> descriptor;
    if (!readExtensions(in, transparent) || !in.read(descriptor.data(), 9))
        return std::nullopt;
    Placement p{screen.width,
                screen.height,
                littleEndian16(&descriptor[0]),
                littleEndian16(&descriptor[2]),
                littleEndian16(&descriptor[4]),
                littleEndian16(&descriptor[6]),
                (descriptor[8] & 0x40) != 0};
    // A screen of no width or height takes the frame's extent.
    if (p.screenWidth == 0)
        p.screenWidth = p.left + p.width;
    if (p.screenHeight == 0)
        p.screenHeight = p.top + p.height;
    if (p.screenWidth == 0 || p.screenHeight == 0 || !fitsImageLimit(p.screenWidth, p.screenHeight)
        || std::int64_t{p.screenWidth} * p.screenHeight >= kLargestScreen)
        return std::nullopt;
    const bool local = descriptor[8] & 0x80;
    const int localCount = 2 << (descriptor[8] & 7);
    // Around a frame smaller than the screen: the transparent index's colour,
    // else the background's, else nothing written.
    const bool covers = p.left == 0 && p.top == 0 && p.width >= p.screenWidth && p.height >= p.screenHeight;
    const int around = covers ? -1 : transparent >= 0 ? transparent : screen.background;
    if (local && around >= 0 && around < localCount)
        return std::nullopt; // Qt's reader takes it from the local table before reading that
    std::array<std::uint32_t, 256> localColours{};
    if (local && !readColourTable(in, localCount, localColours))
        return std::nullopt;
    const std::array<std::uint32_t, 256> shades = local
        ? shadesOf(localColours, true, localCount, transparent)
        : shadesOf(screen.colours, screen.hasColours, screen.colourCount, transparent);
    std::uint8_t minimumSize;
    if (!in.next(minimumSize) || minimumSize > 12)
        return std::nullopt;

    PixelRows rows(p.screenWidth, p.screenHeight);
    const std::uint32_t unset = transparent >= 0 ? 0 : kOpaque;
    const std::uint32_t ground = around >= 0 ? shades[static_cast<std::size_t>(around)] : unset;
    for (int y = 0; y < rows.height(); ++y)
        std::fill_n(reinterpret_cast<std::uint32_t *>(rows[y]), rows.width(), ground);
    FramePen pen(rows, p, shades, transparent < 0);
    LzwDecoder lzw(minimumSize);
    for (std::uint8_t size; in.next(size);) {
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
    file.seek(0);
    return rows;
}

} // namespace pixtarel
