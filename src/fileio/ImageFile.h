// Picture files: plain bitmaps through our own reader, everything else Qt
// reads through Qt's; saving is atomic.
#pragma once

#include "core/PixelRows.h"

#include <QImage>
#include <QString>

#include <stdexcept>

namespace pixtarel {

// A picture that cannot be read or written; the message names the file and
// says why, in words a user can act on.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The picture in the file, as 32-bit blue, green, red, fourth byte. Throws
// FileError naming the file and the reason when it cannot be had.
PixelRows loadPicture(const QString &path);

// Writes the image in the format that the name's extension selects. A
// failed or interrupted save leaves any existing file as it was.
void savePicture(const QImage &image, const QString &path);

} // namespace pixtarel
