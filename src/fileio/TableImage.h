// Pixel tables as Qt images, to show and to save them without a copy where
// the table's fourth bytes are already opaque.
#pragma once

#include "core/PixelRows.h"

#include <QImage>
#include <QString>

#include <functional>

namespace pixtarel {

// An RGB32 image over the table's memory, which it keeps alive; read-only,
// so that Qt copies it before any write. The table's fourth bytes must all
// be 0xFF, as RGB32 requires.
QImage imageOver(const PixelRows &table);

// Writes the table's colours in the format the name's extension selects,
// as savePicture does (abandon included); the fourth bytes are not written.
void saveTable(const PixelRows &table, const QString &path, const std::function<bool()> &abandon = {});

} // namespace pixtarel
