// Where a pixel of a GIF picture came from: the index the frame's LZW codes
// gave it, found by the same walk through the codes the reader decodes by,
// and the colour table entry that index chose, with its bytes.
#pragma once

#include "core/PictureSource.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <memory>

namespace pixtarel {

// The source of a GIF file; none when the file is no GIF.
std::shared_ptr<const PictureSource> gifSource(const QString &path, const FileStamp &stamp);

} // namespace pixtarel
