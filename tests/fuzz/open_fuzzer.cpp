// Fuzz target for the whole open path: the bytes, as a file, opened by
// loadPicture as File, Open and the batch tool open it, in every format the
// program reads and with its own limits. It must give a table within those
// limits or refuse with a FileError; nothing else.
#include "FuzzApplication.h"
#include "fileio/ImageFile.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// One file, written again for each input and removed at the end.
struct Input {
    QString path;
    ~Input() { QFile::remove(path); }
} input;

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
        const pixtarel::PixelRows rows = pixtarel::loadPicture(input.path);
        if (rows.empty() || !pixtarel::fitsImageLimit(rows.width(), rows.height()))
            std::abort();
        // Each row's ends, so that the sanitizers check the table's bounds;
        // every byte would take seconds on the largest pictures.
        unsigned sum = 0;
        for (int y = 0; y < rows.height(); ++y)
            sum += rows[y][0] + rows[y][rows.rowBytes() - 1];
        volatile unsigned sink = sum;
        (void)sink;
    } catch (const pixtarel::FileError &) {
    }
    return 0;
}
