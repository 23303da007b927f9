/*
 * Takes a file's size and modification time, to the nanosecond, from stat, which follows symbolic
 * links to their target.
 */
#include "fileio/shared/FileStamp.h"

#include "fileio/FileNames.h"

#include <sys/stat.h>

namespace pixtarel {

std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat status {};
    if (::stat(encodedName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

} // namespace pixtarel
