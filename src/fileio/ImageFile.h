// Picture files: plain bitmaps through our own reader, everything else Qt
// reads through Qt's; saving is atomic.
#pragma once

#include "core/PictureSource.h"
#include "core/PixelRows.h"

#include <QImage>
#include <QString>

#include <functional>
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
// The same, with where its pixels came from in the file, to explain them.
OpenedPicture loadPictureWithSource(const QString &path);

// A save given up because `abandon` asked for it: nothing was written
// under the file's name.
class SaveAbandoned : public FileError {
public:
    explicit SaveAbandoned(const QString &fileName)
        : FileError(QStringLiteral("Cannot save \"%1\": the save was interrupted; nothing was written.").arg(fileName))
    {
    }
};

// Writes the image in the format that the name's extension selects, into a
// temporary file beside it that then replaces the old one at once. A failed
// or abandoned save leaves any existing file as it was and no temporary
// file behind. `abandon`, when given, is asked before the writing, at each
// write until it says yes (nothing more is written then, though the encoder
// runs to its end), and one last time once the new file is on the disk,
// before it replaces the old: a yes abandons the save and throws
// SaveAbandoned. After that last look the save completes.
void savePicture(const QImage &image, const QString &path, const std::function<bool()> &abandon = {});

} // namespace pixtarel
