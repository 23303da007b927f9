#include "fileio/TableImage.h"

#include "core/OpaqueCopy.h"
#include "fileio/ImageFile.h"

#include <QFileInfo>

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

// The program's own writers read only the colours: the fourth bytes need
// neither a look nor a copy.
bool writesColoursOnly(const QString &path)
{
    const QString format = QFileInfo(path).suffix().toLower();
    return format == QLatin1String("bmp") || format == QLatin1String("png");
}

} // namespace

void saveTable(const PixelRows &table, const QString &path, const std::function<bool()> &abandon)
{
    if (writesColoursOnly(path) || isOpaque(table)) {
        savePicture(imageOver(table), path, abandon);
        return;
    }
    PixelRows opaque = table.clone();
    makeOpaque(opaque);
    savePicture(imageOver(opaque), path, abandon);
}

} // namespace pixtarel
