/*
 * Explains where one pixel's colour in a Windows bitmap comes from by reading the file again,
 * guided by the BmpLayout the reader filled. explainPixel checks the header first, then takes one
 * of two paths: an uncompressed pixel is found by arithmetic, a run-length one by walking the
 * codes from the place where its row begins. Both paths append their parts to the Explanation in
 * reading order and return the colour they arrive at, often through a palette lookup. The row
 * places are worked out once and shared between calls under a mutex. bmpSource chooses this class
 * unless the bitmap wraps a JPEG or PNG stream.
 */
#include "fileio/bmp/BmpSource.h"

#include "fileio/FileNames.h"
#include "fileio/png/PngSource.h"
#include "fileio/shared/FileSource.h"

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pixtarel {
namespace {

using namespace source;

// Keeps its own copy of the layout and the stamped file size, which bounds the code walk.
// Explaining is const; the mutable members are the row places and the mutex that guards them.
class BmpSource final : public FileSource {
public:
    BmpSource(const QString &path, const FileStamp &stamp, const BmpLayout &layout)
        : FileSource(path, stamp), l_(layout), fileSize_(stamp.size)
    {
    }

private:
    int height() const { return static_cast<int>(l_.rows()); }

    std::string describe() const override
    {
        // The order of the tests matters: 4- and 8-bit run-length data would also pass the palette
        // test. What falls through to the last case is 16-bit data and 32-bit data with the file's
        // own masks.
        std::string how = l_.runLength() ? intText(l_.bits) + "-bit run-length codes"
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
        // Numbers are stored low byte first, so the bytes are taken from the last down: 40 01 in
        // hex becomes 0x0140, which is 320.
        const auto number = [&](std::uint64_t at, int bytes) {
            const std::vector<unsigned char> b = bytesAt(in, at, static_cast<std::size_t>(bytes));
            std::uint32_t v = 0;
            for (int i = bytes; i-- > 0;)
                v = v << 8 | b[static_cast<std::size_t>(i)];
            return v;
        };
        // The file header takes 14 bytes, so the bitmap header's own size stands at byte 14. That
        // size decides where the other fields lie and how wide they are.
        const std::uint32_t headerBytes = number(14, 4);
        const bool core = headerBytes == 12; // 16-bit fields
        const std::int64_t width = core ? static_cast<std::int16_t>(number(18, 2)) : static_cast<std::int32_t>(number(18, 4));
        // The cast through a signed type keeps the sign that marks a top-down picture: 0xFFFFFF9C
        // becomes -100, which must equal the stored height in the layout, sign included.
        const std::int64_t height = core ? static_cast<std::int16_t>(number(20, 2)) : static_cast<std::int32_t>(number(22, 4));
        const unsigned bits = number(core ? 24 : 28, 2);
        // The offsets used from here on come from the layout taken when the file was first read,
        // so a header that differs ends the explanation before they are applied to other data.
        if (headerBytes != l_.headerBytes || width != l_.width || height != l_.height || bits != l_.bits)
            throw Changed("its header now says " + intText(width) + " × " + intText(height < 0 ? -height : height) + ", "
                          + intText(bits) + " bits a pixel, " + intText(headerBytes) + "-byte header");
    }

    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        std::ifstream in = reopened();
        checkHeader(in);
        // In a bottom-up picture of 100 rows, picture row 0 is file row 99. From here on the row
        // is counted as the file stores it.
        const auto fileRow = static_cast<int>(l_.fileRow(y));
        ExplainPart where{"In the file", {}};
        where.steps.push_back({l_.height < 0 ? "Rows are stored top-down: picture row " + intText(y) + " is file row"
                                             : "Rows are stored bottom-up: picture row " + intText(y) + " is file row "
                                                   + intText(height() - 1) + " − " + intText(y),
                               intText(fileRow)});
        // Must branch before the stride arithmetic: coded rows have no fixed length, so their
        // start cannot be calculated. The part begun here is handed over, and explainRuns adds it
        // to the explanation.
        if (l_.runLength())
            return explainRuns(in, e, std::move(where), x, fileRow);

        // For a 4-bit picture 10 pixels wide, a row has (40 + 7) / 8 = 5 bytes and a stride of 8.
        // With pixel data at byte 118, column 7 of file row 2 is in byte 118 + 16 + 28 / 8 = 137,
        // the division truncated.
        const std::uint64_t rowBytes = bmpRowBytes(l_.width, l_.bits);
        const std::uint64_t stride = bmpStride(l_.width, l_.bits);
        const std::uint64_t offset = l_.pixelOffset + stride * static_cast<std::uint64_t>(fileRow)
            + static_cast<std::uint64_t>(x) * l_.bits / 8;
        where.steps.push_back({"Each file row holds (" + intText(l_.width) + " × " + intText(l_.bits) + " + 7) / 8 = "
                                   + intText(static_cast<std::int64_t>(rowBytes)) + " bytes of pixels; padded to a multiple of 4, its length in the file",
                               intText(static_cast<std::int64_t>(stride))});
        where.steps.push_back({"The pixel's first byte: " + intText(static_cast<std::int64_t>(l_.pixelOffset)) + " + "
                                   + intText(static_cast<std::int64_t>(stride)) + " × " + intText(fileRow) + " + " + intText(x)
                                   + " × " + intText(l_.bits) + " / 8" + (l_.bits < 8 ? " (truncated)" : ""),
                               intText(static_cast<std::int64_t>(offset))});
        // Below 8 bits a pixel the division gives 0, yet the byte that holds the pixel is still
        // needed.
        const std::vector<unsigned char> bytes = bytesAt(in, offset, std::max(1u, l_.bits / 8));
        where.steps.push_back({"Its bytes there, in hex", hexBytes(bytes)});
        e.parts.push_back(std::move(where));

        if (l_.bits <= 8) {
            // The leftmost pixel has the highest bits. For 1-bit data, column 10 is slot 2 of 8,
            // so the shift is 8 - 1 × 3 = 5 and the index is bit 5 of the byte.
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
                                       fieldText(index, static_cast<int>(l_.bits))});
            } else {
                field.steps.push_back({"The byte is the index", intText(index)});
            }
            // Added before paletteColour runs, because that adds a part of its own and the index
            // has to be explained ahead of the entry it selects.
            e.parts.push_back(std::move(field));
            return paletteColour(in, e, index);
        }
        // 32-bit pixels with the default masks are read by byte position here. 16-bit pixels go on
        // to maskedColour even without masks of their own, since their fields do not fall on byte
        // boundaries.
        if (l_.bits == 24 || (l_.bits == 32 && !l_.ownMasks)) {
            ExplainPart colour{"Red, green and blue", {}};
            colour.steps.push_back({"Byte 1 is blue", intText(bytes[0])});
            colour.steps.push_back({"Byte 2 is green", intText(bytes[1])});
            colour.steps.push_back({"Byte 3 is red", intText(bytes[2])});
            // The fourth byte is shown but takes no part in the colour returned.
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
        // Put together from the last byte down, since the word is stored low byte first: 1F 7C in
        // hex becomes 0x7C1F.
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
        // Starts at zero in all three channels, which is what a channel without mask bits keeps
        // when the loop skips it.
        Rgb rgb{};
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t mask = l_.masks[static_cast<std::size_t>(c)];
            ExplainPart part{channelName(kExplainedChannels[static_cast<std::size_t>(c)]), {}};
            // Has to be caught before the arithmetic below: a zero mask has 32 trailing zeros, a
            // shift too wide for the type, and its maximum of 0 would be the divisor in
            // widenField.
            if (mask == 0) {
                part.steps.push_back({"Its mask is 0: the channel has no bits", "0"});
                e.parts.push_back(std::move(part));
                continue;
            }
            // With mask 0x03E0 the shift is 5 and the maximum 31. A pixel word of 0x0200 then
            // gives field value 16, widened to (16 × 255 + 15) / 31 = 132.
            const int shift = std::countr_zero(mask);
            const std::uint32_t max = mask >> shift;
            const std::uint32_t v = (pixel & mask) >> shift;
            const int fieldBits = std::popcount(max);
            const std::uint8_t widened = widenField(v, max);
            part.steps.push_back({"Mask", "0x" + hexText(mask, width / 4) + " = " + bitsText(mask, width, true)});
            part.steps.push_back({"Pixel AND mask, shifted right by " + intText(shift),
                                  fieldText(v, fieldBits)});
            // With a maximum of 255 the widening returns the value unchanged, so the formula is
            // left out of the explanation.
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
        // Nothing is read for such an index, as the bytes past the palette are not colours. With
        // 16 entries in the file, index 20 of an 8-bit picture ends here.
        if (index >= l_.paletteEntries) {
            entry.steps.push_back({"The file's palette holds " + intText(l_.paletteEntries)
                                       + " entries, so index " + intText(index) + " has none: black",
                                   "0, 0, 0"});
            e.parts.push_back(std::move(entry));
            return {0, 0, 0};
        }
        // Entries take 3 or 4 bytes depending on the header. With 4-byte entries starting at byte
        // 54, index 10 is at 54 + 10 × 4 = 94.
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

    // Where the walk stands as each file row begins: made once, by walking
    // all the codes, so that explaining a pixel walks only its own row.
    const std::vector<RunPlace> &rowPlaces(std::istream &in) const
    {
        // The caller must hold mutex_, as this fills rows_ on the first call and returns a
        // reference to it. Places are indexed by file row, not picture row.
        if (!rows_.empty())
            return rows_;
        std::vector<RunPlace> rows;
        rows.reserve(static_cast<std::size_t>(height()));
        RunCodes codes(in, l_.pixelOffset, fileSize_, l_.bits);
        RunPlace at{l_.pixelOffset, 0, 0};
        for (;;) {
            // One code can begin several rows at once. A move 3 up from row 2 gives rows 3, 4 and
            // 5 the same place, whose y is 5; for rows 3 and 4 that mismatch later tells
            // explainRuns that the move passed over them.
            while (static_cast<std::int64_t>(rows.size()) <= at.y && static_cast<int>(rows.size()) < height())
                rows.push_back(at);
            // Once the last row has its place, the codes after it need not be walked.
            if (static_cast<int>(rows.size()) == height())
                break;
            const RunCode code = codes.next();
            // Neither kind changes the row or column in advanced, so the loop has to stop on them
            // itself; after the data's end it would otherwise go round without progress.
            if (code.kind == RunCode::EndOfPicture || code.kind == RunCode::DataEnds)
                break;
            at = advanced(at, code);
        }
        // Rows the data never reaches: the walk stands before them, ended.
        while (static_cast<int>(rows.size()) < height())
            rows.push_back({at.offset, at.x, -1});
        // Stored only when complete: if the walk throws, rows_ stays empty and the next call
        // starts afresh.
        rows_ = std::move(rows);
        return rows_;
    }

    static NumberedText bytesOf(const RunCode &code)
    {
        // headBytes limits the copy to what was really read, so a code cut off by the data's end
        // does not show the zeros the array began with. For a literal this is the leading pair
        // without its pixels.
        return hexBytes(std::vector<unsigned char>(code.head.begin(), code.head.begin() + code.headBytes));
    }

    // A code passed on the way to the pixel's, as a line.
    static NumberedText walked(const RunCode &code, const RunPlace &at)
    {
        // at is the place before the code is applied, so its columns begin there: 3 pixels from
        // column 5 read as "5 to 7".
        const NumberedText where = "Byte " + intText(static_cast<std::int64_t>(code.offset)) + " (" + bytesOf(code) + "): ";
        const NumberedText columns = intText(at.x) + (code.count > 1 ? " to " + intText(at.x + code.count - 1) : "");
        if (code.kind == RunCode::Run)
            return where + "a run of " + intText(code.count) + (code.count == 1 ? " pixel, column " : " pixels, columns ") + columns;
        if (code.kind == RunCode::Literal)
            return where + intText(code.count) + " literal pixels, columns " + columns;
        // What remains is a move, since explainRuns collects runs, literals and moves and returns
        // on the other kinds.
        return where + "a move " + intText(code.head[2]) + " right and " + intText(code.head[3]) + " up, to column "
            + intText(at.x + code.head[2]);
    }

    // The codes walked on the row before the pixel's, the middle ones
    // counted where there are many.
    static void addWalked(ExplainPart &part, const std::vector<std::pair<RunCode, RunPlace>> &lines)
    {
        constexpr std::size_t kShownEachEnd = 4;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Up to nine codes are listed in full. Of ten, the first four and last four are shown
            // and 2 are counted: i is set to 5 and the loop's own increment makes it 6, the first
            // of the last four.
            if (lines.size() > 2 * kShownEachEnd + 1 && i == kShownEachEnd) {
                const std::size_t skipped = lines.size() - 2 * kShownEachEnd;
                part.steps.push_back({"… " + intText(static_cast<std::int64_t>(skipped)) + " codes more …", ""});
                i = lines.size() - kShownEachEnd - 1;
                continue;
            }
            part.steps.push_back({walked(lines[i].first, lines[i].second), ""}); // worded only when shown
        }
    }

    // The code that gave pixel x of file row `row`, walked from the row's start.
    Rgb explainRuns(std::istream &in, Explanation &e, ExplainPart where, int x, int row) const
    {
        // Held to the end of the function, so none of the helpers called below may lock mutex_
        // again. It covers both the filling of the row places and the copy taken from them.
        const std::lock_guard lock(mutex_);
        const RunPlace start = rowPlaces(in)[static_cast<std::size_t>(row)];
        ExplainPart codesPart{"The codes of file row " + intText(row), {}};
        std::vector<std::pair<RunCode, RunPlace>> lines;
        // Ends the explanation for a pixel that no code painted. It moves both parts away, so its
        // result must be returned at once and it cannot be called a second time.
        const auto skipped = [&](const NumberedText &why) {
            addWalked(codesPart, lines);
            codesPart.steps.push_back({why + ": the reader leaves the pixel as it began it, "
                                           + (l_.bits == 24 ? std::string("black") : std::string("palette entry 0")) + ".",
                                       ""});
            e.parts.push_back(std::move(where));
            e.parts.push_back(std::move(codesPart));
            return l_.bits == 24 ? Rgb{0, 0, 0} : paletteColour(in, e, 0);
        };
        // The row differs when the codes end early (y is -1) or a move jumped over this row. When
        // the row matches but the column is already past x, a move landed on this row to the right
        // of the pixel.
        if (start.y != row || start.x > x) {
            where.steps.push_back({start.y < 0 ? "The codes end before this row."
                                               : "A move code ending at byte " + intText(static_cast<std::int64_t>(start.offset))
                                                   + " passes over the pixel: the reader leaves it as it began it, "
                                                   + (l_.bits == 24 ? "black." : "palette entry 0."),
                                   ""});
            e.parts.push_back(std::move(where));
            return l_.bits == 24 ? Rgb{0, 0, 0} : paletteColour(in, e, 0);
        }
        where.steps.push_back({"The walk through the codes reaches this row at byte "
                                   + intText(static_cast<std::int64_t>(start.offset))
                                   + (start.x > 0 ? ", at column " + intText(start.x) + " (a move code left it there)." : "."),
                               ""});
        // A second walk can begin here because a row's place holds the offset of a whole code;
        // starting in the middle of one would misread all that follows.
        RunCodes codes(in, start.offset, fileSize_, l_.bits);
        RunPlace at = start;
        for (;;) {
            const RunCode code = codes.next();
            // Tested before the kind, because a failed read also comes back as DataEnds and would
            // otherwise be explained as data that simply stops.
            if (codes.readFailed())
                throw Unreadable("it ends before byte " + intText(static_cast<std::int64_t>(fileSize_)));
            const NumberedText place = "at byte " + intText(static_cast<std::int64_t>(code.offset));
            switch (code.kind) {
            case RunCode::EndOfPicture: return skipped("The picture's end code " + place + " comes first");
            case RunCode::DataEnds: return skipped("The data ends " + place);
            case RunCode::EndOfLine: return skipped("The row's end code " + place + " comes before column " + intText(x));
            case RunCode::Move: {
                const RunPlace after = advanced(at, code);
                // Landing exactly on column x in the same row does not pass over the pixel: the
                // next code may still paint it. Hence the comparison is greater than, not greater
                // or equal.
                if (after.y > row || after.x > x)
                    return skipped("A move code " + place + " (" + bytesOf(code) + ") passes over the pixel");
                lines.emplace_back(code, at);
                at = after;
                continue;
            }
            case RunCode::Run:
            case RunCode::Literal:
                // at.x is never beyond x here, as codes that would carry the walk past the pixel
                // return instead of advancing. A run of 4 from column 6 covers columns 6 to 9.
                if (x >= at.x && x < at.x + code.count) {
                    addWalked(codesPart, lines);
                    e.parts.push_back(std::move(where));
                    e.parts.push_back(std::move(codesPart));
                    const int i = static_cast<int>(x - at.x);
                    // The literal's bytes sit in the walker's own buffer, which the next literal
                    // overwrites, so they are used before another code is read.
                    return code.kind == RunCode::Run ? fromRun(in, e, code, at, i) : fromLiteral(in, e, code, at, i, codes.literal());
                }
                lines.emplace_back(code, at);
                at = advanced(at, code);
                continue;
            }
        }
    }

    static NumberedText pixelNumber(const RunCode &code, const RunPlace &at, int i)
    {
        return "Its " + intText(code.count) + (code.count == 1 ? " pixel starts" : " pixels start") + " at column "
            + intText(at.x) + ": column " + intText(at.x + i) + " is its pixel number " + intText(i) + " (from 0)";
    }

    // Relies on i lying within the run, counted from its first pixel; at is the place where the
    // run began.
    Rgb fromRun(std::istream &in, Explanation &e, const RunCode &code, const RunPlace &at, int i) const
    {
        ExplainPart part{"A run", {}};
        part.steps.push_back({"The code at byte " + intText(static_cast<std::int64_t>(code.offset)) + ", in hex", bytesOf(code)});
        part.steps.push_back({"Its first byte counts its pixels", intText(code.count)});
        part.steps.push_back({pixelNumber(code, at, i) + ".", ""});
        if (l_.bits == 24) {
            // In a 24-bit run the head holds the count, then blue, green and red, so the colour is
            // its last three bytes.
            part.steps.push_back({"The colour follows as blue, green, red", hexBytes(std::vector<unsigned char>(code.head.begin() + 1, code.head.begin() + 4))});
            e.parts.push_back(std::move(part));
            return {code.head[3], code.head[2], code.head[1]};
        }
        unsigned index = code.head[1];
        if (l_.bits == 4) {
            // The alternation follows the position in the run, not the column. A run of 5 with
            // second byte 0x3A gives the indices 3, 10, 3, 10, 3, wherever it starts.
            index = i % 2 == 0 ? code.head[1] >> 4 : code.head[1] & 0x0F;
            part.steps.push_back({"Its second byte holds two indices that alternate, the first in the high bits; pixel "
                                      + intText(i) + (i % 2 == 0 ? " takes the first, " : " takes the second, ")
                                      + bitsText(index, 4) + " in binary",
                                  intText(index)});
        } else {
            part.steps.push_back({"Its second byte is the index of every pixel of the run", intText(index)});
        }
        e.parts.push_back(std::move(part));
        return paletteColour(in, e, index);
    }

    Rgb fromLiteral(std::istream &in, Explanation &e, const RunCode &code, const RunPlace &at, int i,
                    const unsigned char *literal) const
    {
        ExplainPart part{"Literal pixels", {}};
        part.steps.push_back({"The code at byte " + intText(static_cast<std::int64_t>(code.offset))
                                  + ": 00, then the count of pixels that follow one by one",
                              intText(code.count)});
        part.steps.push_back({pixelNumber(code, at, i) + ".", ""});
        // The pixels begin right after the two-byte pair. The literal buffer leaves that pair out,
        // so the same distance from the first pixel serves for both the file offset and the
        // buffer.
        const std::uint64_t first = code.offset + 2;
        const auto k = static_cast<std::size_t>(i);
        if (l_.bits == 24) {
            const std::uint64_t byte = first + 3u * k;
            const std::vector<unsigned char> b(literal + 3 * k, literal + 3 * k + 3);
            part.steps.push_back({"Its blue, green, red at byte " + intText(static_cast<std::int64_t>(byte)), hexBytes(b)});
            e.parts.push_back(std::move(part));
            return {b[2], b[1], b[0]};
        }
        // Two 4-bit pixels share a byte, the first in its high half: pixel number 5 is in byte
        // first + 2, in the low four bits. Padding comes after the pixels and does not shift them.
        const std::uint64_t byte = first + (l_.bits == 8 ? k : k / 2);
        const unsigned char b = literal[l_.bits == 8 ? k : k / 2];
        unsigned index = b;
        if (l_.bits == 4) {
            index = i % 2 == 0 ? b >> 4 : b & 0x0F;
            part.steps.push_back({"It is in byte " + intText(static_cast<std::int64_t>(byte)) + " (" + binaryText(b) + "), in its "
                                      + (i % 2 == 0 ? "high" : "low") + " four bits, " + bitsText(index, 4) + " in binary",
                                  intText(index)});
        } else {
            part.steps.push_back({"Its index, at byte " + intText(static_cast<std::int64_t>(byte)), intText(index)});
        }
        e.parts.push_back(std::move(part));
        return paletteColour(in, e, index);
    }

    BmpLayout l_;
    std::uint64_t fileSize_;
    mutable std::mutex mutex_;
    // Empty until the first run-length pixel is explained, then one place for each file row. Read
    // and written with mutex_ held.
    mutable std::vector<RunPlace> rows_;
};

} // namespace

std::shared_ptr<const PictureSource> bmpSource(const QString &path, const FileStamp &stamp, const BmpLayout &layout)
{
    // Compression value 4 has two meanings, told apart by the depth: with 24 bits a pixel it is
    // run-length data and goes on to BmpSource, with another depth it is an embedded JPEG.
    if (layout.compression == kBmpRle24 && layout.bits != 24)
        return decodedSource(path, "a Windows bitmap holding a JPEG picture, which Qt's JPEG reader decoded (libjpeg's "
                                   "inverse transforms of its 8 × 8 blocks, then YCbCr to RGB)");
    if (layout.compression == 5) {
        // An embedded PNG stream starts where the pixel data would, so the PNG source is given
        // that offset. If it returns nothing, the picture gets a general description instead of an
        // explanation from the file's bytes.
        if (auto png = pngSource(path, stamp, layout.pixelOffset))
            return png;
        return decodedSource(path, "a Windows bitmap holding data that libpng does not take for a PNG picture");
    }
    return std::make_shared<BmpSource>(path, stamp, layout);
}

} // namespace pixtarel
