// File names as the system holds them: bytes, UTF-8 as a rule but not
// always. A name's text keeps each byte that is not part of valid UTF-8 as
// a lone surrogate, U+DC80 to U+DCFF, so that a name read from the system
// goes back to it byte for byte, and no two names share a text.
#pragma once

#include <string>
#include <string_view>

namespace pixtarel {

std::u16string nameText(std::string_view bytes);
std::string nameBytes(std::u16string_view text);

// Whether c stands for the byte c − 0xDC00 of a name that is not UTF-8.
constexpr bool isNameByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

} // namespace pixtarel
