#include "core/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pixtarel {
namespace {

// Large blocks, so that a picture of hundreds of MB takes a few hundred
// writes; a small file gets a buffer of its own size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The bytes still to fill the disk for tests; negative: no limit.
std::atomic<std::int64_t> diskLeftForTests = -1;

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPart(const std::string &path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Why a file could not even be begun at path.
std::string whyNotBegun(const std::string &path, int error)
{
    const std::string folder = folderOf(path);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return "the folder \"" + lastPart(folder) + "\" does not exist";
    if (!S_ISDIR(status.st_mode))
        return "\"" + lastPart(folder) + "\" is not a folder";
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return "a folder of that name is in the way";
    if (error == EACCES || error == EPERM)
        return ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0
            ? "permission to write it is denied"
            : "permission to write in its folder is denied";
    return writeReason(error);
}

bool writeAll(int fd, const char *data, std::size_t size, int &error)
{
    while (size > 0) {
        std::size_t chunk = std::min<std::size_t>(size, SSIZE_MAX);
        bool full = false;
        if (const std::int64_t left = diskLeftForTests.load(); left >= 0) {
            if (left == 0) {
                error = ENOSPC;
                return false;
            }
            full = static_cast<std::uint64_t>(left) < chunk;
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(left));
            diskLeftForTests -= static_cast<std::int64_t>(chunk);
        }
        const ssize_t done = ::write(fd, data, chunk);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        if (full && size > 0) {
            error = ENOSPC;
            return false;
        }
    }
    return true;
}

} // namespace

std::string writeReason(int error)
{
    switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EROFS: return "the disk is read-only";
    case EFBIG: return "the file would be larger than the system allows";
    case EIO: return "the disk reported an error while writing";
    case EACCES:
    case EPERM: return "permission to write it is denied";
    case ENOMEM: return "there is not enough memory";
    default: {
        std::string text = std::strerror(error);
        if (!text.empty())
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

SafeFile::SafeFile(std::string path, bool executable) : path_(std::move(path))
{
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        if (char *target = ::realpath(path_.c_str(), nullptr)) {
            path_ = target;
            std::free(target);
        }
    // What rename would otherwise meet only at the end, or allow though
    // the old file is read-only.
    if (::stat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw WriteError(EISDIR, whyNotBegun(path_, EISDIR));
    if (::access(path_.c_str(), F_OK) == 0 && ::access(path_.c_str(), W_OK) != 0)
        throw WriteError(EACCES, whyNotBegun(path_, EACCES));
    // A name of our own beside the file, so that the rename stays within
    // one file system; the system's umask applies to a new file's mode.
    static std::atomic<unsigned> made = 0;
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = path_ + "." + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".tmp";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
            const int error = errno;
            temporary_.clear();
            throw WriteError(error, whyNotBegun(path_, error));
        }
    }
    struct stat old {};
    const bool replaces = ::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replaces || executable) {
        struct stat created {};
        mode_t mode = replaces ? old.st_mode & 07777 : (::fstat(fd_, &created) == 0 ? created.st_mode & 07777 : 0644);
        if (executable)
            mode |= S_IXUSR;
        ::fchmod(fd_, mode); // as the old file's, where the system lets us
    }
}

SafeFile::~SafeFile()
{
    cancel();
}

void SafeFile::cancel()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

void SafeFile::fail(int error)
{
    cancel();
    throw WriteError(error, writeReason(error));
}

void SafeFile::writeOut(const char *data, std::size_t size)
{
    int error = 0;
    if (!writeAll(fd_, data, size, error))
        fail(error);
}

void SafeFile::write(const void *data, std::size_t size)
{
    if (fd_ < 0)
        throw WriteError(EBADF, writeReason(EBADF));
    const char *bytes = static_cast<const char *>(data);
    // A block or more with nothing waiting goes straight from the caller's
    // bytes, whole: a writer that makes its own blocks is not copied.
    if (buffer_.empty() && size >= kBlockBytes) {
        writeOut(bytes, size);
        return;
    }
    if (buffer_.size() + size <= kBlockBytes) {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
        return;
    }
    if (buffer_.capacity() < kBlockBytes)
        buffer_.reserve(kBlockBytes);
    const std::size_t room = kBlockBytes - buffer_.size();
    buffer_.insert(buffer_.end(), bytes, bytes + room);
    writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    bytes += room;
    size -= room;
    // Whole blocks go straight from the caller's bytes.
    const std::size_t whole = size / kBlockBytes * kBlockBytes;
    if (whole > 0)
        writeOut(bytes, whole);
    buffer_.assign(bytes + whole, bytes + size);
}

void SafeFile::sync()
{
    if (fd_ < 0)
        throw WriteError(EBADF, writeReason(EBADF));
    if (!buffer_.empty())
        writeOut(buffer_.data(), buffer_.size());
    buffer_ = {};
    // Filesystems that keep nothing to sync (some pseudo ones) say EINVAL.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        fail(errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR)
        fail(errno);
}

void SafeFile::replace()
{
    if (temporary_.empty() || fd_ >= 0)
        throw WriteError(EBADF, writeReason(EBADF));
    if (::rename(temporary_.c_str(), path_.c_str()) != 0)
        fail(errno);
    temporary_.clear();
    // The new name on the disk too: a save that returns survives a power cut.
    const int folder = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const int synced = ::fsync(folder);
        const int error = errno;
        ::close(folder);
        if (synced != 0 && error != EINVAL)
            throw WriteError(error, writeReason(error));
    }
}

void writeSafely(const std::string &path, std::string_view bytes, bool executable)
{
    SafeFile file(path, executable);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

void fillDiskAfterForTests(std::optional<std::uint64_t> bytes)
{
    diskLeftForTests = bytes ? static_cast<std::int64_t>(*bytes) : -1;
}

} // namespace pixtarel
