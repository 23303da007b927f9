/*
 * Wraps a pixel table's rows in a QImage without copying; a heap-held shared owner, deleted by the
 * image's cleanup function, keeps them alive.
 */
#include "shell/view/TableImage.h"

#include <memory>

namespace pixtarel {

QImage imageOver(const PixelRows &table)
{
    using Owner = std::shared_ptr<const void>;
    return QImage(table[0], table.width(), table.height(), static_cast<qsizetype>(table.rowBytes()),
                  QImage::Format_RGB32, [](void *owner) { delete static_cast<Owner *>(owner); },
                  new Owner(table.owner()));
}

} // namespace pixtarel
