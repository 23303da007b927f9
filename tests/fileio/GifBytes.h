// GIF files built block by block, with a small LZW encoder whose clear codes,
// end code and full-table behaviour can be chosen: for the tests that read
// them and the benchmark that opens a large one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gifbytes {

using Bytes = std::vector<std::uint8_t>;

struct Coding {
    int minimumSize = 8;  // LZW minimum code size; indexes must be below 2^minimumSize
    int clearEvery = 0;   // a clear code after this many codes, 0 for none
    bool clearWhenFull = true; // else the table stays full (deferred clear)
    bool clearFirst = true;
    bool endCode = true;
};

// Codes of growing width packed least significant bit first. The width
// follows the decoder: it grows when the decoder's next code reaches
// 2^width, the decoder adding its entries one code after the encoder.
class CodeWriter {
public:
    explicit CodeWriter(int minimumSize) : minimumSize_(minimumSize) { restart(); }

    void restart()
    {
        width_ = minimumSize_ + 1;
        next_ = (1 << minimumSize_) + 2;
        growAt_ = 2 << minimumSize_;
        first_ = true;
    }
    // A code for a string, after which the decoder adds an entry.
    void string(int code)
    {
        put(code);
        if (!first_ && next_ < 4096 && ++next_ >= growAt_ && growAt_ < 4096) {
            growAt_ *= 2;
            ++width_;
        }
        first_ = false;
    }
    void clear()
    {
        put(1 << minimumSize_);
        restart();
    }
    void end() { put((1 << minimumSize_) + 1); }
    Bytes finish()
    {
        if (count_ > 0)
            out_.push_back(static_cast<std::uint8_t>(bits_));
        return out_;
    }

private:
    void put(int code)
    {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += width_;
        for (; count_ >= 8; count_ -= 8, bits_ >>= 8)
            out_.push_back(static_cast<std::uint8_t>(bits_));
    }

    int minimumSize_;
    int width_ = 0, next_ = 0, growAt_ = 0;
    bool first_ = true;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    Bytes out_;
};

// The LZW data of the indexes (no sub-blocks yet).
inline Bytes lzw(const std::vector<std::uint8_t> &indexes, const Coding &c)
{
    CodeWriter writer(c.minimumSize);
    const int clear = 1 << c.minimumSize;
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    int sinceClear = 0;
    auto restart = [&] {
        writer.clear();
        table.clear();
        next = clear + 2;
        sinceClear = 0;
    };
    if (c.clearFirst)
        writer.clear();
    int string = -1;
    for (const std::uint8_t index : indexes) {
        if (string < 0) {
            string = index;
            continue;
        }
        const auto found = table.find({string, index});
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        writer.string(string);
        ++sinceClear;
        if (next < 4096)
            table[{string, index}] = next++;
        string = index;
        if ((c.clearEvery > 0 && sinceClear >= c.clearEvery) || (c.clearWhenFull && next == 4096))
            restart();
    }
    if (string >= 0)
        writer.string(string);
    if (c.endCode)
        writer.end();
    return writer.finish();
}

inline void put16(Bytes &b, int v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Data cut into sub-blocks of up to 255 bytes, then the empty one.
inline Bytes subBlocks(const Bytes &data, int longest = 255)
{
    Bytes b;
    for (std::size_t at = 0; at < data.size(); at += static_cast<std::size_t>(longest)) {
        const std::size_t n = std::min(data.size() - at, static_cast<std::size_t>(longest));
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    b.push_back(0);
    return b;
}

// A colour table of 2^bits entries, its colours told apart by `seed`.
inline Bytes colourTable(int bits, int seed)
{
    Bytes b;
    for (int i = 0; i < (1 << bits); ++i) {
        b.push_back(static_cast<std::uint8_t>(i * 37 + seed * 101));
        b.push_back(static_cast<std::uint8_t>(255 - i * 11 + seed * 7));
        b.push_back(static_cast<std::uint8_t>(i * 73 + seed));
    }
    return b;
}

inline Bytes graphicControl(int transparent)
{
    return {0x21, 0xF9, 4, static_cast<std::uint8_t>(transparent >= 0 ? 1 : 0), 10, 0,
            static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0), 0};
}

inline Bytes looping()
{
    Bytes b = {0x21, 0xFF, 11};
    for (const char ch : std::string("NETSCAPE2.0"))
        b.push_back(static_cast<std::uint8_t>(ch));
    Bytes tail = {3, 1, 0, 0, 0};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

struct Gif {
    int screenWidth = 0, screenHeight = 0;
    int globalBits = 0; // 0: no global colour table
    int background = 0;
    Bytes beforeImage;  // extensions, as bytes
    int left = 0, top = 0, width = 0, height = 0;
    int localBits = 0;
    bool interlaced = false;
    std::vector<std::uint8_t> indexes; // in the file's order
    Coding coding;
    int blockLength = 255; // of the data's sub-blocks
    Bytes afterImage = {0x3B}; // more frames, the trailer
};

inline Bytes build(const Gif &g)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, g.screenWidth);
    put16(b, g.screenHeight);
    b.push_back(static_cast<std::uint8_t>(g.globalBits > 0 ? 0x80 | 0x70 | (g.globalBits - 1) : 0));
    b.push_back(static_cast<std::uint8_t>(g.background));
    b.push_back(0);
    if (g.globalBits > 0) {
        const Bytes table = colourTable(g.globalBits, 1);
        b.insert(b.end(), table.begin(), table.end());
    }
    b.insert(b.end(), g.beforeImage.begin(), g.beforeImage.end());
    b.push_back(0x2C);
    put16(b, g.left);
    put16(b, g.top);
    put16(b, g.width);
    put16(b, g.height);
    b.push_back(static_cast<std::uint8_t>((g.localBits > 0 ? 0x80 | (g.localBits - 1) : 0) | (g.interlaced ? 0x40 : 0)));
    if (g.localBits > 0) {
        const Bytes table = colourTable(g.localBits, 2);
        b.insert(b.end(), table.begin(), table.end());
    }
    b.push_back(static_cast<std::uint8_t>(g.coding.minimumSize));
    const Bytes data = subBlocks(lzw(g.indexes, g.coding), g.blockLength);
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), g.afterImage.begin(), g.afterImage.end());
    return b;
}

} // namespace gifbytes
