// Saving a pixel table, without a copy where its fourth bytes are already opaque.
#pragma once

#include "core/PixelRows.h"

#include <QImage>
#include <QString>

#include <functional>

namespace pixtarel {

// Writes the table's colours in the format the name's extension selects,
// as savePicture does (abandon included); the fourth bytes are not written.
void saveTable(const PixelRows &table, const QString &path, const std::function<bool()> &abandon = {});

} // namespace pixtarel
