// WebP pictures decoded by libwebp straight into a table's rows.
#pragma once

#include "core/PixelRows.h"

#include <QIODevice>
#include <QString>

#include <optional>

namespace pixtarel {

// The still picture in the WebP file, as blue, green, red, alpha; nothing
// for an animation, which Qt's reader takes (its first frame). Throws
// FileError naming the file when the picture is damaged.
std::optional<PixelRows> readWebp(const QString &path, QIODevice &file);

} // namespace pixtarel
