// A typed whole number, read as the window's prompt and the batch tool's
// steps read it.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// Text that is not a whole number in the signed 32-bit range; the message
// quotes it.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Leading spaces, an optional sign, then decimal digits within the signed
// 32-bit range and nothing after them. Anything else throws EConvertError
// whose message quotes the text.
std::int32_t StrToInt(const QString &text);
