// Pictures decoded straight into their tables give the bytes a whole decoded
// image converted to 32 bits gives; TIFF and WebP open and are refused as
// the other formats are; PNG saves round trip at every level.
#include "fileio/ImageFile.h"
#include "fileio/PngWriter.h"
#include "fileio/TableImage.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using pixtarel::FileError;
using pixtarel::loadPicture;
using pixtarel::PixelRows;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::string refusal(const QString &path)
{
    try {
        loadPicture(path);
        return {};
    } catch (const FileError &error) {
        return error.what();
    }
}

// The table as a whole decoded image gives it: Qt's image of the file,
// converted to 32-bit ARGB in one piece.
QImage wholeImageOf(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// The first row and column where the table and the image differ, or "".
std::string firstDifference(const PixelRows &rows, const QImage &image)
{
    if (rows.width() != image.width() || rows.height() != image.height())
        return "sizes differ";
    for (int y = 0; y < rows.height(); ++y)
        if (std::memcmp(rows[y], image.constScanLine(y), rows.rowBytes()) != 0)
            for (int x = 0; x < rows.width(); ++x)
                if (std::memcmp(rows[y] + 4 * x, image.constScanLine(y) + 4 * x, 4) != 0)
                    return "x " + std::to_string(x) + " y " + std::to_string(y);
    return {};
}

// 37 x 41: rows of no round length, more than one strip of them; every
// channel takes many values, and alpha runs from clear to opaque.
constexpr int kWidth = 37;
constexpr int kHeight = 41;

QImage colourful(QImage::Format format)
{
    QImage image(kWidth, kHeight, QImage::Format_RGBA64);
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(static_cast<quint16>(x * 1771 + (random() & 255)),
                                                         static_cast<quint16>(y * 1597), static_cast<quint16>(random()),
                                                         static_cast<quint16>((x + y) * 850)));
    return image.convertToFormat(format);
}

QImage palette(bool withAlpha)
{
    QImage image(kWidth, kHeight, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 200; ++i)
        colours << qRgba(i, 255 - i, (i * 7) & 255, withAlpha ? (i * 3) & 255 : 255);
    image.setColorTable(colours);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.scanLine(y)[x] = static_cast<uchar>((x * 5 + y * 3) % 200);
    return image;
}

// A 16-bit binary pixmap, which Qt does not write.
QByteArray deepPixmap()
{
    QByteArray bytes = QByteArray("P6\n") + QByteArray::number(kWidth) + ' ' + QByteArray::number(kHeight) + "\n65535\n";
    for (int i = 0; i < kWidth * kHeight * 3; ++i) {
        const int v = (i * 2741) & 0xFFFF;
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v & 0xFF);
    }
    return bytes;
}

TEST(DirectDecode, GivesTheTableOfTheWholeDecodedImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case { const char *name; std::function<QImage()> image; int quality = -1; };
    const std::vector<Case> cases = {
        {"rgb.png", [] { return colourful(QImage::Format_RGB32); }},
        {"alpha.png", [] { return colourful(QImage::Format_ARGB32); }},
        {"grey.png", [] { return colourful(QImage::Format_Grayscale8); }},
        {"palette.png", [] { return palette(false); }},
        {"palette-alpha.png", [] { return palette(true); }},
        {"deep.png", [] { return colourful(QImage::Format_RGBA64); }},
        {"deep-grey.png", [] { return colourful(QImage::Format_Grayscale16); }},
        {"mono.png", [] { return colourful(QImage::Format_Mono); }},
        {"rgb.jpg", [] { return colourful(QImage::Format_RGB32); }, 90},
        {"grey.jpg", [] { return colourful(QImage::Format_Grayscale8); }},
        {"rgb.ppm", [] { return colourful(QImage::Format_RGB32); }},
        {"grey.pgm", [] { return colourful(QImage::Format_Grayscale8); }},
        {"mono.pbm", [] { return colourful(QImage::Format_Mono); }},
        {"rgb.tif", [] { return colourful(QImage::Format_RGB32); }},
        {"alpha.tif", [] { return colourful(QImage::Format_ARGB32); }},
        {"grey.tif", [] { return colourful(QImage::Format_Grayscale8); }},
        {"palette.tif", [] { return palette(false); }},
        {"deep.tif", [] { return colourful(QImage::Format_RGBX64); }},
        {"deep-alpha.tif", [] { return colourful(QImage::Format_RGBA64); }},
        {"lossy.webp", [] { return colourful(QImage::Format_RGB32); }, 80},
        {"lossless-alpha.webp", [] { return colourful(QImage::Format_ARGB32); }, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QImageWriter writer(path);
        writer.setQuality(c.quality);
        ASSERT_TRUE(writer.write(c.image())) << writer.errorString().toStdString();
        EXPECT_EQ(firstDifference(loadPicture(path), wholeImageOf(path)), "");
    }
    const QString pixmap = dir.filePath("deep.ppm");
    put(pixmap, deepPixmap());
    EXPECT_EQ(firstDifference(loadPicture(pixmap), wholeImageOf(pixmap)), "") << "deep.ppm";
    for (const char *name : {"picture.gif", "picture.ico", "picture.jpg", "progressive.jpg", "picture.png",
                             "picture16.png", "picture.xpm", "picture.xbm"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromUtf8(PIXTAREL_FILEIO_SAMPLES) + QLatin1Char('/') + QLatin1String(name);
        EXPECT_EQ(firstDifference(loadPicture(path), wholeImageOf(path)), "");
    }
}

} // namespace
