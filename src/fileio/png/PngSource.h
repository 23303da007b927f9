// Where a pixel of a PNG file came from: its row decoded again by libpng (the
// rows in the file's order, interlaced pictures pass by pass), its samples
// there, the palette entry they index, and the arithmetic by which the
// readers make them a byte.
#pragma once

#include "core/PictureSource.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace pixtarel {

// The source of a PNG file; none when the file is no PNG.
std::shared_ptr<const PictureSource> pngSource(const QString &path, const FileStamp &stamp);
// The same for a PNG stream from byte `start` of the file (inside a bitmap);
// none when no PNG starts there.
std::shared_ptr<const PictureSource> pngSource(const QString &path, const FileStamp &stamp, std::uint64_t start);

} // namespace pixtarel
