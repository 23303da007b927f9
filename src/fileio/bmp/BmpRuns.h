// The run-length codes of a compressed bitmap (4-, 8- and 24-bit), read in
// turn from the file: the one walk both the reader, which paints the codes,
// and the bitmap's pixel source, which tells which code gave a pixel, go by.
//
// A code is two bytes: a count of 1 to 255 and a colour (a run of one
// colour, or of two alternating 4-bit indices), or 0 and a command: 0 ends
// a line, 1 ends the picture, 2 moves right and up by the next two bytes,
// 3 to 255 count the literal pixels that follow, padded to a 16-bit
// boundary. A 24-bit run's colour takes three bytes.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <vector>

namespace pixtarel {

// Compression field values of the run-length bitmaps (4 is JPEG data in a
// Windows header, 24-bit runs in an OS/2 one).
inline constexpr std::uint32_t kBmpRle8 = 1;
inline constexpr std::uint32_t kBmpRle4 = 2;
inline constexpr std::uint32_t kBmpRle24 = 4;

// Whether a bitmap's pixels are run-length codes.
inline bool isRunLength(std::uint32_t compression, unsigned bits)
{
    return compression == kBmpRle8 || compression == kBmpRle4 || (compression == kBmpRle24 && bits == 24);
}

struct RunCode {
    enum Kind { Run, Literal, EndOfLine, EndOfPicture, Move, DataEnds } kind = DataEnds;
    std::uint64_t offset = 0; // of its first byte
    std::uint64_t next = 0;   // of the code after it
    int count = 0;            // pixels of a run or literal
    // Its first bytes as the file holds them: the pair, then a 24-bit run's
    // last two colour bytes or a move's steps right and up. A code cut off
    // by the data's end holds what there was.
    std::array<unsigned char, 4> head{};
    int headBytes = 0;
};

// Where the walk stands: the next code's offset, and the column and file
// row its pixels go to.
struct RunPlace {
    std::uint64_t offset = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Where the walk stands after code.
inline RunPlace advanced(RunPlace at, const RunCode &code)
{
    at.offset = code.next;
    switch (code.kind) {
    case RunCode::Run:
    case RunCode::Literal: at.x += code.count; break;
    case RunCode::EndOfLine: at.x = 0; ++at.y; break;
    case RunCode::Move: at.x += code.head[2]; at.y += code.head[3]; break;
    default: break;
    }
    return at;
}

// Reads codes in turn from `from`, a buffer at a time, never past `end`.
class RunCodes {
public:
    RunCodes(std::istream &in, std::uint64_t from, std::uint64_t end, unsigned bits);

    // The next code; DataEnds (with the bytes there were) when the data
    // ends before the code does.
    RunCode next();
    // The last literal's pixel bytes, as many as its count takes.
    const unsigned char *literal() const { return literal_.data(); }
    // The file could not be read where its size says it has bytes.
    bool readFailed() const { return readFailed_; }

private:
    bool get(unsigned char *to, std::size_t count);
    bool getAcross(unsigned char *to, std::size_t count); // from this buffer into the next
    bool refill();

    std::istream &in_;
    std::uint64_t at_;  // the offset of the next byte given
    std::uint64_t end_;
    unsigned bits_;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
    bool readFailed_ = false;
    std::array<unsigned char, 3 * 255 + 1> literal_{};
};

// Most codes lie within the buffer: their few bytes are copied one by one.
inline bool RunCodes::get(unsigned char *to, std::size_t count)
{
    if (buffer_.size() - used_ >= count) {
        const unsigned char *from = buffer_.data() + used_;
        for (std::size_t i = 0; i < count; ++i)
            to[i] = from[i];
        used_ += count;
        at_ += count;
        return true;
    }
    return getAcross(to, count);
}

inline RunCode RunCodes::next()
{
    RunCode code;
    code.offset = at_;
    if (!get(code.head.data(), 2)) {
        code.next = at_;
        return code;
    }
    code.headBytes = 2;
    const auto more = [&](int count) {
        if (!get(code.head.data() + 2, static_cast<std::size_t>(count)))
            return false;
        code.headBytes += count;
        return true;
    };
    const unsigned char first = code.head[0], second = code.head[1];
    if (first > 0) {
        code.count = first;
        code.kind = bits_ != 24 || more(2) ? RunCode::Run : RunCode::DataEnds;
    } else if (second == 0) {
        code.kind = RunCode::EndOfLine;
    } else if (second == 1) {
        code.kind = RunCode::EndOfPicture;
    } else if (second == 2) {
        code.kind = more(2) ? RunCode::Move : RunCode::DataEnds;
    } else {
        code.count = second;
        const std::size_t bytes = bits_ == 24 ? 3u * second : bits_ == 8 ? second : (second + 1u) / 2;
        code.kind = get(literal_.data(), (bytes + 1) / 2 * 2) ? RunCode::Literal : RunCode::DataEnds;
    }
    code.next = at_;
    return code;
}

} // namespace pixtarel
