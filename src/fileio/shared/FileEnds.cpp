#include "fileio/shared/FileEnds.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pixtarel {
namespace {

constexpr qint64 kPiece = qint64{1} << 20;

std::uint32_t be32(const unsigned char *b)
{
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// Exactly n bytes at the file's position, or false.
bool readExactly(QIODevice &file, unsigned char *into, qint64 n)
{
    return file.read(reinterpret_cast<char *>(into), n) == n;
}

// Whether the file ends with an intact end chunk: then it is whole, and a
// chunk that seems to run past its end has a damaged length.
bool endsWithPngEnd(QIODevice &file, qint64 n)
{
    static constexpr unsigned char kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    unsigned char last[sizeof kEnd];
    return n >= 8 + qint64{sizeof kEnd} && file.seek(n - qint64{sizeof kEnd}) && readExactly(file, last, sizeof last)
        && std::memcmp(last, kEnd, sizeof kEnd) == 0;
}

// Every chunk up to the end chunk present and intact, each sum checked as
// its bytes pass. libpng would meet such damage with a failure that says
// nothing of what it was.
QString pngStopsShort(QIODevice &file)
{
    const qint64 n = file.size();
    std::vector<unsigned char> piece(kPiece);
    qint64 at = 8;
    if (!file.seek(at))
        return truncatedReason();
    while (at + 12 <= n) {
        unsigned char head[8];
        if (!readExactly(file, head, 8))
            return truncatedReason();
        const std::uint32_t length = be32(head);
        if (length > static_cast<std::uint64_t>(n - at - 12))
            return length > 0x7FFFFFFFu || endsWithPngEnd(file, n) ? badChunkLengthReason() : truncatedReason();
        uLong sum = ::crc32(0, head + 4, 4);
        for (qint64 left = length; left > 0;) {
            const qint64 take = std::min(left, kPiece);
            if (!readExactly(file, piece.data(), take))
                return truncatedReason();
            sum = ::crc32_z(sum, piece.data(), static_cast<z_size_t>(take));
            left -= take;
        }
        unsigned char stored[4];
        if (!readExactly(file, stored, 4))
            return truncatedReason();
        if (sum != be32(stored))
            return damagedReason();
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return {};
        at += 12 + qint64{length};
    }
    return truncatedReason();
}

// In entropy-coded data 0xFF is always followed by 0x00 or a restart marker,
// so the end-of-image marker cannot appear there by accident: a start of
// scan followed by an end of image is a whole file.
bool jpegReachesItsEnd(QIODevice &file)
{
    std::vector<unsigned char> piece(kPiece);
    bool scan = false;
    unsigned char previous = 0;
    for (qint64 got; (got = file.read(reinterpret_cast<char *>(piece.data()), kPiece)) > 0;)
        for (qint64 i = 0; i < got; ++i) {
            const unsigned char b = piece[static_cast<std::size_t>(i)];
            if (previous == 0xFF) {
                if (!scan && b == 0xDA)
                    scan = true;
                else if (scan && b == 0xD9)
                    return true;
            }
            previous = b;
        }
    return false;
}

// The blocks up to the end of the first picture's data must be there.
bool gifReachesItsFirstPicturesEnd(const unsigned char *b, qsizetype n)
{
    qsizetype at = 13;
    if (n < at)
        return false;
    if (b[10] & 0x80)
        at += 3 * (qsizetype{2} << (b[10] & 7));
    auto skipSubBlocks = [&]() {
        while (at < n && b[at] != 0)
            at += 1 + b[at];
        if (at >= n)
            return false;
        ++at;
        return true;
    };
    while (at < n) {
        if (b[at] == 0x21) { // extension
            at += 2;
            if (!skipSubBlocks())
                return false;
        } else if (b[at] == 0x2C) { // image
            if (at + 10 > n)
                return false;
            const unsigned char flags = b[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 * (qsizetype{2} << (flags & 7));
            ++at; // code size
            return skipSubBlocks();
        } else {
            return false; // trailer or damage before any picture
        }
    }
    return false;
}

// The RIFF header states the file's length; a WebP decoder told of fewer
// bytes says only that it wants more.
bool webpReachesItsEnd(QIODevice &file)
{
    unsigned char head[12];
    if (!readExactly(file, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0)
        return false;
    const std::uint64_t stated = 8 + (std::uint64_t{head[4]} | std::uint64_t{head[5]} << 8 | std::uint64_t{head[6]} << 16
                                      | std::uint64_t{head[7]} << 24);
    return static_cast<std::uint64_t>(file.size()) >= stated;
}

// Every value the first directory points at, and every strip or tile of
// its picture, lies within the file: libtiff reads what a cut file lacks as
// zeros or goes on without it. (BigTIFF is left to libtiff.)
bool tiffReachesItsEnd(QIODevice &file)
{
    const qint64 n = file.size();
    unsigned char head[8];
    if (!readExactly(file, head, sizeof head))
        return false;
    const bool little = head[0] == 'I';
    const auto u16 = [&](const unsigned char *b) { return little ? b[0] | b[1] << 8 : b[0] << 8 | b[1]; };
    const auto u32 = [&](const unsigned char *b) {
        return little ? std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24
                      : be32(b);
    };
    if (u16(head + 2) != 42)
        return true;
    unsigned char countBytes[2];
    const qint64 directory = u32(head + 4);
    if (!file.seek(directory) || !readExactly(file, countBytes, 2))
        return false;
    const int entries = u16(countBytes);
    std::vector<unsigned char> table(static_cast<std::size_t>(entries) * 12);
    if (!readExactly(file, table.data(), static_cast<qint64>(table.size())))
        return false;
    static constexpr int kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    // The values of an entry: in the entry when they fit in 4 bytes.
    const auto values = [&](const unsigned char *entry, std::vector<std::uint32_t> &into) {
        const int type = u16(entry + 2);
        const std::uint32_t count = u32(entry + 4);
        const int size = type < 13 ? kTypeBytes[type] : 0;
        if (size == 0 || count > static_cast<std::uint64_t>(n))
            return count == 0 || size == 0;
        const std::uint64_t bytes = std::uint64_t{count} * static_cast<std::uint64_t>(size);
        std::vector<unsigned char> data(bytes);
        if (bytes <= 4)
            std::copy_n(entry + 8, bytes, data.begin()); // none at all for a count of 0
        else if (u32(entry + 8) + bytes > static_cast<std::uint64_t>(n) || !file.seek(u32(entry + 8))
                 || !readExactly(file, data.data(), static_cast<qint64>(bytes)))
            return false;
        into.clear();
        if (type == 3 || type == 4)
            for (std::uint32_t i = 0; i < count; ++i)
                into.push_back(type == 3 ? u16(data.data() + 2 * i) : u32(data.data() + 4 * i));
        return true;
    };
    std::vector<std::uint32_t> offsets, counts, scratch;
    for (int i = 0; i < entries; ++i) {
        const unsigned char *entry = table.data() + 12 * i;
        const int tag = u16(entry);
        if (!values(entry, tag == 273 || tag == 324 ? offsets : tag == 279 || tag == 325 ? counts : scratch))
            return false;
    }
    for (std::size_t i = 0; i < std::min(offsets.size(), counts.size()); ++i)
        if (std::uint64_t{offsets[i]} + counts[i] > static_cast<std::uint64_t>(n))
            return false;
    return true;
}

QString whyFromTheStart(const QByteArray &format, QIODevice &file)
{
    if (format == "jpeg" || format == "jpg")
        return jpegReachesItsEnd(file) ? QString() : truncatedReason();
    if (format == "png")
        return pngStopsShort(file);
    if (format == "tiff" || format == "tif")
        return tiffReachesItsEnd(file) ? QString() : truncatedReason();
    if (format == "webp")
        return webpReachesItsEnd(file) ? QString() : truncatedReason();
    if (format == "gif") {
        const QByteArray bytes = file.readAll();
        return gifReachesItsFirstPicturesEnd(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size())
            ? QString()
            : truncatedReason();
    }
    if (format == "xbm")
        return file.readAll().contains('}') ? QString() : truncatedReason();
    return {}; // the other decoders fail on a short read
}

} // namespace

QString whyItStopsShort(const QByteArray &format, QIODevice &file)
{
    if (!file.seek(0))
        return truncatedReason();
    const QString why = whyFromTheStart(format, file);
    file.seek(0);
    return why;
}

} // namespace pixtarel
