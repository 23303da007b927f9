// What made a pixel of a WebP picture: libwebp's decoder, from many of the
// file's bytes, lossy or lossless.
#pragma once

#include "core/PictureSource.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <memory>

namespace pixtarel {

// The source of a WebP file; none when the file is no WebP.
std::shared_ptr<const PictureSource> webpSource(const QString &path, const FileStamp &stamp);

} // namespace pixtarel
