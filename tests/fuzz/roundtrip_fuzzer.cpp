// Fuzz target for saving and opening again: a picture made from the bytes
// is saved by savePicture as the window and the batch tool save the right
// view (32-bit, opaque), in the format the first byte picks, then opened by
// loadPicture. Formats that keep every colour must give back every pixel;
// the others at least the picture's size.
#include "FuzzApplication.h"
#include "fileio/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

struct Format {
    const char *extension;
    bool keepsColours;
};
const Format kFormats[] = {
    {"bmp", true}, {"png", true}, {"ppm", true}, {"xpm", true}, {"ico", true},
    {"jpg", false}, {"pgm", false}, {"pbm", false}, {"xbm", false},
};

QString folder;

// Width and height from the second and third bytes, the pixels' blue,
// green and red from the rest, round and round.
QImage pictureFrom(const std::uint8_t *data, std::size_t size)
{
    const int width = 1 + (size > 1 ? data[1] % 64 : 0);
    const int height = 1 + (size > 2 ? data[2] % 64 : 0);
    QImage image(width, height, QImage::Format_RGB32);
    const std::uint8_t *pixels = data + std::min<std::size_t>(size, 3);
    const std::size_t count = size > 3 ? size - 3 : 0;
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int channel[3] = {};
            for (int &c : channel)
                c = count == 0 ? 0 : pixels[at++ % count];
            line[x] = qRgb(channel[2], channel[1], channel[0]);
        }
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    makeFuzzApplication();
    folder = QDir::temp().filePath(QStringLiteral("pixtarel-roundtrip-fuzz-%1").arg(::getpid()));
    QDir().mkpath(folder);
    std::atexit([] { QDir(folder).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Format &format = kFormats[(size > 0 ? data[0] : 0) % std::size(kFormats)];
    const QImage image = pictureFrom(data, size);
    const QString path = folder + QStringLiteral("/picture.") + QLatin1String(format.extension);
    try {
        pixtarel::savePicture(image, path);
    } catch (const pixtarel::FileError &) {
        return 0; // a format this Qt does not write
    }
    const pixtarel::PixelRows rows = pixtarel::loadPicture(path); // anything thrown is a finding
    if (rows.width() != image.width() || rows.height() != image.height())
        std::abort();
    if (!format.keepsColours)
        return 0;
    for (int y = 0; y < rows.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < rows.width(); ++x) {
            const std::uint8_t *p = rows[y] + 4 * x;
            if (p[0] != qBlue(line[x]) || p[1] != qGreen(line[x]) || p[2] != qRed(line[x]) || p[3] != 255)
                std::abort();
        }
    }
    return 0;
}
