/*
 * Explains how one pixel of a TIFF came by its colour, from its bytes in the file to red, green
 * and blue. tiffSource() checks the signature and the layout, and makes a TiffSource only for
 * layouts with a traced route; other TIFFs get a source that just says why. On the first question
 * explainPixel() opens the file and compares its layout with the one seen at opening, then locates
 * the pixel, decodes its strip or tile through TiffChunks, and hands the samples to colourOf().
 * Each stage appends its steps to the Explanation, and failures leave as Unreadable or Changed
 * exceptions.
 */
#include "fileio/tiff/TiffSource.h"

#include "fileio/FileNames.h"
#include "fileio/shared/FileSource.h"
#include "fileio/shared/KeptChunks.h"
#include "fileio/tiff/TiffLayout.h"

#include <QFile>
#include <qfloat16.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>

namespace pixtarel {
namespace {

using namespace source;

// libtiff's complaints are the explanation's own business: kept quiet.
int ignoreTiffNote(TIFF *, void *, const char *, const char *, va_list)
{
    // A nonzero result tells libtiff the message is dealt with, so it does not go on to the global
    // handler.
    return 1;
}

// libtiff cuts a large uncompressed strip into strips of about 8 KB of its
// own, which decode a few rows at a time; asFile keeps the file's strips.
TiffHandle openTiff(const QString &path, bool asFile = false)
{
    // The options are needed only during the open call and are freed whether or not it succeeds; a
    // failed open gives an empty handle, which callers must test.
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, ignoreTiffNote, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreTiffNote, nullptr);
    // In the mode, \"m\" turns memory mapping off and \"c\" turns off libtiff's cutting of strips.
    TiffHandle tiff(TIFFOpenExt(encodedName(path).constData(), asFile ? "rmc" : "rm", options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

std::string compressionName(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return "uncompressed";
    case COMPRESSION_LZW: return "LZW-compressed";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return "deflate-compressed";
    case COMPRESSION_PACKBITS: return "PackBits-compressed";
    default: return "compressed (scheme " + intText(compression) + ")";
    }
}

std::string colourName(const TiffLayout &l)
{
    // The grey and palette routes have fixed names; the RGB routes fall through and are named from
    // their bits and samples, such as \"16-bit floating-point RGB\".
    switch (l.route) {
    case TiffRoute::Bits: return l.photometric == PHOTOMETRIC_MINISBLACK ? "1-bit grey, 0 black" : "1-bit grey, 0 white";
    case TiffRoute::Grey8: return "8-bit grey";
    case TiffRoute::Inverted: return "8-bit grey, 0 white";
    case TiffRoute::Palette8: return "8-bit palette";
    case TiffRoute::Grey16: return "16-bit grey";
    default: break;
    }
    const std::string kind = l.floating ? intText(l.bits) + "-bit floating-point " : intText(l.bits) + "-bit ";
    return kind + (l.samples == 4 ? "RGBA" : "RGB");
}

std::string sampleNames(const TiffLayout &l)
{
    switch (l.route) {
    case TiffRoute::Bits:
    case TiffRoute::Grey8:
    case TiffRoute::Inverted:
    case TiffRoute::Grey16: return "grey";
    case TiffRoute::Palette8: return "palette index";
    default: return l.samples == 4 ? "red, green, blue, alpha" : "red, green, blue";
    }
}

// The file kept open, and the strips or tiles last decoded: pixels along a
// row, or near one, cost no decoding. The strips decoded may be libtiff's
// cuts of the file's; asFile() tells the file's.
class TiffChunks {
public:
    explicit TiffChunks(const QString &path) : tiff_(openTiff(path)), asFile_(openTiff(path, true))
    {
        // Both handles are needed: tiff_ to decode, asFile_ to number and place strips as the file
        // does. If one failed to open, the throw still closes the other, as the members are
        // already built.
        if (!tiff_ || !asFile_)
            throw Unreadable("libtiff cannot read its header");
    }
    TIFF *tiff() const { return tiff_.get(); }
    TIFF *asFile() const { return asFile_.get(); }

    // Returns the decoded bytes of a strip or tile, decoding only when kept_ does not hold it. The
    // number must come from tiff(), not asFile(), because the read goes through tiff() and the two
    // may number strips differently.
    const std::vector<unsigned char> &chunk(std::uint32_t number, bool tiled)
    {
        if (const std::vector<unsigned char> *kept = kept_.find(number))
            return *kept;
        std::vector<unsigned char> bytes = kept_.spare();
        // The buffer takes the full size of a strip or tile, the most libtiff may write into it.
        bytes.resize(static_cast<std::size_t>(tiled ? TIFFTileSize64(tiff()) : TIFFStripSize64(tiff())));
        const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff(), number, bytes.data(), static_cast<tmsize_t>(bytes.size()))
                                   : TIFFReadEncodedStrip(tiff(), number, bytes.data(), static_cast<tmsize_t>(bytes.size()));
        // Thrown before keep(), so a piece that failed to decode is never found in kept_ later.
        if (got < 0)
            throw Unreadable(std::string("libtiff finds its ") + (tiled ? "tile " : "strip ") + intText(number) + " damaged");
        // Cut to what was decoded, so that callers can check a pixel's place against the real
        // length. The last strip is often short: 100 rows in strips of 16 leave it 4.
        bytes.resize(static_cast<std::size_t>(got));
        return kept_.keep(number, std::move(bytes));
    }

private:
    TiffHandle tiff_;
    TiffHandle asFile_;
    KeptChunks kept_;
};

// Answers for one file with the layout it had when opened. explainPixel() is const yet opens the
// file on demand, which is why the handles and their lock are mutable.
class TiffSource final : public FileSource {
public:
    TiffSource(const QString &path, const FileStamp &stamp, const TiffLayout &layout)
        : FileSource(path, stamp), l_(layout)
    {
    }

private:
    std::string describe() const override
    {
        const std::string stored = std::string(l_.separate ? "in separate planes, " : "") + (l_.tiled
            ? "in tiles of " + intText(l_.tileWidth) + " × " + intText(l_.tileLength)
            : "in strips of " + intText(l_.rowsPerStrip) + (l_.rowsPerStrip == 1 ? " row" : " rows"));
        return "\"" + fileName(path()) + "\" is a " + (l_.bigEndian ? "big-endian" : "little-endian") + " TIFF of "
            + intText(l_.width) + " × " + intText(l_.height) + " " + colourName(l_) + ", " + compressionName(l_.compression)
            + ", " + stored + ": libtiff decodes the " + (l_.tiled ? "tile" : "strip") + " that holds the pixel.";
    }

    std::array<std::int64_t, 2> sizeAtOpen() const override { return {l_.width, l_.height}; }

    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        // Held for the whole call: the libtiff handles and the kept chunks change as they are
        // read, and explainPlanes() and paletteColour() use them without locking for themselves.
        const std::lock_guard lock(mutex_);
        if (!chunks_) {
            // Stays local until the layout has been compared, so a changed file leaves chunks_
            // empty and the next question opens and checks it anew.
            auto chunks = std::make_unique<TiffChunks>(path());
            // Read through asFile(), as tiffSource() read l_; the other handle may report smaller
            // strips, and an unchanged file would then compare as changed.
            const TiffLayout now = tiffLayout(chunks->asFile());
            if (!(now == l_))
                throw Changed(now.width != 0 && now.height != 0
                                  ? "it is now a TIFF of " + intText(now.width) + " × " + intText(now.height) + " " + colourName(now)
                                  : "libtiff no longer finds the picture's size in it");
            chunks_ = std::move(chunks);
        }
        TIFF *tiff = chunks_->tiff();
        const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
        if (l_.separate)
            return explainPlanes(e, ux, uy);
        const unsigned pixelBits = l_.planeBits();
        ExplainPart where{"In the file", {}};
        // Named and placed as the file's strip; read from libtiff's.
        const TiffPlace inFile = l_.placeOf(chunks_->asFile(), ux, uy);
        // The same sample, placed by libtiff's own strips. With rows of 3000 bytes, row 101 of one
        // large strip starts at byte 303000 of it; if libtiff cuts that strip into pieces of 2
        // rows, the row is in strip 50, at byte 3000. number and at must be used together, as must
        // fileChunk and inFileChunk.
        const TiffPlace decoded = l_.placeOf(tiff, ux, uy);
        const std::uint32_t number = decoded.chunk, fileChunk = inFile.chunk;
        const std::uint64_t at = decoded.offset, inFileChunk = inFile.offset;
        const auto rowBytes = static_cast<std::uint64_t>(l_.tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff));
        if (l_.tiled)
            where.steps.push_back({"Pixel " + placeText(x, y) + " lies in tile " + intText(number) + ", whose top left is "
                                       + placeText(static_cast<int>(inFile.left), static_cast<int>(inFile.top)) + ", as its pixel",
                                   placeText(static_cast<int>(ux - inFile.left), static_cast<int>(uy - inFile.top))});
        else
            where.steps.push_back({"Row " + intText(y) + " lies in strip " + intText(fileChunk) + " (rows " + intText(inFile.top) + " to "
                                       + intText(std::min(inFile.top + l_.rowsPerStrip, l_.height) - 1) + "), as its row",
                                   intText(uy - inFile.top)});
        const std::string chunkName = l_.tiled ? "tile" : "strip";
        // Spells out the sum placeOf() made for the file's strip or tile, so the text and
        // inFileChunk must agree. At 1 bit a pixel, column 13 gives 13 × 1 / 8 = 1, the second
        // byte of the row.
        const NumberedText within = intText(static_cast<std::int64_t>(rowBytes)) + " × " + intText(uy - inFile.top)
            + " + " + intText(ux - inFile.left) + " × " + intText(pixelBits) + " / 8"
            + (pixelBits < 8 ? " (truncated)" : "");
        const std::vector<unsigned char> &chunk = chunks_->chunk(number, l_.tiled);
        // A 1-bit pixel would give 0 bytes by the division, yet one whole byte has to be read for
        // it.
        const std::size_t pixelBytes = std::max(1u, pixelBits / 8);
        // Checked against the decoded length before any pointer into the chunk is used.
        if (at + pixelBytes > chunk.size())
            throw Unreadable("its " + chunkName + " " + intText(fileChunk) + " is shorter than its rows");
        // Only uncompressed samples lie in the file as they are, so only then can the pixel be
        // given a byte position in the file.
        if (l_.compression == COMPRESSION_NONE) {
            const std::uint64_t start = TIFFGetStrileOffset(chunks_->asFile(), fileChunk);
            where.steps.push_back({"The pixel's first byte: the " + chunkName + " starts at byte " + intText(static_cast<std::int64_t>(start))
                                       + ", + " + within,
                                   intText(static_cast<std::int64_t>(start + inFileChunk))});
            // These bytes are read from the file again and stand in its own order, while libtiff
            // gives samples in the host's. A 16-bit 0x1234 shows here as 12 34 in a big-endian
            // file and as 34 12 in a little-endian one.
            std::ifstream in(encodedName(path()).toStdString(), std::ios::binary);
            where.steps.push_back({std::string("Its bytes there, in hex") + (l_.bits > 8 ? (l_.bigEndian ? ", high byte first" : ", low byte first") : ""),
                                   hexBytes(bytesAt(in, start + inFileChunk, pixelBytes))});
        } else {
            where.steps.push_back({"libtiff decompresses the " + chunkName + "; the pixel's first byte in it: " + within,
                                   intText(static_cast<std::int64_t>(inFileChunk))});
        }
        const unsigned char *pixel = chunk.data() + at;
        if (l_.route == TiffRoute::Bits) {
            // Counted from the start of the tile or row: column 13 gives 13 % 8 = 5, so bit 7 − 5
            // = 2.
            const int bit = 7 - static_cast<int>((l_.tiled ? ux % l_.tileWidth : ux) % 8);
            const int set = (pixel[0] >> bit) & 1;
            where.steps.push_back({"The byte in binary", binaryText(pixel[0])});
            where.steps.push_back({"The pixel's bit, the first pixel in the highest bit: bit " + intText(bit), intText(set)});
            e.parts.push_back(std::move(where));
            // White when the bit and the photometric agree: a 1 where 0 is black, or a 0 where 0
            // is white. The other two pairings are black.
            const int grey = (set == 1) == (l_.photometric == PHOTOMETRIC_MINISBLACK) ? 255 : 0;
            e.parts.push_back({"Red, green and blue", {{intText(set) + (grey ? " is white" : " is black"), rgbText({grey, grey, grey})}}});
            return {grey, grey, grey};
        }
        // Four places are enough, as the routes explained here have 1, 3 or 4 samples;
        // sampleText() fills them while it builds the text.
        std::array<double, 4> sample{};
        NumberedText samples;
        const int sampleBytes = l_.bits / 8;
        for (int c = 0; c < l_.samples; ++c)
            samples += (c ? " " : "") + sampleText(pixel + c * sampleBytes, sample[static_cast<std::size_t>(c)]);
        where.steps.push_back({"Its samples (" + sampleNames(l_) + ")" + (l_.floating ? "" : ", in hex"), samples});
        e.parts.push_back(std::move(where));
        return colourOf(e, sample);
    }

    // Each sample of a pixel in separate planes: in its plane's strip or tile,
    // at the pixel's place there.
    Rgb explainPlanes(Explanation &e, std::uint32_t ux, std::uint32_t uy) const
    {
        // Runs under the lock explainPixel() holds, with chunks_ already set.
        TIFF *tiff = chunks_->tiff();
        // Separate planes have a traced route only with three samples of 8, 16 or 32 bits, so this
        // is 1, 2 or 4.
        const unsigned sampleBytes = l_.bits / 8u;
        const std::string chunkName = l_.tiled ? "tile" : "strip";
        const TiffPlace first = l_.placeOf(tiff, ux, uy, 0); // every plane's piece is laid out alike
        const std::uint32_t left = first.left, top = first.top;
        const auto rowBytes = static_cast<std::uint64_t>(l_.tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff));
        const std::uint64_t at = first.offset;
        const NumberedText within = intText(static_cast<std::int64_t>(rowBytes)) + " × " + intText(uy - top) + " + "
            + intText(ux - left) + " × " + intText(sampleBytes);
        ExplainPart where{"In the file", {}};
        if (l_.tiled)
            where.steps.push_back({"Each sample lies in a plane of its own. Pixel " + placeText(static_cast<int>(ux), static_cast<int>(uy))
                                       + " lies in each plane's tile whose top left is "
                                       + placeText(static_cast<int>(left), static_cast<int>(top)) + ", as its pixel",
                                   placeText(static_cast<int>(ux - left), static_cast<int>(uy - top))});
        else
            where.steps.push_back({"Each sample lies in a plane of its own. Row " + intText(uy) + " lies in each plane's strip of rows "
                                       + intText(top) + " to " + intText(std::min(top + l_.rowsPerStrip, l_.height) - 1) + ", as its row",
                                   intText(uy - top)});
        std::ifstream in;
        // For compressed files the stream stays closed, and the loop below does not touch it.
        if (l_.compression == COMPRESSION_NONE)
            in.open(QFile::encodeName(path()).toStdString(), std::ios::binary);
        std::array<double, 4> sample{};
        NumberedText samples;
        for (std::uint16_t c = 0; c < l_.samples; ++c) {
            // Only the number differs between planes. With 100 rows in strips of 20, each plane
            // has 5 strips, so row 45 lies in strips 2, 7 and 12 for red, green and blue.
            const std::uint32_t number = l_.placeOf(tiff, ux, uy, c).chunk;
            const std::vector<unsigned char> &chunk = chunks_->chunk(number, l_.tiled);
            // Each plane's piece is decoded separately, so each length is checked, though the
            // offset is shared.
            if (at + sampleBytes > chunk.size())
                throw Unreadable("its " + chunkName + " " + intText(number) + " is shorter than its rows");
            samples += (c ? " " : "") + sampleText(chunk.data() + at, sample[c]);
            const NumberedText which = "The " + std::string(c < 3 ? std::array{"red", "green", "blue"}[c] : "alpha")
                + " sample, in plane " + intText(c) + ", " + chunkName + " " + intText(number);
            if (l_.compression == COMPRESSION_NONE) {
                const std::uint64_t start = TIFFGetStrileOffset(tiff, number);
                where.steps.push_back({which + ": the " + chunkName + " starts at byte " + intText(static_cast<std::int64_t>(start))
                                           + ", + " + within,
                                       intText(static_cast<std::int64_t>(start + at))});
                where.steps.push_back({std::string("Its bytes there, in hex") + (l_.bits > 8 ? (l_.bigEndian ? ", high byte first" : ", low byte first") : ""),
                                       hexBytes(bytesAt(in, start + at, sampleBytes))});
            } else {
                where.steps.push_back({which + ": libtiff decompresses the " + chunkName + "; the sample's first byte in it: " + within,
                                       intText(static_cast<std::int64_t>(at))});
            }
        }
        where.steps.push_back({"Its samples (" + sampleNames(l_) + ")" + (l_.floating ? "" : ", in hex"), samples});
        e.parts.push_back(std::move(where));
        return colourOf(e, sample);
    }

    // A sample as libtiff gives it, in the host's order: its text, and its value.
    NumberedText sampleText(const unsigned char *s, double &value) const
    {
        // The order of the tests matters: 8 bits first, then 16-bit floats, then the remaining
        // floats, which are 32 bits wide; what is left is 16-bit integers. A double holds each of
        // these values exactly.
        if (l_.bits == 8) {
            value = s[0];
            return hexText(s[0], 2);
        }
        if (l_.floating && l_.bits == 16) {
            qfloat16 half;
            // Copied rather than read through a cast pointer, as the sample may not be aligned for
            // its type.
            std::memcpy(&half, s, sizeof half);
            value = static_cast<float>(half);
            return singleText(static_cast<float>(half));
        }
        if (l_.floating) {
            float single = 0;
            std::memcpy(&single, s, sizeof single);
            value = single;
            return singleText(single);
        }
        std::uint16_t wide = 0;
        std::memcpy(&wide, s, sizeof wide);
        value = wide;
        return hexText(wide, 4);
    }

    // Turns the samples into the colour and appends the parts that show how. Grey and palette
    // routes return from the switch using the first sample alone; the three RGB routes go on to
    // the loop, one part for each channel.
    Rgb colourOf(Explanation &e, const std::array<double, 4> &sample) const
    {
        const auto v = static_cast<unsigned>(sample[0]);
        switch (l_.route) {
        case TiffRoute::Grey8:
            e.parts.push_back({"Red, green and blue, from the grey", {{"An 8-bit grey is the value as it is", intText(v)}}});
            return {static_cast<int>(v), static_cast<int>(v), static_cast<int>(v)};
        case TiffRoute::Inverted: {
            const int grey = 255 - static_cast<int>(v);
            e.parts.push_back({"Red, green and blue, from the grey", {{"0 is white: 255 − " + intText(v), intText(grey)}}});
            return {grey, grey, grey};
        }
        case TiffRoute::Palette8:
            return paletteColour(e, v);
        case TiffRoute::Grey16: {
            ExplainPart part{"Red, green and blue, from the grey", {}};
            // narrowed() writes its steps into the part, so the part is moved into the explanation
            // only afterwards.
            const int grey = narrowed(part, v);
            e.parts.push_back(std::move(part));
            return {grey, grey, grey};
        }
        default:
            break;
        }
        Rgb rgb{};
        for (int c = 0; c < 3; ++c) {
            const double s = sample[static_cast<std::size_t>(c)];
            ExplainPart part{channelName(kExplainedChannels[static_cast<std::size_t>(c)]), {}};
            if (l_.route == TiffRoute::Rgb8)
                part.steps.push_back({"An 8-bit sample is the value as it is", intText(static_cast<int>(s))});
            // narrowed() and fromFloat() add their own steps as they compute, while the 8-bit
            // route had its step added just above.
            rgb[static_cast<std::size_t>(c)] = l_.route == TiffRoute::Rgb8 ? static_cast<int>(s)
                : l_.route == TiffRoute::Rgb16                          ? narrowed(part, static_cast<unsigned>(s))
                                                                    : fromFloat(part, static_cast<float>(s));
            e.parts.push_back(std::move(part));
        }
        // The loop has just pushed three parts, so back() is the last colour channel's part and
        // the note on alpha ends the explanation.
        if (l_.samples == 4)
            e.parts.back().steps.push_back({"Alpha goes to the fourth byte, apart from the colour", ""});
        return rgb;
    }

    static int narrowed(ExplainPart &part, unsigned v)
    {
        part.steps.push_back({"The 16-bit sample", intText(v)});
        return narrowedSample(part, v);
    }

    static int fromFloat(ExplainPart &part, float v)
    {
        // Clamped before scaling, so 1.7 becomes 1 and gives 255. Halves round away from zero: 0.5
        // × 255 = 127.5 gives 128.
        const float clamped = std::clamp(v, 0.0f, 1.0f);
        const float scaled = clamped * 255.0f;
        const int byte = static_cast<int>(std::lround(scaled));
        part.steps.push_back({"The sample", singleText(v)});
        // The step appears only when clamping altered the value.
        if (clamped != v)
            part.steps.push_back({"Outside 0 to 1: clamped", singleText(clamped)});
        part.steps.push_back({"× 255 in single precision = " + singleText(scaled) + ", rounded to nearest", intText(byte)});
        return byte;
    }

    Rgb paletteColour(Explanation &e, unsigned index) const
    {
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        // The colormap comes as three arrays, one for each colour, which belong to libtiff and
        // last as long as the handle. This route has 8-bit indices, so each array has 256 entries
        // and index stays within them.
        if (!TIFFGetField(chunks_->tiff(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            throw Unreadable("its colormap is missing");
        ExplainPart entry{"Colormap entry " + intText(index), {}};
        entry.steps.push_back({"Its 16-bit red, green and blue, in hex",
                               hexText(red[index], 4) + " " + hexText(green[index], 4) + " " + hexText(blue[index], 4)});
        // The shift truncates: 0xABCD gives 0xAB, or 171. It differs from the rounding of 16-bit
        // samples, as 0x00FF gives 0 here where round(v / 257) would give 1.
        const Rgb rgb{red[index] >> 8, green[index] >> 8, blue[index] >> 8};
        entry.steps.push_back({"Each keeps its high byte (the low byte is dropped)", rgbText(rgb)});
        e.parts.push_back(std::move(entry));
        return rgb;
    }

    // The layout at opening; the file must still match it when explainPixel() first opens it.
    TiffLayout l_;
    mutable std::mutex mutex_;
    // Empty until a first question has found the layout unchanged, then kept for later ones;
    // reached only under mutex_.
    mutable std::unique_ptr<TiffChunks> chunks_;
};

bool isTiff(const QString &path)
{
    QFile file;
    if (!openToRead(file, path))
        return false;
    // The four bytes are the byte order, II for little-endian or MM for big-endian, then 42 (*)
    // for classic TIFF or 43 (+) for BigTIFF in that order. The explicit length 4 keeps the zero
    // bytes, at which a plain string would end. A file shorter than four bytes matches none.
    const QByteArray head = file.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) || head == QByteArray("II+\0", 4)
        || head == QByteArray("MM\0+", 4);
}

std::string whyDecoded(const TiffLayout &l)
{
    return "a TIFF of " + intText(l.samples) + " sample" + (l.samples == 1 ? "" : "s") + " of " + intText(l.bits)
        + " bits a pixel (photometric " + intText(l.photometric) + "), which libtiff's or Qt's conversions turned "
          "into colour; Pixtarel does not trace this layout's pixels back to the file's bytes";
}

} // namespace

// Gives null for a file that is not a TIFF or cannot be opened, so only TIFFs are answered for
// here. The checks run from the signature to the route, and each failure past the first still
// yields a source that states its reason.
std::shared_ptr<const PictureSource> tiffSource(const QString &path, const FileStamp &stamp)
{
    if (!isTiff(path))
        return nullptr;
    // Opened with the file's own strips, so that the layout's rowsPerStrip is the one describe()
    // and the steps quote.
    const TiffHandle tiff = openTiff(path, true);
    if (!tiff)
        return decodedSource(path, "a TIFF picture that libtiff cannot read again");
    const TiffLayout layout = tiffLayout(tiff.get());
    // Must come before a TiffSource is made: placeOf() divides by the tile sizes, and chunkRows()
    // is 0 when either of them is.
    if (layout.width == 0 || layout.height == 0 || layout.chunkRows() == 0)
        return decodedSource(path, "a TIFF picture whose size, or that of its strips or tiles, libtiff does not find");
    if (layout.route == TiffRoute::Decoded)
        return decodedSource(path, whyDecoded(layout));
    // The handle used here closes on return; the source opens its own at the first question.
    return std::make_shared<TiffSource>(path, stamp, layout);
}

} // namespace pixtarel
