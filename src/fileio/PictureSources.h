// Where a pixel of an opened picture came from in its file: each format's
// source (bmp/, png/, gif/, tiff/, netpbm/) reads the pixel's field again,
// walking the file as that format's reader walked it; formats whose pixels a
// decoder computes from many bytes say what the decoder did. Nothing is kept
// for each pixel.
#pragma once

#include "core/PictureSource.h"
#include "fileio/bmp/BmpReader.h"
#include "fileio/shared/FileStamp.h"

#include <QString>

#include <memory>

namespace pixtarel {

// The source of the picture opened from path; layout is the bitmap
// reader's (headerBytes 0 when the file was no bitmap).
std::shared_ptr<const PictureSource> pictureSource(const QString &path, const FileStamp &stamp,
                                                   const BmpLayout &layout);

} // namespace pixtarel
