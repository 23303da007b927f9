// A pixel table as a Qt image, so that a view shows the table's own memory.
#pragma once

#include "core/PixelRows.h"

#include <QImage>

namespace pixtarel {

// An RGB32 image over the table's memory, which it keeps alive; read-only,
// so that Qt copies it before any write. The table's fourth bytes must all
// be 0xFF, as RGB32 requires.
QImage imageOver(const PixelRows &table);

} // namespace pixtarel
