// GIF pictures decoded straight into a table's rows: the first picture on its
// logical screen, with no image of Qt's in between.
#pragma once

#include "core/PixelRows.h"

#include <QIODevice>

#include <optional>

namespace pixtarel {

// The first picture of the GIF file on its logical screen, as blue, green,
// red, alpha: the bytes Qt's GIF reader gives once its image is converted to
// 32-bit ARGB, its leniencies included (codes beyond the table, indexes
// beyond the colour table, frames larger than the screen or off it). Files
// that reader treats in ways of its own are not decoded but left to it
// (nullopt): damaged compressed data, extension blocks too short for what
// they carry, a screen it would not allocate, a background drawn from a local
// colour table not yet read, a header of another name, a file cut short. Reads from the file's start and leaves the file
// there; throws std::bad_alloc when the table cannot be had.
std::optional<PixelRows> readGif(QIODevice &file);

} // namespace pixtarel
