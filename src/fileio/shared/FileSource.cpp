/*
 * Explains a pixel of an opened picture by reading its file again. FileSource::explain first
 * checks the bounds, the stamp and the size, and only then lets a subclass's explainPixel work out
 * the value from the bytes, to compare it with the one in memory. Readers such as bytesAt report
 * trouble by throwing Unreadable or Changed, which explain turns into notes. The text helpers
 * return NumberedText, which carries the numbers along with the words. DecodedSource stands apart:
 * it never opens the file.
 */
#include "fileio/shared/FileSource.h"

#include "fileio/FileNames.h"

#include <QFileInfo>

#include <cstdio>
#include <utility>

namespace pixtarel::source {

// At least `digits` hex digits, upper case.
NumberedText hexText(std::uint64_t value, int digits)
{
    // Kept first, because the loop below shifts value down to 0.
    const std::uint64_t number = value;
    std::string text;
    // The body runs once even for 0, which gives "0" and not an empty text.
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    // The signed comparison comes before the unsigned subtraction, which would wrap for a text
    // already long enough. 0xA with 2 digits becomes "0A".
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return {std::move(text), static_cast<std::int64_t>(number)};
}

// Bytes as the file holds them, in hex: "1F 3A 7C".
NumberedText hexBytes(const std::vector<unsigned char> &bytes)
{
    NumberedText text;
    for (const unsigned char b : bytes)
        text += (text.empty() ? "" : " ") + hexText(b, 2);
    return text;
}

// The lowest `count` bits of value, highest first, in groups of four from
// the right when grouped: "0111 1100 0001 1111".
NumberedText bitsText(std::uint32_t value, int count, bool grouped)
{
    NumberedText text;
    // A 32-bit shift by 32 is undefined, hence the separate mask for a full word; a count of 5
    // gives (1 << 5) - 1 = 31.
    text.numbers.push_back(std::int64_t{value & (count >= 32 ? ~0u : (1u << count) - 1)});
    for (int bit = count - 1; bit >= 0; --bit) {
        text += (value >> bit) & 1 ? '1' : '0';
        if (grouped && bit > 0 && bit % 4 == 0)
            text += ' ';
    }
    return text;
}

NumberedText fieldText(std::uint32_t value, int count)
{
    // Only bitsText masks the value, so a caller must pass one with no bits above `count`, or the
    // two sides of the equals sign disagree.
    return count == 1 ? intText(value) : bitsText(value, count) + " = " + intText(value);
}

// A quotient to two decimals, to see which way it rounds; in full where
// two decimals would hide that.
NumberedText aboutText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.2f", value);
    // 2.499 and 2.501 both print as "2.50" yet round to different integers, so such quotients are
    // shown in full.
    return std::string(text).ends_with(".50") ? doubleText(value) : shownAs(text, value);
}

NumberedText rgbText(const Rgb &rgb)
{
    return intText(rgb[0]) + ", " + intText(rgb[1]) + ", " + intText(rgb[2]);
}

std::string fileName(const QString &path)
{
    return QFileInfo(path).fileName().toStdString();
}

int narrowedSample(ExplainPart &part, unsigned v)
{
    // Rounds v / 257 without a division: 128 gives 65535 >> 16 = 0, and 129 gives 65790 >> 16 = 1.
    // For v up to 65535 the sum fits in 32 bits.
    const int byte = static_cast<int>((v * 255 + 32895) >> 16);
    part.steps.push_back({"Narrowed to a byte: " + intText(v) + " × 255 / 65535 = " + intText(v) + " / 257 ≈ "
                              + aboutText(v / 257.0) + ", rounded to nearest",
                          intText(byte)});
    return byte;
}

std::vector<unsigned char> bytesAt(std::istream &in, std::uint64_t offset, std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    // An earlier read past the end leaves the stream failed, and seekg would then do nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(in.gcount()) != count)
        throw Unreadable("it ends before byte " + intText(static_cast<std::int64_t>(offset + count)));
    return bytes;
}

std::ifstream FileSource::reopened() const
{
    std::ifstream in(encodedName(path_).toStdString(), std::ios::binary);
    if (!in)
        throw Unreadable("it cannot be opened");
    return in;
}

Explanation FileSource::explain(const PixelRows &loaded, int x, int y) const
{
    if (auto outside = outsideOf(loaded.width(), loaded.height(), x, y))
        return *outside;
    Explanation e;
    const Rgb held = rgbAt(loaded, x, y);
    // Set before the file is looked at, so the early returns below still carry a value.
    e.value = held;
    e.notes.push_back(describe());
    const std::optional<FileStamp> now = stampOf(path_);
    if (!now) {
        e.notes.push_back("The file is gone since it was opened, so its bytes cannot be read again; the value "
                          "is the one read then.");
        return e;
    }
    if (*now != stamp_) {
        e.notes.push_back("The file has changed since it was opened (its size or time of change differs), so "
                          "its bytes no longer say where the value came from; the value is the one read then.");
        return e;
    }
    // Drops steps that explainPixel may have added before it threw; the notes stay.
    const auto changed = [&](const std::string &what) {
        e.parts.clear();
        e.notes.push_back("The file changed since it was opened (" + what
                          + "), though its size and time of change are the same, so its bytes no longer say where "
                            "the value came from; the value is the one read then.");
    };
    // Checked before explainPixel, so that x and y also lie within the picture the file described.
    const std::array<std::int64_t, 2> opened = sizeAtOpen();
    if (opened[0] != loaded.width() || opened[1] != loaded.height()) {
        changed("its header says " + intText(opened[0]) + " × " + intText(opened[1]) + " pixels, the picture read is "
                + intText(loaded.width()) + " × " + intText(loaded.height()));
        return e;
    }
    try {
        const Rgb computed = explainPixel(e, x, y);
        // A mismatch adds a note but keeps the steps and the value in memory.
        if (computed != held)
            e.notes.push_back("The file now gives " + rgbText(computed) + " here, but the picture read at Open holds "
                              + rgbText(held) + ": the file was rewritten in place since.");
    } catch (const Changed &what) {
        changed(what.what());
    } catch (const Unreadable &why) {
        e.parts.clear();
        e.notes.push_back(std::string("The file cannot be read again (") + why.what() + "); the value is the one read then.");
    }
    return e;
}

namespace {

// Pictures whose pixels a decoder computed, or that are not traced: a line
// on what decoded them.
class DecodedSource final : public PictureSource {
public:
    DecodedSource(const QString &path, std::string format) : path_(path), format_(std::move(format)) {}

    // Needs only the loaded rows, so it still answers when the file is gone or changed.
    Explanation explain(const PixelRows &loaded, int x, int y) const override
    {
        if (auto outside = outsideOf(loaded.width(), loaded.height(), x, y))
            return *outside;
        Explanation e;
        e.notes.push_back("\"" + fileName(path_) + "\" is " + format_ + ".");
        e.value = rgbAt(loaded, x, y);
        return e;
    }

private:
    QString path_;
    std::string format_;
};

} // namespace

std::shared_ptr<const PictureSource> decodedSource(const QString &path, std::string format)
{
    return std::make_shared<DecodedSource>(path, std::move(format));
}

} // namespace pixtarel::source
