#include "fileio/gif/GifSource.h"

namespace pixtarel {

std::shared_ptr<const PictureSource> gifSource(const QString &, const FileStamp &)
{
    return nullptr;
}

} // namespace pixtarel
