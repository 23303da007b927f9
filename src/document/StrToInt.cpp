/*
 * Reads a whole number from text in one pass from left to right: spaces, a sign, then digits up to
 * the end.
 */
#include "document/StrToInt.h"

#include <cstdint>

std::int32_t StrToInt(const QString &text)
{
    const auto refuse = [&text] {
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Refuses empty text, spaces alone and a sign alone.
    if (i == text.size())
        throw refuse();
    // Accumulate the magnitude in 64 bits so the range test cannot overflow.
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            throw refuse();
        magnitude = magnitude * 10 + (c - u'0');
        // Tested after each digit, so magnitude stays far below the 64-bit limit. "-2147483648"
        // passes; "2147483648" is refused at its last digit.
        if (magnitude > limit)
            throw refuse();
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}
