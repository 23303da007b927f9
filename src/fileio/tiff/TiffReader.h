// RGB and RGBA TIFF of more than 8 bits a channel (16-bit integers, 16- or
// 32-bit floats), contiguous or in separate planes, and 8-bit RGB in tiles,
// decoded by libtiff a band of rows at a time into a table (16-bit grey and
// the other 8-bit layouts Qt decodes into the table's own rows). Each band
// is laid out as Qt's own image of the file and converted to the table's
// bytes by Qt's conversion, so the table is the one Qt's whole image of 8 or
// 16 bytes a pixel would give (16-bit channels become round(v / 257)),
// without that image in between; separate planes are first gathered into
// that image's rows, which Qt's reader would fill from the first plane alone.
#pragma once

#include "core/PixelRows.h"

#include <QIODevice>
#include <QImage>

namespace pixtarel {

enum class DeepTiff {
    Decoded,  // the rows hold the picture
    Failed,   // damaged: libtiff could not read it, or it lacks channels Qt would widen
    LeftToQt, // not a layout read here; nothing was allocated
};

// Decodes the TIFF file's first picture, from the file's start, into rows
// made here; `format` is the one Qt's reader names for it. Pictures Qt's
// reader fails are Failed; so are those it would fill with unset memory.
DeepTiff readDeepTiff(QIODevice &file, QImage::Format format, PixelRows &rows);

} // namespace pixtarel
