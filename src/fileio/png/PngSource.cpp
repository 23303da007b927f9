/*
 * Explains how a pixel of a PNG gets its colour, for a PNG file or one held inside a Windows
 * bitmap at some byte offset. pngSource checks the signature, lets libpng read the header and
 * keeps it in a PngSource. For a pixel, explainPixel finds the row that holds it in the file's
 * order, has PngRows decode down to that row, and turns the samples into bytes or looks them up in
 * the palette. The decoder stays open between calls, so its state is shared and used under a
 * mutex, and each decoder's header is compared with the one read at Open before its rows are
 * indexed.
 */
#include "fileio/png/PngSource.h"

#include "fileio/FileNames.h"
#include "fileio/png/PngErrors.h"
#include "fileio/shared/FileSource.h"
#include "fileio/shared/KeptChunks.h"

#include <QFile>

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace pixtarel {
namespace {

using namespace source;

// libpng leaves through longjmp: between setjmp and the end of these
// functions no object with a destructor is made.
// Reads the header; depth is the file's bits a sample.
bool startPng(png_structp png, png_infop info, int &depth)
{
    // An error inside libpng comes back here with a value other than 0. The jump target holds only
    // while the function that set it runs, so readPngRow must set its own.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Set before the first chunk is read, so that a wrong checksum in the header chunks does not
    // stop the decoding either.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    // Taken before png_read_update_info, after which libpng would report 8 for samples it unpacks.
    depth = png_get_bit_depth(png, info);
    if (depth < 8)
        png_set_packing(png); // a sample a byte, its value unscaled
    // Makes libpng's channel count and row length describe the rows as they will be handed out;
    // PngRows sizes its buffers by them. Interlace handling is not asked for, so each pass arrives
    // as its own small rows.
    png_read_update_info(png, info);
    return true;
}

// The row must have room for a full row's bytes. The caller's vector lives outside this function,
// so a jump back to here skips no destructor.
bool readPngRow(png_structp png, unsigned char *row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

// A PNG decoded a row at a time, the rows in the file's order: interlaced
// pictures give each pass's rows in turn. The rows last decoded are kept, so
// pixels along a row or a little above cost no decoding, and rows further
// down go on from the last; only a row above those kept starts the decoding
// anew.
class PngRows {
public:
    // The PNG stream that starts at byte `start` of the file.
    PngRows(const QString &path, std::uint64_t start)
    {
        // A constructor that throws gets no destructor call, so each failure past this point
        // closes what is open by itself.
        file_ = std::fopen(encodedName(path).constData(), "rb");
        if (!file_)
            throw Unreadable("it cannot be opened");
        // libpng reads on from the file's current position, so a PNG inside another file needs
        // nothing more than this.
        if (std::fseek(file_, static_cast<long>(start), SEEK_SET) != 0) {
            close();
            throw Unreadable("it cannot be read at byte " + intText(static_cast<std::int64_t>(start)));
        }
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveOnPngError, ignorePngWarning);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        // One test covers both calls: info_ is also null when png_ could not be made.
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
        // Palette pictures count one channel here, the index, since no expansion to colours was
        // asked for.
        channels = png_get_channels(png_, info_);
        rowBytes_ = png_get_rowbytes(png_, info_);
    }
    ~PngRows() { close(); }
    PngRows(const PngRows &) = delete;
    PngRows &operator=(const PngRows &) = delete;

    // The row numbered `sequence` in the file's order; null when it lies
    // above the rows kept (the caller starts anew).
    const unsigned char *reach(std::uint64_t sequence)
    {
        if (const std::vector<unsigned char> *kept = rows_.find(sequence))
            return kept->data();
        // libpng only reads forward. With 100 rows read and row 20 no longer kept, there is no way
        // back within this decoder.
        if (sequence < read_)
            return nullptr;
        const std::vector<unsigned char> *row = nullptr;
        // Runs at least once, as the number is not below read_ here, so row is set at the end. The
        // rows passed on the way are kept too, for pixels a little above.
        while (read_ <= sequence) {
            std::vector<unsigned char> bytes = rows_.spare();
            bytes.resize(rowBytes_);
            // On an error nothing is kept and the count stays, so rows_ never holds a row that was
            // only partly decoded.
            if (!readPngRow(png_, bytes.data()))
                throw Unreadable("libpng finds its picture data damaged");
            row = &rows_.keep(read_++, std::move(bytes));
        }
        return row->data();
    }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

    // Set once by the constructor. depth is the file's own, although samples below 8 bits arrive
    // as a byte each.
    png_uint_32 width = 0, height = 0;
    int depth = 8, colourType = 0, channels = 1;
    bool interlaced = false;

private:
    // Copes with a half-made object: libpng ignores a null struct, and the file is closed only if
    // it was opened. libpng does not close a file given to png_init_io, so that is done here.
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
    std::size_t rowBytes_ = 0;
    KeptChunks rows_;        // the last decoded, numbered in the file's order
    std::uint64_t read_ = 0;                      // rows decoded so far
};

// Where the PLTE chunk's entries start in the file, for the stream that
// starts at byte `start`; 0 when it has none.
std::uint64_t paletteOffset(const QString &path, std::uint64_t start)
{
    // Walks the chunks itself, because libpng gives the palette's colours but not their place in
    // the file.
    QFile file;
    if (!openToRead(file, path) || !file.seek(static_cast<qint64>(start + 8)))
        return 0;
    // Skips the 8 bytes of the signature. Each step moves on by at least 12 bytes, so the walk
    // ends at the latest where the file does.
    for (std::uint64_t at = start + 8;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return 0;
        const auto *b = reinterpret_cast<const unsigned char *>(head.constData());
        // Chunk lengths are stored with the high byte first.
        const std::uint64_t length = std::uint64_t{b[0]} << 24 | std::uint64_t{b[1]} << 16 | std::uint64_t{b[2]} << 8 | b[3];
        if (head.mid(4) == "PLTE")
            return at + 8;
        // A palette has to stand before the picture data, so there is no use in looking further.
        if (head.mid(4) == "IDAT" || head.mid(4) == "IEND")
            return 0;
        // Length, type and checksum take 4 bytes each around the data. IHDR at byte 8 holds 13
        // bytes, so the next chunk is at 8 + 12 + 13 = 33; if that is PLTE, its entries start at
        // 41.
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

// Used at Open and again for each new decoder, so that both sides of the comparison come from the
// same calls.
PngHeader headerOf(const PngRows &r)
{
    return {r.width, r.height, r.depth, r.colourType, r.channels, r.interlaced};
}

// Keeps one decoder from call to call, made at the first pixel asked for and replaced when a row
// above those kept is wanted.
class PngSource final : public FileSource {
public:
    PngSource(const QString &path, const FileStamp &stamp, const PngHeader &header, std::uint64_t start)
        : FileSource(path, stamp), header_(header), start_(start)
    {
    }

private:
    std::string describe() const override
    {
        return "\"" + fileName(path()) + "\" is a "
            + (start_ == 0 ? std::string("PNG picture") : "Windows bitmap holding a PNG picture from byte " + intText(static_cast<std::int64_t>(start_)))
            + ". Its pixels are compressed: libpng decompresses the "
               "rows and undoes their filters, from the first row down to the pixel's.";
    }

    std::array<std::int64_t, 2> sizeAtOpen() const override { return {header_.width, header_.height}; }

    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        // Held for the whole call: the row pointer and the palette belong to the decoder, which
        // another thread could otherwise move on or replace.
        const std::lock_guard lock(mutex_);
        if (!rows_)
            rows_ = std::make_unique<PngRows>(path(), start_);
        // The row decoded again is indexed with the pixel's column: only a
        // file of the same header has it.
        if (const PngHeader now = headerOf(*rows_); now != header_) {
            // Dropped so that the next call opens the file anew instead of meeting this decoder
            // again.
            rows_.reset();
            throw Changed("it is now a " + intText(now.width) + " × " + intText(now.height) + ", " + intText(now.depth) + "-bit "
                          + colourTypeName(now.colourType) + " PNG" + (now.interlaced ? ", interlaced" : ""));
        }
        // These values hold for a picture that is not interlaced, where file order is picture
        // order; pass stays -1 to say so.
        int column = x;
        std::uint64_t sequence = static_cast<std::uint64_t>(y);
        int pass = -1;
        if (rows_->interlaced)
            sequence = interlacedRow(x, y, pass, column);
        const unsigned char *row = rows_->reach(sequence);
        if (!row) {
            // Emptied first, so the old file is closed before the new one opens and nothing stale
            // remains if opening throws.
            rows_.reset(); // a row above those kept: decoded again from the start
            rows_ = std::make_unique<PngRows>(path(), start_);
            // Checked again, as the path may hold another file by now. A new decoder has read no
            // rows, so the reach below cannot give null.
            if (headerOf(*rows_) != header_) {
                rows_.reset();
                throw Changed("its header is no longer the one read at Open");
            }
            row = rows_->reach(sequence);
        }
        const PngRows &r = *rows_;
        ExplainPart where{"In the file", {}};
        where.steps.push_back({"The picture is " + intText(r.width) + " × " + intText(r.height) + ", " + intText(r.depth)
                                   + "-bit " + colourTypeName(r.colourType)
                                   + (r.interlaced ? ", interlaced in 7 passes." : ", not interlaced."),
                               ""});
        if (pass >= 0)
            where.steps.push_back({"Pixel " + placeText(x, y) + " is sent in pass " + intText(pass + 1) + ", as its pixel",
                                   placeText(column, static_cast<int>((y - PNG_PASS_START_ROW(pass)) >> PNG_PASS_ROW_SHIFT(pass)))});
        // Samples of 1, 2 and 4 bits were unpacked to a byte each, so only 16-bit ones take two.
        const int sampleBytes = r.depth == 16 ? 2 : 1;
        // In 16-bit RGB a pixel takes 3 × 2 bytes, so column 5 starts at byte 30 of the row. For
        // an interlaced picture the column counts within the pass.
        const unsigned char *pixel = row + static_cast<std::size_t>(column) * static_cast<std::size_t>(r.channels * sampleBytes);
        std::array<unsigned, 4> sample{};
        NumberedText samples;
        for (int c = 0; c < r.channels; ++c) {
            const unsigned char *s = pixel + c * sampleBytes;
            sample[static_cast<std::size_t>(c)] = sampleBytes == 2 ? unsigned{s[0]} << 8 | s[1] : s[0];
            // As many hex digits as the depth can fill: 4 for 16 bits, 2 for 8, and 1 below that,
            // where the largest value is 15.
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
            // For grey the first sample serves all three channels; the second, if there is one, is
            // alpha and must not be taken for green.
            rgb[static_cast<std::size_t>(c)] = widened(part, sample[grey ? 0 : static_cast<std::size_t>(c)], r.depth);
            e.parts.push_back(std::move(part));
            // One part tells the whole story for grey, so the loop ends after it.
            if (grey) {
                rgb = {rgb[0], rgb[0], rgb[0]};
                break;
            }
        }
        // The note joins the last colour part, blue or the single grey one. Alpha changes nothing
        // in the colour returned.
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
        // Only depths 1, 2 and 4 get here, with largest values 1, 3 and 15. A 4-bit 9 becomes 9 ×
        // 255 / 15 = 153, without a remainder.
        const unsigned max = (1u << depth) - 1;
        const int byte = static_cast<int>(v * 255 / max);
        part.steps.push_back({"The " + intText(depth) + "-bit sample", fieldText(v, depth)});
        part.steps.push_back({"Widened: " + intText(v) + " × 255 / " + intText(max) + ", exact (255 is a multiple of "
                                  + intText(max) + ")",
                              intText(byte)});
        return byte;
    }

    // Needs rows_ to be set and the lock held, as in explainPixel, since the palette is read from
    // the decoder.
    Rgb paletteColour(Explanation &e, unsigned index) const
    {
        png_colorp palette = nullptr;
        // Stays 0 if libpng has no palette to give, so that each index then falls into the branch
        // for missing entries.
        int count = 0;
        png_get_PLTE(rows_->png(), rows_->info(), &palette, &count);
        ExplainPart entry{"Palette entry " + intText(index), {}};
        entry.steps.push_back({"The index, in binary", fieldText(index, rows_->depth)});
        // A palette may be shorter than the depth allows: with 10 entries a 4-bit index of 12
        // points past the end, and must not be used to read the array.
        if (static_cast<int>(index) >= count) {
            entry.steps.push_back({"The palette holds " + intText(count) + " entries, so index " + intText(index)
                                       + " has none: black",
                                   "0, 0, 0"});
            e.parts.push_back(std::move(entry));
            return {0, 0, 0};
        }
        const png_color c = palette[index];
        // Serves the explanation only; the colour comes from libpng. Where no offset is found the
        // step is left out. With entries from byte 41, entry 5 starts at 41 + 3 × 5 = 56.
        const std::uint64_t first = paletteOffset(path(), start_);
        if (first)
            entry.steps.push_back({"The PLTE chunk's entries start at byte " + intText(static_cast<std::int64_t>(first))
                                       + ", 3 bytes each: entry " + intText(index) + " starts at byte "
                                       + intText(static_cast<std::int64_t>(first)) + " + 3 × " + intText(index),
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
        // Adds up the rows of the passes before the one that holds the pixel. In an 8 × 8 picture
        // the passes have 1, 1, 1, 2, 2, 4 and 4 rows. Pixel (3, 5) is in the last, so 11 rows
        // come before, and (5 - 1) >> 1 = 2 makes it row 13, column 3.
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
    std::uint64_t start_; // where the PNG stream starts in the file
    // Guards rows_ and the decoder's position in the file.
    mutable std::mutex mutex_;
    mutable std::unique_ptr<PngRows> rows_;
};

bool isPng(const QString &path, std::uint64_t start)
{
    QFile file;
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    // The length 8 leaves out the literal's closing zero. A file that ends early gives fewer bytes
    // and so compares unequal.
    return openToRead(file, path) && file.seek(static_cast<qint64>(start)) && file.read(8) == QByteArray(signature, 8);
}

} // namespace

std::shared_ptr<const PictureSource> pngSource(const QString &path, const FileStamp &stamp, std::uint64_t start)
{
    if (!isPng(path, start))
        return nullptr;
    try {
        // The decoder made here lives only for this statement: it gives its header and closes the
        // file, and explainPixel opens its own later.
        return std::make_shared<PngSource>(path, stamp, headerOf(PngRows(path, start)), start);
    } catch (const Unreadable &) {
        // The signature was right but libpng refused what follows, so the file still gets a
        // source, one that says why. Only Unreadable is caught; running out of memory goes on to
        // the caller.
        return decodedSource(path, start == 0 ? "a PNG picture that libpng cannot read again"
                                              : "a Windows bitmap holding a PNG picture that libpng cannot read again");
    }
}

std::shared_ptr<const PictureSource> pngSource(const QString &path, const FileStamp &stamp)
{
    // A plain PNG file has its signature at the very first byte.
    return pngSource(path, stamp, 0);
}

} // namespace pixtarel
