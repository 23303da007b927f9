/*
 * Explains how a pixel of a P1 to P6 file gets its colour, by reading its samples from the file
 * again and replaying the scaling one written step at a time. netpbmSource parses the header and
 * picks the class: text types go to TextNetpbmSource, binary ones to NetpbmSource. On each
 * explainPixel both reopen the file and check its header before a position is worked out from it.
 * The binary class computes a byte offset, while the text class walks the numbers and keeps a
 * table of row starts under a mutex. Samples then go through greyByte or colourByte, but for
 * bitmaps, where a bit picks black or white.
 */
#include "fileio/netpbm/NetpbmSource.h"

#include "fileio/FileNames.h"
#include "fileio/shared/FileSource.h"

#include <QFile>

#include <cctype>
#include <fstream>
#include <mutex>
#include <optional>

namespace pixtarel {
namespace {

using namespace source;

// The header as Qt's reader takes it: the magic "P1" to "P6" and one white
// space, then width, height and (but for bitmaps) maxval as decimal numbers.
// Each number ends at the first byte that is no digit, and that byte is used
// up; a '#' there, or before a number, skips to the end of its line. The
// samples start right after.
struct NetpbmHeader {
    char type = 0; // '1' to '6'
    int width = 0, height = 0, maxval = 1;
    std::uint64_t bytes = 0; // the header's length: where the samples start
    // Compares the header's length too, so a header whose comment grew counts as another one even
    // when size and maxval agree.
    bool operator==(const NetpbmHeader &) const = default;
};

// Reads numbers from a stream while counting the bytes taken, so that the same parser serves the
// header and the samples of the text forms and can tell where each number lies.
class HeaderText {
public:
    // The stream must already stand at byte `at`: the count only follows the bytes taken from here
    // on and never asks the stream for its position.
    explicit HeaderText(std::istream &in, std::uint64_t at = 0) : in_(in), read_(at) {}

    // Gives nothing when the input ends, or a byte that is neither digit, white space nor '#'
    // turns up, before the first digit. That byte is used up as well. A number cut off by the end
    // of the file still counts.
    std::optional<int> number()
    {
        // -1 stands for "no digit seen yet", which sets the number 0 apart from no number.
        std::int64_t value = -1;
        for (int c; (c = next()) != EOF;) {
            const bool digit = std::isdigit(c) != 0;
            if (value >= 0) {
                if (!digit) {
                    // A comment may touch the digits: "12#note", a line end and "34" give 12 and
                    // then 34.
                    if (c == '#')
                        skipLine();
                    break;
                }
                // Held at 2^30, so that a run of digits of any length fits the int returned:
                // 99999999999 gives 1073741824. The product is taken in 64 bits and cannot
                // overflow before the limit applies.
                value = std::min<std::int64_t>(10 * value + (c - '0'), 1 << 30);
            } else if (digit) {
                value = c - '0';
                // next() has already counted this digit, so its own offset is one less than the
                // count.
                start_ = read_ - 1;
            } else if (c == '#') {
                skipLine();
            } else if (!std::isspace(c)) {
                break;
            }
        }
        if (value < 0)
            return std::nullopt;
        return static_cast<int>(value);
    }
    // Every byte is taken through here, which keeps read() equal to the offset of the byte to
    // come. The end of the file is not counted.
    int next()
    {
        const int c = in_.get();
        if (c != EOF)
            ++read_;
        return c;
    }
    std::uint64_t read() const { return read_; }
    // Where the last number's first digit lies.
    std::uint64_t start() const { return start_; }

private:
    // Uses up the line end too, so reading goes on with the first byte of the next line.
    void skipLine()
    {
        for (int c; (c = next()) != EOF && c != '\n';) {
        }
    }
    std::istream &in_;
    std::uint64_t read_ = 0;
    std::uint64_t start_ = 0;
};

// A file that cannot be opened gives EOF at the first read and so ends as "no header", like a file
// of another kind.
std::optional<NetpbmHeader> netpbmHeader(const QString &path)
{
    std::ifstream in(encodedName(path).toStdString(), std::ios::binary);
    HeaderText text(in);
    NetpbmHeader h;
    if (text.next() != 'P')
        return std::nullopt;
    h.type = static_cast<char>(text.next());
    if (h.type < '1' || h.type > '6' || !std::isspace(text.next()))
        return std::nullopt;
    const std::optional<int> width = text.number();
    const std::optional<int> height = text.number();
    // Bitmaps carry no maxval; asking for one would swallow their first sample. The 1 put in its
    // place passes the range check below.
    const std::optional<int> maxval = h.type == '1' || h.type == '4' ? std::optional<int>(1) : text.number();
    // A maxval of at least 1 also keeps the divisions in greyByte and colourByte from dividing by
    // zero, and one of at most 65535 fits samples of 2 bytes.
    if (!width || !height || !maxval || *width <= 0 || *height <= 0 || *maxval <= 0 || *maxval > 0xFFFF)
        return std::nullopt;
    h.width = *width;
    h.height = *height;
    h.maxval = *maxval;
    // The byte that ended the last number is already counted. "P5", "4 2" and "255", each with a
    // line end, take 3 + 4 + 4 bytes, so the samples start at byte 11.
    h.bytes = text.read();
    return h;
}

// The header read again must be the one read at Open.
void checkHeader(const QString &path, const NetpbmHeader &opened)
{
    // Opens the path with a stream of its own, so the position in the caller's stream stays where
    // it was.
    const std::optional<NetpbmHeader> now = netpbmHeader(path);
    if (!now)
        throw Changed("it no longer starts with a Netpbm header");
    if (*now != opened)
        throw Changed("its header now says P" + std::string(1, now->type) + ", " + intText(now->width) + " × "
                      + intText(now->height) + ", maxval " + intText(now->maxval));
}

const char *kindName(char type)
{
    switch (type) {
    case '1': case '4': return "PBM";
    case '2': case '5': return "PGM";
    default: return "PPM";
    }
}

// A sample of maxval 255: the byte as it is, or its low 8 bits where it
// passes the maxval.
int sameByte(ExplainPart &part, unsigned v)
{
    // Only the text forms can bring a value above 255 here, as a binary sample with this maxval is
    // one byte. A written 300 becomes 300 & 0xFF = 44.
    part.steps.push_back({"With maxval 255 the sample is the byte as it is", intText(v)});
    if (v > 255)
        part.steps.push_back({"Above the maxval: the reader keeps only the low 8 bits of " + intText(v), intText(v & 0xFF)});
    return static_cast<int>(v & 0xFF);
}

// A grey sample: with maxval 255 the byte as it is, else scaled straight to
// a byte and truncated; kept in a byte either way.
int greyByte(ExplainPart &part, unsigned v, unsigned max)
{
    if (max == 255)
        return sameByte(part, v);
    // In 64 bits, since a text sample may be as large as 2^30. With maxval 100 a sample of 50
    // gives 12750 / 100 = 127, the half cut off; a sample of 200 gives 510, of which the low 8
    // bits are 254.
    const std::uint64_t scaled = std::uint64_t{v} * 255 / max;
    part.steps.push_back({"Scaled: " + intText(v) + " × 255 / " + intText(max) + " ≈ " + aboutText(v * 255.0 / max)
                              + ", truncated",
                          intText(static_cast<std::int64_t>(scaled))});
    if (scaled > 255)
        part.steps.push_back({"Above the maxval: the reader keeps only the low 8 bits of " + intText(static_cast<std::int64_t>(scaled)),
                              intText(static_cast<std::int64_t>(scaled & 0xFF))});
    return static_cast<int>(scaled & 0xFF);
}

// A colour sample: with maxval 255 the byte as it is; else widened to 16
// bits, truncated, and narrowed to a byte, rounded to nearest.
int colourByte(ExplainPart &part, unsigned v, unsigned max)
{
    if (max == 255)
        return sameByte(part, v);
    // Only a number in a text file can be this large; 70000 becomes 4464. With v held to 16 bits
    // the product below is at most 65535 × 65535, which still fits 32 bits.
    if (v > 0xFFFF) {
        part.steps.push_back({"Above 16 bits: the reader keeps only the low 16 bits of " + intText(v), intText(v & 0xFFFF)});
        v &= 0xFFFF;
    }
    unsigned wide = v;
    // With maxval 65535 the sample already fills 16 bits and needs only the narrowing.
    if (max != 65535) {
        // In 32 bits, as the reader multiplies.
        const std::uint32_t product = v * 65535u;
        // With maxval 15 a sample of 10 gives 655350 / 15 = 43690. A sample of 20, above the
        // maxval, gives 87380 and is cut to 21844 below.
        wide = product / max;
        part.steps.push_back({"Widened to 16 bits: " + intText(v) + " × 65535 / " + intText(max) + " ≈ "
                                  + aboutText(static_cast<double>(product) / max) + ", truncated",
                              intText(wide)});
        if (wide > 0xFFFF) {
            part.steps.push_back({"Above the maxval: the reader keeps only the low 16 bits of " + intText(wide),
                                  intText(wide & 0xFFFF)});
            wide &= 0xFFFF;
        }
    }
    return narrowedSample(part, wide);
}

// The binary forms P4 to P6. Samples have a fixed size there, so a pixel's place follows from the
// header alone and nothing is kept between calls.
class NetpbmSource final : public FileSource {
public:
    NetpbmSource(const QString &path, const FileStamp &stamp, const NetpbmHeader &header)
        : FileSource(path, stamp), h_(header)
    {
    }

private:
    bool bitmap() const { return h_.type == '4'; }
    int samples() const { return h_.type == '6' ? 3 : 1; }
    // One maxval sets the size for the whole file: up to 255 a sample takes one byte, from 256 on
    // two.
    int sampleBytes() const { return h_.maxval < 256 ? 1 : 2; }

    std::string describe() const override
    {
        std::string what = "\"" + fileName(path()) + "\" is a binary " + kindName(h_.type) + " (P" + h_.type + ") of "
            + intText(h_.width) + " × " + intText(h_.height);
        if (bitmap())
            what += ", a bit a pixel, 1 black and 0 white, each row padded to whole bytes";
        else
            what += ", maxval " + intText(h_.maxval) + ": " + (samples() == 3 ? "red, green and blue samples of " : "a grey sample of ")
                + (sampleBytes() == 2 ? "2 bytes, the high byte first" : "1 byte");
        return what + "; its header takes " + intText(static_cast<std::int64_t>(h_.bytes)) + " bytes.";
    }

    std::array<std::int64_t, 2> sizeAtOpen() const override { return {h_.width, h_.height}; }

    // Adds one part for the place in the file and then one for each sample, and returns the colour
    // those steps arrive at.
    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        std::ifstream in = reopened();
        // Has to come before the offset is computed: size, maxval and header length are those read
        // at Open, and would point at the wrong bytes under another header.
        checkHeader(path(), h_);
        if (bitmap())
            return explainBit(in, e, x, y);
        const int pixelBytes = samples() * sampleBytes();
        // Widened to 64 bits before multiplying, so large pictures do not overflow an int. In a P6
        // file 4 wide, with maxval 255 and an 11-byte header, pixel (2, 1) starts at 11 + (1 × 4 +
        // 2) × 3 = 29.
        const std::uint64_t offset = h_.bytes
            + (static_cast<std::uint64_t>(y) * static_cast<unsigned>(h_.width) + static_cast<unsigned>(x)) * static_cast<unsigned>(pixelBytes);
        ExplainPart where{"In the file", {}};
        where.steps.push_back({"The pixel's first byte: " + intText(static_cast<std::int64_t>(h_.bytes)) + " + (" + intText(y)
                                   + " × " + intText(h_.width) + " + " + intText(x) + ") × " + intText(pixelBytes),
                               intText(static_cast<std::int64_t>(offset))});
        const std::vector<unsigned char> bytes = bytesAt(in, offset, static_cast<std::size_t>(pixelBytes));
        where.steps.push_back({"Its bytes there, in hex", hexBytes(bytes)});
        e.parts.push_back(std::move(where));
        Rgb rgb{};
        for (int c = 0; c < samples(); ++c) {
            const unsigned char *s = bytes.data() + c * sampleBytes();
            // The bytes 01 and 2C make 0x012C = 300.
            const unsigned v = sampleBytes() == 2 ? unsigned{s[0]} << 8 | s[1] : s[0];
            ExplainPart part{samples() == 1 ? "Red, green and blue, from the grey" : channelName(kExplainedChannels[static_cast<std::size_t>(c)]), {}};
            if (sampleBytes() == 2)
                part.steps.push_back({"The sample, high byte first", "0x" + hexText(v, 4) + " = " + intText(v)});
            else
                part.steps.push_back({"The sample", intText(v)});
            rgb[static_cast<std::size_t>(c)] = samples() == 1 ? greyByte(part, v, static_cast<unsigned>(h_.maxval)) : colourByte(part, v, static_cast<unsigned>(h_.maxval));
            e.parts.push_back(std::move(part));
        }
        // A grey picture ran the loop once and filled only the first channel.
        if (samples() == 1)
            rgb = {rgb[0], rgb[0], rgb[0]};
        return rgb;
    }

    // The P4 case of explainPixel, which has reopened the file and checked its header by then.
    Rgb explainBit(std::istream &in, Explanation &e, int x, int y) const
    {
        // Rounded up, as each row starts on a new byte: 10 pixels take (10 + 7) / 8 = 2 bytes, and
        // the last 6 bits are padding.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(h_.width) + 7) / 8;
        // With that width and an 11-byte header, pixel (9, 1) lies in byte 11 + 2 × 1 + 9 / 8 =
        // 14.
        const std::uint64_t offset = h_.bytes + rowBytes * static_cast<unsigned>(y) + static_cast<unsigned>(x) / 8;
        ExplainPart where{"In the file", {}};
        where.steps.push_back({"Each row holds (" + intText(h_.width) + " + 7) / 8 bytes", intText(static_cast<std::int64_t>(rowBytes))});
        where.steps.push_back({"The pixel's byte: " + intText(static_cast<std::int64_t>(h_.bytes)) + " + "
                                   + intText(static_cast<std::int64_t>(rowBytes)) + " × " + intText(y) + " + " + intText(x)
                                   + " / 8 (truncated)",
                               intText(static_cast<std::int64_t>(offset))});
        const std::vector<unsigned char> bytes = bytesAt(in, offset, 1);
        where.steps.push_back({"The byte in binary", binaryText(bytes[0])});
        // The leftmost pixel sits in the highest bit: x = 9 is number 1 in its byte and so bit 6.
        const int bit = 7 - x % 8;
        const int set = (bytes[0] >> bit) & 1;
        where.steps.push_back({"Pixel " + intText(x) + " is number " + intText(x % 8) + " of the 8 in the byte, the first in the highest bit: bit "
                                   + intText(bit),
                               intText(set)});
        e.parts.push_back(std::move(where));
        const int grey = set ? 0 : 255;
        e.parts.push_back({"Red, green and blue", {{set ? "1 is black" : "0 is white", rgbText({grey, grey, grey})}}});
        return {grey, grey, grey};
    }

    NetpbmHeader h_;
};


// The text forms: each sample a decimal number, read in turn from the
// header's end, a row of numbers after another. Where each row's numbers
// start is kept as they are walked, so that a pixel costs at most a walk
// from the nearest row above that is known.
class TextNetpbmSource final : public FileSource {
public:
    // Row 0 starts where the header ends. With that entry the table is never empty, which the
    // search for the nearest known row relies on.
    TextNetpbmSource(const QString &path, const FileStamp &stamp, const NetpbmHeader &header)
        : FileSource(path, stamp), h_(header), rows_{header.bytes}
    {
    }

private:
    int samples() const { return h_.type == '3' ? 3 : 1; }

    std::string describe() const override
    {
        return "\"" + fileName(path()) + "\" is a text " + kindName(h_.type) + " (P" + h_.type + ") of " + intText(h_.width)
            + " × " + intText(h_.height) + (h_.type == '1' ? ", a number a pixel, 1 black and 0 white"
                                                           : ", maxval " + intText(h_.maxval) + ", "
                                                   + (samples() == 3 ? "red, green and blue numbers" : "a grey number")
                                                   + " a pixel")
            + "; its header takes " + intText(static_cast<std::int64_t>(h_.bytes)) + " bytes.";
    }

    std::array<std::int64_t, 2> sizeAtOpen() const override { return {h_.width, h_.height}; }

    // Walks to the pixel's numbers, notes the start of each row passed for later calls, then
    // scales as the binary class does.
    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        std::ifstream in = reopened();
        checkHeader(path(), h_);
        // The table of row starts grows inside this const method, so calls from several threads
        // must take turns.
        const std::lock_guard lock(mutex_);
        const auto numbersInRow = static_cast<std::uint64_t>(h_.width) * static_cast<unsigned>(samples());
        // The nearest row at or above y whose start is known. With rows 0 to 5 known and y = 9 the
        // walk begins at row 5 and adds the starts of rows 6 to 9; with y = 3 it begins at row 3
        // and adds none.
        const std::size_t known = std::min(rows_.size() - 1, static_cast<std::size_t>(y));
        in.seekg(static_cast<std::streamoff>(rows_[known]));
        // Counts from the place just sought, so the offsets it reports are offsets in the file.
        HeaderText text(in, rows_[known]);
        for (std::size_t row = known; row < static_cast<std::size_t>(y); ++row) {
            skipNumbers(text, numbersInRow);
            // Added only once the whole row was read, so a walk that throws part way leaves only
            // true starts behind. The start may fall on white space, which number() skips.
            rows_.push_back(text.read());
        }
        skipNumbers(text, static_cast<std::uint64_t>(x) * static_cast<unsigned>(samples()));
        ExplainPart where{"In the file", {}};
        where.steps.push_back({"Numbers are read in turn, " + intText(static_cast<std::int64_t>(numbersInRow)) + " a row: the pixel's "
                                   + (samples() == 3 ? "first is number " : "is number ") + intText(y) + " × "
                                   + intText(static_cast<std::int64_t>(numbersInRow)) + " + " + intText(x)
                                   + (samples() == 3 ? " × 3" : "") + " (from 0)",
                               intText(static_cast<std::int64_t>(static_cast<std::uint64_t>(y) * numbersInRow
                                                                 + static_cast<std::uint64_t>(x) * static_cast<unsigned>(samples())))});
        std::array<unsigned, 3> v{};
        for (int c = 0; c < samples(); ++c) {
            // Must be read in order, red first, since each call moves the stream on.
            const std::optional<int> n = text.number();
            if (!n)
                throw Unreadable("its numbers end before the pixel's");
            v[static_cast<std::size_t>(c)] = static_cast<unsigned>(*n);
            where.steps.push_back({"The number at byte " + intText(static_cast<std::int64_t>(text.start())), intText(*n)});
        }
        e.parts.push_back(std::move(where));
        if (h_.type == '1') {
            // Any odd number is black: a 3 counts as a 1.
            const int grey = v[0] & 1 ? 0 : 255;
            e.parts.push_back({"Red, green and blue", {{"Its lowest bit, " + intText(v[0] & 1) + (grey ? ", is white" : ", is black"),
                                                        rgbText({grey, grey, grey})}}});
            return {grey, grey, grey};
        }
        Rgb rgb{};
        const auto max = static_cast<unsigned>(h_.maxval);
        for (int c = 0; c < samples(); ++c) {
            ExplainPart part{samples() == 1 ? "Red, green and blue, from the grey" : channelName(kExplainedChannels[static_cast<std::size_t>(c)]), {}};
            const unsigned s = v[static_cast<std::size_t>(c)];
            rgb[static_cast<std::size_t>(c)] = samples() == 1 ? greyByte(part, s, max) : colourByte(part, s, max);
            e.parts.push_back(std::move(part));
        }
        if (samples() == 1)
            rgb = {rgb[0], rgb[0], rgb[0]};
        return rgb;
    }

    // Throws where the numbers run out or a stray byte stands in place of one; a count of 0 reads
    // nothing.
    static void skipNumbers(HeaderText &text, std::uint64_t count)
    {
        for (std::uint64_t i = 0; i < count; ++i)
            if (!text.number())
                throw Unreadable("its numbers end before the pixel's");
    }

    NetpbmHeader h_;
    // Guards rows_.
    mutable std::mutex mutex_;
    mutable std::vector<std::uint64_t> rows_; // where each row's numbers start, as far as walked
};

} // namespace

std::shared_ptr<const PictureSource> netpbmSource(const QString &path, const FileStamp &stamp)
{
    const std::optional<NetpbmHeader> header = netpbmHeader(path);
    if (!header)
        return nullptr;
    // The types are characters in order: '1' to '3' are the text forms, '4' to '6' the binary
    // ones.
    if (header->type < '4')
        return std::make_shared<TextNetpbmSource>(path, stamp, *header);
    return std::make_shared<NetpbmSource>(path, stamp, *header);
}

} // namespace pixtarel
