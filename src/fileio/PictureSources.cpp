#include "fileio/PictureSources.h"

#include "fileio/FileNames.h"
#include "fileio/FileSource.h"
#include "fileio/NetpbmSource.h"
#include "fileio/TiffSource.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <deque>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixtarel {

std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat status {};
    if (::stat(encodedName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

namespace {

using namespace source;

// ---------------------------------------------------------------- bitmaps

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;


// One code of run-length data.
struct RunCode {
    enum Kind { Run, Literal, EndOfLine, EndOfPicture, Move, DataEnds } kind = DataEnds;
    std::uint64_t offset = 0; // of its first byte
    std::uint64_t next = 0;   // of the code after it
    int count = 0;            // pixels of a run or literal
    std::array<unsigned char, 4> head{}; // its first bytes as the file holds them
    int headBytes = 0;
};

// Where the walk through the codes stands: the next code's offset, and the
// column and file row its pixels go to.
struct RunPlace {
    std::uint64_t offset = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

class BmpSource final : public FileSource {
public:
    BmpSource(const QString &path, const FileStamp &stamp, const BmpLayout &layout)
        : FileSource(path, stamp), l_(layout), fileSize_(stamp.size)
    {
    }

private:
    bool runLength() const { return l_.compression == kRle8 || l_.compression == kRle4 || (l_.compression == 4 && l_.bits == 24); }
    int height() const { return static_cast<int>(l_.height < 0 ? -l_.height : l_.height); }

    std::string describe() const override
    {
        std::string how = runLength() ? intText(l_.bits) + "-bit run-length codes"
            : l_.bits <= 8            ? intText(l_.bits) + "-bit palette indices"
            : l_.bits == 24           ? "24-bit pixels (blue, green, red)"
            : l_.bits == 32 && !l_.ownMasks ? "32-bit pixels (blue, green, red, fourth byte)"
                                      : intText(l_.bits) + "-bit pixels split by bit masks";
        return "\"" + fileName(path()) + "\" is a Windows bitmap (" + intText(l_.headerBytes) + "-byte header) of "
            + intText(l_.width) + " × " + intText(height()) + " " + how + ", stored "
            + (l_.height < 0 ? "top-down" : "bottom-up") + "; its pixel data starts at byte " + intText(static_cast<std::int64_t>(l_.pixelOffset))
            + ".";
    }

    std::array<std::int64_t, 2> sizeAtOpen() const override { return {l_.width, height()}; }

    // The header's size, width, height and bits a pixel, read again.
    void checkHeader(std::istream &in) const
    {
        const auto number = [&](std::uint64_t at, int bytes) {
            const std::vector<unsigned char> b = bytesAt(in, at, static_cast<std::size_t>(bytes));
            std::uint32_t v = 0;
            for (int i = bytes; i-- > 0;)
                v = v << 8 | b[static_cast<std::size_t>(i)];
            return v;
        };
        const std::uint32_t headerBytes = number(14, 4);
        const bool core = headerBytes == 12; // 16-bit fields
        const std::int64_t width = core ? static_cast<std::int16_t>(number(18, 2)) : static_cast<std::int32_t>(number(18, 4));
        const std::int64_t height = core ? static_cast<std::int16_t>(number(20, 2)) : static_cast<std::int32_t>(number(22, 4));
        const unsigned bits = number(core ? 24 : 28, 2);
        if (headerBytes != l_.headerBytes || width != l_.width || height != l_.height || bits != l_.bits)
            throw Changed("its header now says " + intText(width) + " × " + intText(height < 0 ? -height : height) + ", "
                          + intText(bits) + " bits a pixel, " + intText(headerBytes) + "-byte header");
    }

    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        std::ifstream in(encodedName(path()).toStdString(), std::ios::binary);
        if (!in)
            throw Unreadable("it cannot be opened");
        checkHeader(in);
        const int fileRow = l_.height < 0 ? y : height() - 1 - y;
        ExplainPart where{"In the file", {}};
        where.steps.push_back({l_.height < 0 ? "Rows are stored top-down: picture row " + intText(y) + " is file row"
                                             : "Rows are stored bottom-up: picture row " + intText(y) + " is file row "
                                                   + intText(height() - 1) + " − " + intText(y),
                               intText(fileRow)});
        if (runLength())
            return explainRuns(in, e, std::move(where), x, fileRow);

        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(l_.width) * l_.bits + 7) / 8;
        const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
        const std::uint64_t offset = l_.pixelOffset + stride * static_cast<std::uint64_t>(fileRow)
            + static_cast<std::uint64_t>(x) * l_.bits / 8;
        where.steps.push_back({"Each file row holds (" + intText(l_.width) + " × " + intText(l_.bits) + " + 7) / 8 = "
                                   + intText(static_cast<std::int64_t>(rowBytes)) + " bytes, padded to a multiple of 4",
                               intText(static_cast<std::int64_t>(stride))});
        where.steps.push_back({"The pixel's first byte: " + intText(static_cast<std::int64_t>(l_.pixelOffset)) + " + "
                                   + intText(static_cast<std::int64_t>(stride)) + " × " + intText(fileRow) + " + " + intText(x)
                                   + " × " + intText(l_.bits) + " / 8" + (l_.bits < 8 ? " (truncated)" : ""),
                               intText(static_cast<std::int64_t>(offset))});
        const std::vector<unsigned char> bytes = bytesAt(in, offset, std::max(1u, l_.bits / 8));
        where.steps.push_back({"Its bytes there, in hex", hexBytes(bytes)});
        e.parts.push_back(std::move(where));

        if (l_.bits <= 8) {
            const unsigned perByte = 8 / l_.bits;
            const unsigned slot = static_cast<unsigned>(x) % perByte;
            const unsigned shift = 8 - l_.bits * (slot + 1);
            const unsigned index = (bytes[0] >> shift) & ((1u << l_.bits) - 1);
            ExplainPart field{"Palette index", {}};
            if (l_.bits < 8) {
                field.steps.push_back({"The byte in binary", binaryText(bytes[0])});
                field.steps.push_back({"Pixel " + intText(x) + " is number " + intText(slot) + " of the " + intText(perByte)
                                           + " in the byte, the first in the highest bits: bits "
                                           + intText(shift + l_.bits - 1) + (l_.bits > 1 ? " to " + intText(shift) : ""),
                                       bitsText(index, static_cast<int>(l_.bits)) + " = " + intText(index)});
            } else {
                field.steps.push_back({"The byte is the index", intText(index)});
            }
            e.parts.push_back(std::move(field));
            return paletteColour(in, e, index);
        }
        if (l_.bits == 24 || (l_.bits == 32 && !l_.ownMasks)) {
            ExplainPart colour{"Red, green and blue", {}};
            colour.steps.push_back({"Byte 1 is blue", intText(bytes[0])});
            colour.steps.push_back({"Byte 2 is green", intText(bytes[1])});
            colour.steps.push_back({"Byte 3 is red", intText(bytes[2])});
            if (l_.bits == 32)
                colour.steps.push_back({"Byte 4, the fourth byte, is kept as the file has it", intText(bytes[3])});
            e.parts.push_back(std::move(colour));
            return {bytes[2], bytes[1], bytes[0]};
        }
        return maskedColour(e, bytes);
    }

    // A 16- or 32-bit pixel split by its masks, each field widened to a byte.
    Rgb maskedColour(Explanation &e, const std::vector<unsigned char> &bytes) const
    {
        std::uint32_t pixel = 0;
        for (std::size_t i = bytes.size(); i-- > 0;)
            pixel = pixel << 8 | bytes[i];
        const int width = static_cast<int>(l_.bits);
        ExplainPart word{"The pixel", {}};
        word.steps.push_back({"Its " + intText(width) + "-bit word, low byte first",
                              "0x" + hexText(pixel, width / 4) + " = " + bitsText(pixel, width, true)});
        word.steps.push_back({l_.ownMasks ? "The file gives its own masks" : "The file gives no masks: the reader takes the usual ones",
                              l_.ownMasks ? "" : l_.bits == 16 ? "5 bits each" : "8 bits each"});
        e.parts.push_back(std::move(word));
        Rgb rgb{};
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t mask = l_.masks[static_cast<std::size_t>(c)];
            ExplainPart part{channelName(kExplainedChannels[static_cast<std::size_t>(c)]), {}};
            if (mask == 0) {
                part.steps.push_back({"Its mask is 0: the channel has no bits", "0"});
                e.parts.push_back(std::move(part));
                continue;
            }
            const int shift = std::countr_zero(mask);
            const std::uint32_t max = mask >> shift;
            const std::uint32_t v = (pixel & mask) >> shift;
            const int fieldBits = std::popcount(max);
            const std::uint8_t widened = widenField(v, max);
            part.steps.push_back({"Mask", "0x" + hexText(mask, width / 4) + " = " + bitsText(mask, width, true)});
            part.steps.push_back({"Pixel AND mask, shifted right by " + intText(shift),
                                  bitsText(v, fieldBits) + " = " + intText(v)});
            if (max == 255) {
                part.steps.push_back({"An 8-bit field is the value as it is", intText(widened)});
            } else {
                part.steps.push_back({"Widened: " + intText(v) + " × 255 / " + intText(max) + " ≈ "
                                          + aboutText(static_cast<double>(v) * 255.0 / max)
                                          + ", rounded to nearest as (" + intText(v) + " × 255 + " + intText(max / 2)
                                          + ") / " + intText(max) + ", truncated",
                                      intText(widened)});
            }
            rgb[static_cast<std::size_t>(c)] = widened;
            e.parts.push_back(std::move(part));
        }
        return rgb;
    }

    // The palette entry of index, read from the file.
    Rgb paletteColour(std::istream &in, Explanation &e, unsigned index) const
    {
        ExplainPart entry{"Palette entry " + intText(index), {}};
        if (index >= l_.paletteEntries) {
            entry.steps.push_back({"The file's palette holds " + intText(l_.paletteEntries)
                                       + " entries, so index " + intText(index) + " has none: black",
                                   "0, 0, 0"});
            e.parts.push_back(std::move(entry));
            return {0, 0, 0};
        }
        const std::uint64_t offset = l_.paletteStart + std::uint64_t{index} * l_.paletteEntryBytes;
        const std::vector<unsigned char> bytes = bytesAt(in, offset, l_.paletteEntryBytes);
        entry.steps.push_back({"The palette starts at byte " + intText(static_cast<std::int64_t>(l_.paletteStart)) + ", "
                                   + intText(l_.paletteEntryBytes) + " bytes an entry: " + intText(static_cast<std::int64_t>(l_.paletteStart))
                                   + " + " + intText(index) + " × " + intText(l_.paletteEntryBytes),
                               intText(static_cast<std::int64_t>(offset))});
        entry.steps.push_back({l_.paletteEntryBytes == 4 ? "Its bytes (blue, green, red, unused), in hex"
                                                         : "Its bytes (blue, green, red), in hex",
                               hexBytes(bytes)});
        entry.steps.push_back({"Red, green and blue", rgbText({bytes[2], bytes[1], bytes[0]})});
        e.parts.push_back(std::move(entry));
        return {bytes[2], bytes[1], bytes[0]};
    }

    // ---- run-length data

    RunCode readCode(std::istream &in, std::uint64_t offset) const
    {
        RunCode code;
        code.offset = offset;
        const std::uint64_t left = fileSize_ > offset ? fileSize_ - offset : 0;
        if (left < 2)
            return code;
        const std::vector<unsigned char> pair = bytesAt(in, offset, 2);
        code.head = {pair[0], pair[1]};
        code.headBytes = 2;
        code.next = offset + 2;
        const auto more = [&](int count) {
            if (left < 2u + static_cast<unsigned>(count))
                return false;
            const std::vector<unsigned char> extra = bytesAt(in, offset + 2, static_cast<std::size_t>(count));
            std::copy(extra.begin(), extra.end(), code.head.begin() + 2);
            code.headBytes = 2 + count;
            code.next += static_cast<std::uint64_t>(count);
            return true;
        };
        if (pair[0] > 0) {
            code.kind = RunCode::Run;
            code.count = pair[0];
            if (l_.bits == 24 && !more(2))
                code.kind = RunCode::DataEnds;
            return code;
        }
        switch (pair[1]) {
        case 0: code.kind = RunCode::EndOfLine; return code;
        case 1: code.kind = RunCode::EndOfPicture; return code;
        case 2: code.kind = more(2) ? RunCode::Move : RunCode::DataEnds; return code;
        default: {
            code.kind = RunCode::Literal;
            code.count = pair[1];
            const std::uint64_t bytes = l_.bits == 24 ? 3u * pair[1] : l_.bits == 8 ? pair[1] : (pair[1] + 1u) / 2;
            code.next += (bytes + 1) / 2 * 2;
            if (code.next > fileSize_)
                code.kind = RunCode::DataEnds;
            return code;
        }
        }
    }

    // Where the walk stands as each file row begins: made once, by walking
    // all the codes, so that explaining a pixel walks only its own row.
    const std::vector<RunPlace> &rowPlaces(std::istream &in) const
    {
        const std::lock_guard lock(mutex_);
        if (!rows_.empty())
            return rows_;
        std::vector<RunPlace> rows;
        rows.reserve(static_cast<std::size_t>(height()));
        RunPlace at{l_.pixelOffset, 0, 0};
        for (;;) {
            while (static_cast<std::int64_t>(rows.size()) <= at.y && static_cast<int>(rows.size()) < height())
                rows.push_back(at);
            if (static_cast<int>(rows.size()) == height())
                break;
            const RunCode code = readCode(in, at.offset);
            if (code.kind == RunCode::EndOfPicture || code.kind == RunCode::DataEnds)
                break;
            at = advanced(at, code);
        }
        // Rows the data never reaches: the walk stands before them, ended.
        while (static_cast<int>(rows.size()) < height())
            rows.push_back({at.offset, at.x, -1});
        rows_ = std::move(rows);
        return rows_;
    }

    static RunPlace advanced(RunPlace at, const RunCode &code)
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

    // The code that gave pixel x of file row `row`, walked from the row's start.
    Rgb explainRuns(std::istream &in, Explanation &e, ExplainPart where, int x, int row) const
    {
        const RunPlace start = rowPlaces(in)[static_cast<std::size_t>(row)];
        const auto skipped = [&](const std::string &why) {
            where.steps.push_back({why + ": the reader leaves the pixel as it began it",
                                   l_.bits == 24 ? "black" : "palette entry 0"});
            e.parts.push_back(std::move(where));
            return l_.bits == 24 ? Rgb{0, 0, 0} : paletteColour(in, e, 0);
        };
        if (start.y != row || start.x > x)
            return skipped(start.y < 0 ? "The codes end before this row"
                                       : "A move code ending at byte " + intText(static_cast<std::int64_t>(start.offset))
                                           + " passes over it");
        where.steps.push_back({"The walk through the codes reaches this row at byte", intText(static_cast<std::int64_t>(start.offset))
                                   + (start.x > 0 ? ", column " + intText(start.x) : "")});
        RunPlace at = start;
        for (;;) {
            const RunCode code = readCode(in, at.offset);
            const std::string place = "at byte " + intText(static_cast<std::int64_t>(code.offset));
            switch (code.kind) {
            case RunCode::EndOfPicture: return skipped("The picture's end code " + place + " comes first");
            case RunCode::DataEnds: return skipped("The data ends " + place);
            case RunCode::EndOfLine: return skipped("The row's end code " + place + " comes before column " + intText(x));
            case RunCode::Move: {
                const RunPlace after = advanced(at, code);
                if (after.y > row || after.x > x)
                    return skipped("A move code " + place + " (" + hexBytes(std::vector<unsigned char>(code.head.begin(), code.head.begin() + 4))
                                   + ") passes over it");
                at = after;
                continue;
            }
            case RunCode::Run:
            case RunCode::Literal:
                if (x >= at.x && x < at.x + code.count) {
                    e.parts.push_back(std::move(where));
                    return code.kind == RunCode::Run ? fromRun(in, e, code, static_cast<int>(x - at.x))
                                                     : fromLiteral(in, e, code, static_cast<int>(x - at.x));
                }
                at = advanced(at, code);
                continue;
            }
        }
    }

    Rgb fromRun(std::istream &in, Explanation &e, const RunCode &code, int i) const
    {
        ExplainPart part{"A run", {}};
        part.steps.push_back({"The code at byte " + intText(static_cast<std::int64_t>(code.offset)) + ", in hex",
                              hexBytes(std::vector<unsigned char>(code.head.begin(), code.head.begin() + code.headBytes))});
        part.steps.push_back({"Its first byte counts the pixels; the pixel is number", intText(i) + " of " + intText(code.count)});
        if (l_.bits == 24) {
            part.steps.push_back({"The colour follows as blue, green, red", hexBytes(std::vector<unsigned char>(code.head.begin() + 1, code.head.begin() + 4))});
            e.parts.push_back(std::move(part));
            return {code.head[3], code.head[2], code.head[1]};
        }
        unsigned index = code.head[1];
        if (l_.bits == 4) {
            index = i % 2 == 0 ? code.head[1] >> 4 : code.head[1] & 0x0F;
            part.steps.push_back({"Its second byte holds two indices that alternate, the first in the high bits; pixel "
                                      + intText(i) + (i % 2 == 0 ? " takes the first" : " takes the second"),
                                  bitsText(index, 4) + " = " + intText(index)});
        } else {
            part.steps.push_back({"Its second byte is the index of every pixel of the run", intText(index)});
        }
        e.parts.push_back(std::move(part));
        return paletteColour(in, e, index);
    }

    Rgb fromLiteral(std::istream &in, Explanation &e, const RunCode &code, int i) const
    {
        ExplainPart part{"Literal pixels", {}};
        part.steps.push_back({"The code at byte " + intText(static_cast<std::int64_t>(code.offset))
                                  + ": 00, then the count of pixels that follow one by one",
                              intText(code.count)});
        const std::uint64_t first = code.offset + 2;
        if (l_.bits == 24) {
            const std::uint64_t at = first + 3u * static_cast<unsigned>(i);
            const std::vector<unsigned char> b = bytesAt(in, at, 3);
            part.steps.push_back({"Pixel " + intText(i) + " of them: blue, green, red at byte " + intText(static_cast<std::int64_t>(at)),
                                  hexBytes(b)});
            e.parts.push_back(std::move(part));
            return {b[2], b[1], b[0]};
        }
        const std::uint64_t at = first + (l_.bits == 8 ? static_cast<unsigned>(i) : static_cast<unsigned>(i) / 2);
        const std::vector<unsigned char> b = bytesAt(in, at, 1);
        unsigned index = b[0];
        if (l_.bits == 4) {
            index = i % 2 == 0 ? b[0] >> 4 : b[0] & 0x0F;
            part.steps.push_back({"Pixel " + intText(i) + " of them is in byte " + intText(static_cast<std::int64_t>(at)) + " ("
                                      + binaryText(b[0]) + "), in its " + (i % 2 == 0 ? "high" : "low") + " four bits",
                                  bitsText(index, 4) + " = " + intText(index)});
        } else {
            part.steps.push_back({"Pixel " + intText(i) + " of them: the index at byte " + intText(static_cast<std::int64_t>(at)),
                                  intText(index)});
        }
        e.parts.push_back(std::move(part));
        return paletteColour(in, e, index);
    }

    BmpLayout l_;
    std::uint64_t fileSize_;
    mutable std::mutex mutex_;
    mutable std::vector<RunPlace> rows_;
};

// ---------------------------------------------------------------- PNG

// libpng leaves through longjmp: between setjmp and the end of these
// functions no object with a destructor is made.
void onPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Reads the header; depth is the file's bits a sample.
bool startPng(png_structp png, png_infop info, int &depth)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    depth = png_get_bit_depth(png, info);
    if (depth < 8)
        png_set_packing(png); // a sample a byte, its value unscaled
    png_read_update_info(png, info);
    return true;
}

bool readPngRow(png_structp png, unsigned char *row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

// A PNG decoded a row at a time, the rows in the file's order: interlaced
// pictures give each pass's rows in turn. The rows last decoded are kept (a
// few MB of them), so pixels along a row or a little above cost no decoding,
// and rows further down go on from the last; only a row above those kept
// starts the decoding anew.
class PngRows {
public:
    explicit PngRows(const QString &path)
    {
        file_ = std::fopen(encodedName(path).constData(), "rb");
        if (!file_)
            throw Unreadable("it cannot be opened");
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!info_) {
            close();
            throw std::bad_alloc();
        }
        png_init_io(png_, file_);
        if (!startPng(png_, info_, depth)) {
            close();
            throw Unreadable("libpng cannot read its header");
        }
        width = png_get_image_width(png_, info_);
        height = png_get_image_height(png_, info_);
        colourType = png_get_color_type(png_, info_);
        interlaced = png_get_interlace_type(png_, info_) == PNG_INTERLACE_ADAM7;
        channels = png_get_channels(png_, info_);
        rowBytes_ = png_get_rowbytes(png_, info_);
        keep_ = std::max<std::size_t>(1, kKeptBytes / std::max<std::size_t>(rowBytes_, 1));
    }
    ~PngRows() { close(); }
    PngRows(const PngRows &) = delete;
    PngRows &operator=(const PngRows &) = delete;

    // The row numbered `sequence` in the file's order; null when it lies
    // above the rows kept (the caller starts anew).
    const unsigned char *reach(std::uint64_t sequence)
    {
        if (sequence + rows_.size() < read_)
            return nullptr;
        while (read_ <= sequence) {
            std::vector<unsigned char> row(rowBytes_);
            if (rows_.size() == keep_) {
                row.swap(rows_.front());
                rows_.pop_front();
            }
            if (!readPngRow(png_, row.data()))
                throw Unreadable("libpng finds its picture data damaged");
            rows_.push_back(std::move(row));
            ++read_;
        }
        return rows_[rows_.size() - static_cast<std::size_t>(read_ - sequence)].data();
    }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

    png_uint_32 width = 0, height = 0;
    int depth = 8, colourType = 0, channels = 1;
    bool interlaced = false;

private:
    void close()
    {
        png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
    }
    std::FILE *file_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    static constexpr std::size_t kKeptBytes = 8 << 20;
    std::size_t rowBytes_ = 0;
    std::size_t keep_ = 1;
    std::deque<std::vector<unsigned char>> rows_; // the last decoded, ending with row read_ - 1
    std::uint64_t read_ = 0;                      // rows decoded so far
};

// Where the PLTE chunk's entries start in the file; 0 when it has none.
std::uint64_t paletteOffset(const QString &path)
{
    QFile file;
    if (!openToRead(file, path) || !file.seek(8))
        return 0;
    for (std::uint64_t at = 8;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return 0;
        const auto *b = reinterpret_cast<const unsigned char *>(head.constData());
        const std::uint64_t length = std::uint64_t{b[0]} << 24 | std::uint64_t{b[1]} << 16 | std::uint64_t{b[2]} << 8 | b[3];
        if (head.mid(4) == "PLTE")
            return at + 8;
        if (head.mid(4) == "IDAT" || head.mid(4) == "IEND")
            return 0;
        at += 12 + length;
        if (!file.seek(static_cast<qint64>(at)))
            return 0;
    }
}

const char *colourTypeName(int type)
{
    switch (type) {
    case PNG_COLOR_TYPE_GRAY: return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey with alpha";
    case PNG_COLOR_TYPE_PALETTE: return "palette";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    default: return "RGB with alpha";
    }
}

// What a PNG's header says, to tell a file changed since.
struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, channels = 0;
    bool interlaced = false;
    bool operator==(const PngHeader &) const = default;
};

PngHeader headerOf(const PngRows &r)
{
    return {r.width, r.height, r.depth, r.colourType, r.channels, r.interlaced};
}

class PngSource final : public FileSource {
public:
    PngSource(const QString &path, const FileStamp &stamp, const PngHeader &header)
        : FileSource(path, stamp), header_(header)
    {
    }

private:
    std::string describe() const override
    {
        return "\"" + fileName(path()) + "\" is a PNG picture. Its pixels are compressed: libpng decompresses the "
               "rows and undoes their filters, from the first row down to the pixel's.";
    }

    std::array<std::int64_t, 2> sizeAtOpen() const override { return {header_.width, header_.height}; }

    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        const std::lock_guard lock(mutex_);
        if (!rows_)
            rows_ = std::make_unique<PngRows>(path());
        // The row decoded again is indexed with the pixel's column: only a
        // file of the same header has it.
        if (const PngHeader now = headerOf(*rows_); now != header_) {
            rows_.reset();
            throw Changed("it is now a " + intText(now.width) + " × " + intText(now.height) + ", " + intText(now.depth) + "-bit "
                          + colourTypeName(now.colourType) + " PNG" + (now.interlaced ? ", interlaced" : ""));
        }
        int column = x;
        std::uint64_t sequence = static_cast<std::uint64_t>(y);
        int pass = -1;
        if (rows_->interlaced)
            sequence = interlacedRow(x, y, pass, column);
        const unsigned char *row = rows_->reach(sequence);
        if (!row) {
            rows_.reset(); // a row above those kept: decoded again from the start
            rows_ = std::make_unique<PngRows>(path());
            if (headerOf(*rows_) != header_) {
                rows_.reset();
                throw Changed("its header is no longer the one read at Open");
            }
            row = rows_->reach(sequence);
        }
        const PngRows &r = *rows_;
        ExplainPart where{"In the file", {}};
        where.steps.push_back({"The picture", intText(r.width) + " × " + intText(r.height) + ", " + intText(r.depth)
                                   + "-bit " + colourTypeName(r.colourType)
                                   + (r.interlaced ? ", interlaced in 7 passes" : ", not interlaced")});
        if (pass >= 0)
            where.steps.push_back({"Pixel " + placeText(x, y) + " is sent in pass " + intText(pass + 1) + ", as its pixel",
                                   placeText(column, static_cast<int>((y - PNG_PASS_START_ROW(pass)) >> PNG_PASS_ROW_SHIFT(pass)))});
        const int sampleBytes = r.depth == 16 ? 2 : 1;
        const unsigned char *pixel = row + static_cast<std::size_t>(column) * static_cast<std::size_t>(r.channels * sampleBytes);
        std::array<unsigned, 4> sample{};
        std::string samples;
        for (int c = 0; c < r.channels; ++c) {
            const unsigned char *s = pixel + c * sampleBytes;
            sample[static_cast<std::size_t>(c)] = sampleBytes == 2 ? unsigned{s[0]} << 8 | s[1] : s[0];
            samples += (c ? " " : "") + hexText(sample[static_cast<std::size_t>(c)], r.depth == 16 ? 4 : r.depth == 8 ? 2 : 1);
        }
        where.steps.push_back({std::string("Its samples (") + sampleNames(r.colourType) + "), in hex", samples});
        e.parts.push_back(std::move(where));

        if (r.colourType == PNG_COLOR_TYPE_PALETTE)
            return paletteColour(e, sample[0]);
        const bool grey = r.colourType == PNG_COLOR_TYPE_GRAY || r.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
        Rgb rgb{};
        for (int c = 0; c < 3; ++c) {
            ExplainPart part{grey ? "Red, green and blue, from the grey" : channelName(kExplainedChannels[static_cast<std::size_t>(c)]), {}};
            rgb[static_cast<std::size_t>(c)] = widened(part, sample[grey ? 0 : static_cast<std::size_t>(c)], r.depth);
            e.parts.push_back(std::move(part));
            if (grey) {
                rgb = {rgb[0], rgb[0], rgb[0]};
                break;
            }
        }
        if (r.colourType & PNG_COLOR_MASK_ALPHA)
            e.parts.back().steps.push_back({"Alpha goes to the fourth byte, apart from the colour", ""});
        return rgb;
    }

    static const char *sampleNames(int type)
    {
        switch (type) {
        case PNG_COLOR_TYPE_GRAY: return "grey";
        case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey, alpha";
        case PNG_COLOR_TYPE_PALETTE: return "palette index";
        case PNG_COLOR_TYPE_RGB: return "red, green, blue";
        default: return "red, green, blue, alpha";
        }
    }

    // A sample of `depth` bits as a byte, as the readers make it.
    static int widened(ExplainPart &part, unsigned v, int depth)
    {
        if (depth == 8) {
            part.steps.push_back({"An 8-bit sample is the value as it is", intText(v)});
            return static_cast<int>(v);
        }
        if (depth == 16) {
            part.steps.push_back({"The 16-bit sample", intText(v)});
            return narrowedSample(part, v);
        }
        const unsigned max = (1u << depth) - 1;
        const int byte = static_cast<int>(v * 255 / max);
        part.steps.push_back({"The " + intText(depth) + "-bit sample", bitsText(v, depth) + " = " + intText(v)});
        part.steps.push_back({"Widened: " + intText(v) + " × 255 / " + intText(max) + ", exact (255 is a multiple of "
                                  + intText(max) + ")",
                              intText(byte)});
        return byte;
    }

    Rgb paletteColour(Explanation &e, unsigned index) const
    {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(rows_->png(), rows_->info(), &palette, &count);
        ExplainPart entry{"Palette entry " + intText(index), {}};
        entry.steps.push_back({"The index, in binary", bitsText(index, rows_->depth) + " = " + intText(index)});
        if (static_cast<int>(index) >= count) {
            entry.steps.push_back({"The palette holds " + intText(count) + " entries, so index " + intText(index)
                                       + " has none: black",
                                   "0, 0, 0"});
            e.parts.push_back(std::move(entry));
            return {0, 0, 0};
        }
        const png_color c = palette[index];
        const std::uint64_t first = paletteOffset(path());
        if (first)
            entry.steps.push_back({"The PLTE chunk's entries start at byte " + intText(static_cast<std::int64_t>(first))
                                       + ", 3 bytes each: entry " + intText(index) + " at",
                                   intText(static_cast<std::int64_t>(first + 3u * index))});
        entry.steps.push_back({"Its bytes (red, green, blue), in hex", hexBytes({c.red, c.green, c.blue})});
        entry.steps.push_back({"Red, green and blue", rgbText({c.red, c.green, c.blue})});
        e.parts.push_back(std::move(entry));
        return {c.red, c.green, c.blue};
    }

    // The row number, in the file's order, of the pass row holding (x, y);
    // sets pass and the pixel's column in that pass.
    std::uint64_t interlacedRow(int x, int y, int &pass, int &column) const
    {
        const png_uint_32 w = rows_->width, h = rows_->height;
        std::uint64_t before = 0;
        for (int p = 0; p < 7; ++p) {
            if (PNG_ROW_IN_INTERLACE_PASS(y, p) && PNG_COL_IN_INTERLACE_PASS(x, p)) {
                pass = p;
                column = static_cast<int>((static_cast<png_uint_32>(x) - PNG_PASS_START_COL(p)) >> PNG_PASS_COL_SHIFT(p));
                return before + ((static_cast<png_uint_32>(y) - PNG_PASS_START_ROW(p)) >> PNG_PASS_ROW_SHIFT(p));
            }
            // libpng hands out no row of a pass that has no pixels.
            if (PNG_PASS_COLS(w, p) > 0 && PNG_PASS_ROWS(h, p) > 0)
                before += PNG_PASS_ROWS(h, p);
        }
        throw Unreadable("no pass of its interlacing holds the pixel");
    }

    PngHeader header_; // as read at Open
    mutable std::mutex mutex_;
    mutable std::unique_ptr<PngRows> rows_;
};

bool isPng(const QString &path)
{
    QFile file;
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    return openToRead(file, path) && file.read(8) == QByteArray(signature, 8);
}

std::string formatName(const QString &path)
{
    QFile file;
    const QByteArray format = openToRead(file, path) ? QImageReader::imageFormat(&file) : QByteArray();
    return format.isEmpty() ? std::string("a picture") : "a " + format.toUpper().toStdString() + " picture";
}

} // namespace

std::shared_ptr<const PictureSource> pictureSource(const QString &named, const FileStamp &stamp, const BmpLayout &layout)
{
    const QString path = QFileInfo(named).absoluteFilePath(); // read again whatever the working folder is then
    if (layout.headerBytes != 0) {
        if (layout.compression == 4 && layout.bits != 24)
            return decodedSource(path, "a Windows bitmap holding a JPEG picture");
        if (layout.compression == 5)
            return decodedSource(path, "a Windows bitmap holding a PNG picture");
        return std::make_shared<BmpSource>(path, stamp, layout);
    }
    if (isPng(path)) {
        try {
            return std::make_shared<PngSource>(path, stamp, headerOf(PngRows(path)));
        } catch (const Unreadable &) {
            return decodedSource(path, "a PNG picture");
        }
    }
    if (auto netpbm = netpbmSource(path, stamp))
        return netpbm;
    if (auto tiff = tiffSource(path, stamp))
        return tiff;
    return decodedSource(path, formatName(path));
}

} // namespace pixtarel
