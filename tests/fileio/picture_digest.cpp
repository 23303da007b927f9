// Opens each file named on the command line as File, Open does and prints
// one line per file: its size and a digest of every byte of its table, or
// the message it was refused with. Runs under differently filled heaps
// must print the same lines.
#include "fileio/ImageFile.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        try {
            const pixtarel::PixelRows rows = pixtarel::loadPicture(path);
            std::uint64_t digest = 1469598103934665603u; // FNV-1a
            for (int y = 0; y < rows.height(); ++y)
                for (std::size_t b = 0; b < rows.rowBytes(); ++b)
                    digest = (digest ^ rows[y][b]) * 1099511628211u;
            std::printf("%s: %d x %d %016llx\n", argv[i], rows.width(), rows.height(),
                        static_cast<unsigned long long>(digest));
        } catch (const pixtarel::FileError &error) {
            std::printf("%s: %s\n", argv[i], error.what());
        }
    }
    return 0;
}
