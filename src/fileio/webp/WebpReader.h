// WebP pictures decoded by libwebp straight into a table's rows.
#pragma once

#include "core/PixelRows.h"

#include <QIODevice>
#include <QString>

namespace pixtarel {

// The picture in the WebP file (an animation's first frame on its canvas),
// as blue, green, red, alpha. Throws FileError naming the file when the
// picture is damaged.
PixelRows readWebp(const QString &path, QIODevice &file);

} // namespace pixtarel
