// Where a pixel of an opened picture came from in its file: a bitmap's
// field read again at its byte offset (through the run-length codes for a
// compressed one), a PNG's row decoded again by libpng, or the decoder that
// made the pixel of many bytes. Nothing is kept for each pixel.
#pragma once

#include "core/PictureSource.h"
#include "fileio/BmpReader.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace pixtarel {

// A file as it was when it was opened, to tell when it has changed since.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0; // of the last change
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// The file's stamp now; none when it is gone or cannot be looked at.
std::optional<FileStamp> stampOf(const QString &path);

// The source of the picture opened from path; layout is the bitmap
// reader's (headerBytes 0 when the file was no bitmap).
std::shared_ptr<const PictureSource> pictureSource(const QString &path, const FileStamp &stamp,
                                                   const BmpLayout &layout);

} // namespace pixtarel
