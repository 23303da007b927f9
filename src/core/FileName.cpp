/*
 * Turns a name's bytes into UTF-16 text and back without loss. nameText walks the bytes with
 * utf8At, which recognises one whole sequence or returns 0; then a single byte becomes a lone
 * surrogate and the walk resumes at the next. nameBytes reverses both cases, re-encoding code
 * points through appendUtf8. The round trip rests on utf8At being strict: if it accepted a second
 * spelling of a code point, nameBytes would write different bytes.
 */
#include "core/FileName.h"

#include <cstdint>

namespace pixtarel {
namespace {

// The length of the valid UTF-8 sequence at the start of bytes and its code
// point; 0 when it is none (overlong forms and surrogates are none).
std::size_t utf8At(std::string_view bytes, char32_t &point)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // Reads the first byte unchecked, so bytes must not be empty.
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only points past
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (byte(i) & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below the minimum 0x800, and ED A0 80 to the surrogate 0xD800;
    // both are refused here.
    if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(std::string &out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

std::u16string nameText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = utf8At(bytes, point);
        if (length == 0) {
            // ASCII bytes always decode, so this byte is at least 0x80 and the result passes
            // isNameByte.
            text += static_cast<char16_t>(0xDC00 + static_cast<std::uint8_t>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        if (point >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(point);
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string nameBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Consuming both halves matters: in D800 DC80, which is U+10080, the second half alone
        // would pass for a kept byte.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(bytes, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (isNameByte(c)) {
            bytes += static_cast<char>(c - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            appendUtf8(bytes, 0xFFFD); // no name gives such a text
        } else {
            appendUtf8(bytes, c);
        }
    }
    return bytes;
}

} // namespace pixtarel
