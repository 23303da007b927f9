#include "fileio/TableImage.h"

#include "core/OpaqueCopy.h"
#include "fileio/ImageFile.h"

#include <memory>

namespace pixtarel {

namespace {

// The writer reads the table's own memory, kept alive while it writes.
QImage imageOver(const PixelRows &table)
{
    using Owner = std::shared_ptr<const void>;
    return QImage(table[0], table.width(), table.height(), static_cast<qsizetype>(table.rowBytes()),
                  QImage::Format_RGB32, [](void *owner) { delete static_cast<Owner *>(owner); },
                  new Owner(table.owner()));
}

} // namespace

void saveTable(const PixelRows &table, const QString &path, const std::function<bool()> &abandon)
{
    if (isOpaque(table)) {
        savePicture(imageOver(table), path, abandon);
        return;
    }
    PixelRows opaque = table.clone();
    makeOpaque(opaque);
    savePicture(imageOver(opaque), path, abandon);
}

} // namespace pixtarel
