// Painting a pixel table into a view's bitmap.
#pragma once

#include "core/PixelRows.h"
#include "platform/TBitmap.h"

namespace pixtarel {

// Paints the top-left width x height pixels of table into bitmap, each as
// the view colour red + green * 256 + blue * 65536; the fourth byte is
// ignored, and pixels outside the bitmap are not drawn. The result is what
// one canvas write per pixel would give, done a line at a time.
// A second bitmap of the same size, when given, receives the same pixels.
void paintTable(TBitmap &bitmap, const PixelRows &table, int width, int height, TBitmap *twin = nullptr);

} // namespace pixtarel
