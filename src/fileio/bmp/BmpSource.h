// Where a pixel of a bitmap came from: its field read again at its byte
// offset, or, for run-length data, the code that gave it, found by the same
// walk through the codes the reader paints by; then the palette entry or the
// masks that made it a colour.
#pragma once

#include "core/PictureSource.h"
#include "fileio/bmp/BmpReader.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <memory>

namespace pixtarel {

// The source of the bitmap whose layout the reader gave.
std::shared_ptr<const PictureSource> bmpSource(const QString &path, const FileStamp &stamp, const BmpLayout &layout);

} // namespace pixtarel
