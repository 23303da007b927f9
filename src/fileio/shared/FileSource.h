// What the sources of opened pictures share: a file looked at again when a
// pixel is explained, the value it gives set against the picture's, and the
// small printing helpers of their steps.
#pragma once

#include "core/PictureSource.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <array>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixtarel::source {

// The file could not be read again as it was read at Open.
class Unreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file read again is no longer the picture explained: the same stamp,
// but another size, format or layout of samples. The message says what.
class Changed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Rgb = std::array<int, 3>; // red, green, blue

// At least `digits` hex digits, upper case.
NumberedText hexText(std::uint64_t value, int digits);
// Bytes as the file holds them, in hex: "1F 3A 7C".
NumberedText hexBytes(const std::vector<unsigned char> &bytes);
// The lowest `count` bits of value, highest first, in groups of four from
// the right when grouped: "0111 1100 0001 1111".
NumberedText bitsText(std::uint32_t value, int count, bool grouped = false);
// A field of `count` bits as a step's value: "0101 = 5"; a single bit is
// only its value.
NumberedText fieldText(std::uint32_t value, int count);
// A quotient to two decimals, to see which way it rounds; in full where
// two decimals would hide that.
NumberedText aboutText(double value);
NumberedText rgbText(const Rgb &rgb);
std::string fileName(const QString &path);
// A 16-bit sample narrowed to a byte, round(v / 257), as Qt's conversions
// narrow it; the step added to part.
int narrowedSample(ExplainPart &part, unsigned v);
// count bytes at offset; throws Unreadable when the file ends before them.
std::vector<unsigned char> bytesAt(std::istream &in, std::uint64_t offset, std::size_t count);

// What every source does around its own reading: the file looked at again,
// and the value it gives set against the picture's.
class FileSource : public PictureSource {
public:
    FileSource(const QString &path, const FileStamp &stamp) : path_(path), stamp_(stamp) {}

    Explanation explain(const PixelRows &loaded, int x, int y) const final;

protected:
    const QString &path() const { return path_; }
    // The file opened again to read its bytes; throws Unreadable when it cannot be.
    std::ifstream reopened() const;
    // A line on what the file is.
    virtual std::string describe() const = 0;
    // The picture's width and height as the file gave them at Open.
    virtual std::array<std::int64_t, 2> sizeAtOpen() const = 0;
    // Adds the steps from the file's bytes to the pixel's value, and
    // returns that value. Throws Unreadable, or Changed when what it reads
    // again (size, format, layout of samples) is not what it read at Open.
    virtual Rgb explainPixel(Explanation &e, int x, int y) const = 0;

private:
    QString path_;
    FileStamp stamp_;
};

// Pictures whose pixels a decoder computed from many of the file's bytes, or
// that are not traced back to them: what decoded them, and how. format reads
// "a JPEG picture: libjpeg computed ...".
std::shared_ptr<const PictureSource> decodedSource(const QString &path, std::string format);

} // namespace pixtarel::source
