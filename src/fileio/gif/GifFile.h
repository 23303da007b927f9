// A GIF file's first picture as Qt's GIF reader reads it: the header and
// colour tables, the extensions before the first frame, the frame's place on
// the logical screen, and its LZW codes put on the screen as that reader
// puts them. The reader decodes by it into a table, the GIF pixel source
// follows one pixel through it: both walk the file alike.
#pragma once

#include "core/PixelRows.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace pixtarel::gif {

// What an index beyond the colour table gives, and the mask that makes the
// transparent index's colour clear: Qt's reader keeps the colour's bytes.
inline constexpr std::uint32_t kBeyondTable = 0x00FFFFFFu;
inline constexpr std::uint32_t kOpaque = 0xFF000000u;
inline constexpr int kMaxCodes = 4096;

// The file's bytes in order, read in pieces; offset() is where the next
// byte lies in the file.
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
    std::uint64_t offset() const { return pieceStart_ + at_; }
    // Goes on from `offset` (one that reading reached before).
    bool seek(std::uint64_t offset)
    {
        if (!file_.seek(static_cast<qint64>(offset)))
            return false;
        pieceStart_ = offset;
        at_ = end_ = 0;
        return true;
    }

private:
    bool refill()
    {
        const qint64 got = file_.read(reinterpret_cast<char *>(piece_.data()), static_cast<qint64>(piece_.size()));
        if (got <= 0)
            return false;
        pieceStart_ += end_;
        at_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }

    QIODevice &file_;
    std::vector<std::uint8_t> piece_;
    std::uint64_t pieceStart_ = 0; // the file offset of piece_[0]
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

struct Placement {
    int screenWidth, screenHeight;
    int left, top, width, height;
    bool interlaced;
};

// The first picture's frame as the file describes it, up to its LZW data.
struct Frame {
    bool gif89 = false;
    int declaredWidth = 0, declaredHeight = 0; // the screen's, as the header gives them
    Placement place{};
    int background = -1;       // an index into the global table, when there is one
    bool global = false;       // a global colour table, at byte 13
    int globalCount = 0;       // its entries, even when there is none
    bool local = false;        // a local colour table, at localAt
    int localCount = 0;
    std::uint64_t localAt = 0;
    int transparent = -1;
    int around = -1;           // the index that fills the screen around the frame, or -1
    std::array<std::uint32_t, 256> shades{}; // the colour each index gives, as Qt's reader gives it
    int minimumSize = 0;
    std::uint64_t dataAt = 0;  // the first sub-block's size byte

    bool spreads() const { return transparent < 0; }
    // The table the frame's indices choose from, and where it lies.
    int tableCount() const { return local ? localCount : globalCount; }
    bool hasTable() const { return local || global; }
    std::uint64_t tableAt() const { return local ? localAt : 13; }
    // What the screen holds where the frame writes nothing.
    std::uint32_t ground() const
    {
        return around >= 0 ? shades[static_cast<std::size_t>(around)] : transparent >= 0 ? 0 : kOpaque;
    }
};

// Reads the header, the tables and the extensions up to the frame's LZW data
// (in is left at the first sub-block's size byte). Nothing for files Qt's
// reader treats in ways of its own (see GifReader.h).
std::optional<Frame> readFrame(FileBytes &in);

// Puts the frame's pixels on the screen in the order the file gives them,
// where Qt's reader puts them: a row is the frame's width long, columns past
// the screen's edge are dropped, and rows go on below the frame's bottom
// until the screen's. An interlaced frame's first three passes spread each
// row over the rows below it that later passes fill (not when there is a
// transparent index); a frame of fewer than 5 rows walks its passes as that
// reader does, some rows twice.
//
// Canvas takes the pen's writes: set(x, y, index, number); setReversed(x,
// y, indexes, n, number), which writes indexes[n - 1] down to indexes[0]
// from x on; spread(y, left, span, rows), which copies row y's span over the
// rows below; and code(...), told of each code before its indexes come.
// number counts the indexes decoded before the first one written. A pen is
// a plain value: a copy, given another canvas, goes on from where it was.
template<typename Canvas>
class FramePen {
public:
    FramePen(Canvas &canvas, const Placement &p, bool spreads)
        : canvas_(&canvas), screenWidth_(p.screenWidth), screenHeight_(p.screenHeight), left_(p.left), top_(p.top),
          width_(p.width), right_(std::max(0, std::min(p.left + p.width, p.screenWidth) - 1)),
          bottom_(std::max(0, std::min(p.top + p.height, p.screenHeight) - 1)), pass_(p.interlaced ? 1 : 0),
          spreads_(spreads), x_(p.left), y_(p.top), off_(p.left >= p.screenWidth || p.top >= p.screenHeight)
    {
    }

    void put(int index)
    {
        if (!off_ && y_ < screenHeight_)
            canvas_->set(x_, y_, index, placed_);
        ++placed_;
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
        if (!off_ && y_ < screenHeight_)
            canvas_->setReversed(x_, y_, indexes, n, placed_);
        placed_ += static_cast<std::uint64_t>(n);
        x_ = end;
    }

    // Told by the decoder before each code's indexes.
    // Told by the decoder before each code: its width, how many bits back
    // from the end of those fed it starts, and whether it is taken as an
    // index itself.
    void code(int code, int width, int bitsBack, bool asIndex) { canvas_->code(code, width, bitsBack, asIndex, placed_); }

    void draw(Canvas &canvas) { canvas_ = &canvas; }
    std::uint64_t placed() const { return placed_; } // indexes decoded so far
    int pass() const { return pass_; }               // 0 when not interlaced, else 1 to 4
    int row() const { return y_; }                   // the screen row the next index goes to

private:
    // Copies the row just finished over up to `below` rows under it.
    void spread(int below)
    {
        const int span = right_ - left_ + 1;
        if (!spreads_ || span <= 0)
            return;
        const int rows = std::min(below, bottom_ - y_);
        if (rows > 0)
            canvas_->spread(y_, left_, span, rows);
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

    Canvas *canvas_;
    int screenWidth_, screenHeight_, left_, top_, width_, right_, bottom_;
    int pass_;
    bool spreads_;
    int x_, y_;
    bool off_;
    std::uint64_t placed_ = 0;
};

// LZW codes of variable width, least significant bit first. Leniencies kept
// from Qt's reader: a first code after a clear code is taken as an index
// whatever it is, a code beyond the table as the next one (old string plus
// its own first index), and a full table of 4096 stays as it is until a
// clear code comes. What that reader stops at fails here: a string through
// codes not yet made, or longer than 8192 (one that loops back on itself).
// The decoder's state is a plain value: a copy goes on from where it was.
class LzwDecoder {
public:
    explicit LzwDecoder(int minimumSize) : minimumSize_(minimumSize), clear_(1 << minimumSize)
    {
        for (int i = 0; i < std::min(clear_, kMaxCodes); ++i) {
            prefix_[static_cast<std::size_t>(i)] = 0;
            suffix_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
        }
        restart();
    }

    // False when the byte's codes are ones Qt's reader gives up on.
    template<typename Pen>
    bool feed(std::uint8_t byte, Pen &pen)
    {
        if (ended_)
            return true;
        bits_ |= std::uint32_t{byte} << bitCount_;
        bitCount_ += 8;
        while (bitCount_ >= codeSize_) {
            const int code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
            pen.code(code, codeSize_, bitCount_, needsFirst_);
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

    bool ended() const { return ended_; }
    int clearCode() const { return clear_; }
    // The codes the table holds so far (the next one made gets this number).
    int nextCode() const { return next_; }

private:
    void restart()
    {
        codeSize_ = minimumSize_ + 1;
        next_ = clear_ + 2;
        growAt_ = 2 * clear_;
        needsFirst_ = true;
    }

    template<typename Pen>
    bool expand(int code, Pen &pen)
    {
        std::array<std::uint16_t, kLongest> stack;
        const int given = code;
        int depth = 0;
        if (code >= next_) {
            stack[static_cast<std::size_t>(depth++)] = static_cast<std::uint16_t>(first_);
            code = old_;
        }
        for (; code >= clear_ + 2; code = prefix_[static_cast<std::size_t>(code)]) {
            if (code >= next_)
                return false;
            stack[static_cast<std::size_t>(depth++)] = suffix_[static_cast<std::size_t>(code)];
            if (depth >= kLongest)
                return false;
        }
        first_ = suffix_[static_cast<std::size_t>(code)];
        stack[static_cast<std::size_t>(depth++)] = static_cast<std::uint16_t>(first_);
        if (next_ < kMaxCodes) {
            prefix_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(old_);
            suffix_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(first_);
            if (++next_ >= growAt_ && growAt_ < kMaxCodes) {
                growAt_ *= 2;
                ++codeSize_;
            }
        }
        old_ = given;
        pen.putReversed(stack.data(), depth);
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
};

} // namespace pixtarel::gif
