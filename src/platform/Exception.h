// The errors that handlers raise for the application to show: every one
// carries the message the user reads.
#pragma once

#include <QString>

#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// Text that is not a whole number in the signed 32-bit range.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
