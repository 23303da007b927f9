// Where a pixel of a PBM, PGM or PPM file came from: its samples at their
// byte offset after the text header (the numbers read in turn for the text
// forms), and the arithmetic by which Qt's reader scales them by the file's
// maxval to a byte.
#pragma once

#include "core/PictureSource.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <memory>

namespace pixtarel {

// The source of a P1 to P6 file; none when the file is no such picture.
std::shared_ptr<const PictureSource> netpbmSource(const QString &path, const FileStamp &stamp);

} // namespace pixtarel
