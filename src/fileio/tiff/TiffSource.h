// Where a pixel of a TIFF file came from: its samples in the strip or tile
// that holds them, decoded again by libtiff, and the arithmetic by which the
// reader made them a byte.
#pragma once

#include "core/PictureSource.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <memory>

namespace pixtarel {

// The source of a TIFF file; none when the file is no TIFF.
std::shared_ptr<const PictureSource> tiffSource(const QString &path, const FileStamp &stamp);

} // namespace pixtarel
