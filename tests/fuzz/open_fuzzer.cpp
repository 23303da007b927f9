// Fuzz target for the whole open path: the bytes, as a file, opened by
// loadPicture as File, Open and the batch tool open it, in every format the
// program reads and with its own limits. It must give a table within those
// limits or refuse with a FileError; nothing else. Pixels of what it opened
// are then explained from the file, and again once the file's bytes have
// changed under the same size and time of change (as cp -p, tar or rsync -t
// leave a replaced file): the explanation may only say so.
#include "FuzzApplication.h"
#include "fileio/ImageFile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// One file, written again for each input and removed at the end.
struct Input {
    QString path;
    ~Input() { QFile::remove(path); }
} input;

// The corners and the middle, as the Pixel Inspector explains them.
void explainSome(const pixtarel::PictureSource &source, const pixtarel::PixelRows &rows)
{
    const int w = rows.width(), h = rows.height();
    for (const auto &[x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}, {w - 1, 0}, {0, h - 1}}) {
        const pixtarel::Explanation e = source.explain(rows, x, y);
        if (e.notes.empty() && e.parts.empty())
            std::abort();
    }
}

// A few of the file's bytes changed in place, the size and the time of
// change kept: one in the header's reach, one anywhere.
void changeUnderTheSameStamp(const std::uint8_t *data, std::size_t size)
{
    struct stat before {};
    if (size == 0 || ::stat(input.path.toLocal8Bit().constData(), &before) != 0)
        return;
    const int fd = ::open(input.path.toLocal8Bit().constData(), O_WRONLY);
    if (fd < 0)
        std::abort();
    const std::size_t at[] = {(size * 7 + 16) % std::min<std::size_t>(size, 40), (size * 131 + data[0]) % size};
    for (const std::size_t offset : at) {
        const unsigned char changed = static_cast<unsigned char>(data[offset] ^ (0x5A + offset));
        if (::pwrite(fd, &changed, 1, static_cast<off_t>(offset)) != 1)
            std::abort();
    }
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, input.path.toLocal8Bit().constData(), times, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    makeFuzzApplication();
    input.path = QDir::temp().filePath(QStringLiteral("pixtarel-open-fuzz-%1").arg(::getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        QFile file(input.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
            std::abort();
    }
    try {
        const pixtarel::OpenedPicture opened = pixtarel::loadPictureWithSource(input.path);
        const pixtarel::PixelRows &rows = opened.rows;
        if (rows.empty() || !pixtarel::fitsImageLimit(rows.width(), rows.height()))
            std::abort();
        // Each row's ends, so that the sanitizers check the table's bounds;
        // every byte would take seconds on the largest pictures.
        unsigned sum = 0;
        for (int y = 0; y < rows.height(); ++y)
            sum += rows[y][0] + rows[y][rows.rowBytes() - 1];
        volatile unsigned sink = sum;
        (void)sink;
        if (opened.source) {
            explainSome(*opened.source, rows);
            changeUnderTheSameStamp(data, size);
            explainSome(*opened.source, rows);
        }
    } catch (const pixtarel::FileError &) {
    }
    return 0;
}
