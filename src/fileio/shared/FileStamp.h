// A file as it was when it was opened, to tell when it has changed since.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pixtarel {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0; // of the last change
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// The file's stamp now; none when it is gone or cannot be looked at.
std::optional<FileStamp> stampOf(const QString &path);

} // namespace pixtarel
