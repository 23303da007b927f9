#pragma once

#include <QString>

#include <cstdint>

// Leading spaces, an optional sign, then decimal digits within the signed
// 32-bit range and nothing after them. Anything else throws EConvertError
// whose message quotes the text.
std::int32_t StrToInt(const QString &text);
