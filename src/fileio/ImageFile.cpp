#include "fileio/ImageFile.h"

#include "fileio/BmpReader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

namespace pixtarel {
namespace {

FileError cannotOpen(const QString &path, const QString &reason)
{
    return FileError(QStringLiteral("Cannot open \"%1\": %2.").arg(QFileInfo(path).fileName(), reason));
}

QString sizeText(std::int64_t width, std::int64_t height)
{
    return QStringLiteral("%1 × %2").arg(width).arg(height);
}

PixelRows readThroughQt(const QString &path)
{
    // Qt's own default limit (256 MB) would refuse pictures we can hold.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxImagePixels * kBytesPerPixel / (1024 * 1024)) + 1);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        throw cannotOpen(path, QStringLiteral("it is not a picture file that can be read"));
    const QSize declared = reader.size();
    if (declared.isValid() && !fitsImageLimit(declared.width(), declared.height()))
        throw cannotOpen(path, QStringLiteral("the picture is %1 pixels, larger than the program can hold")
                                   .arg(sizeText(declared.width(), declared.height())));
    QImage image = reader.read();
    if (image.isNull())
        throw cannotOpen(path, reader.errorString().isEmpty() ? QStringLiteral("the picture could not be read")
                                                              : reader.errorString().toLower());
    if (!fitsImageLimit(image.width(), image.height()))
        throw cannotOpen(path, QStringLiteral("the picture is %1 pixels, larger than the program can hold")
                                   .arg(sizeText(image.width(), image.height())));
    // ARGB32 stores blue, green, red, alpha: the alpha becomes the fourth byte.
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        throw std::bad_alloc();
    PixelRows rows(image.width(), image.height());
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(rows[y], image.constScanLine(y), rows.rowBytes());
    return rows;
}

} // namespace

PixelRows loadPicture(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw cannotOpen(path, QStringLiteral("the file does not exist"));
    if (!info.isFile())
        throw cannotOpen(path, QStringLiteral("it is not a regular file"));
    if (info.size() == 0)
        throw cannotOpen(path, QStringLiteral("the file is empty"));
    try {
        std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
        if (!in)
            throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (auto rows = readPlainBmp(in, static_cast<std::uint64_t>(info.size())))
            return std::move(*rows);
        return readThroughQt(path);
    } catch (const BmpError &error) {
        throw cannotOpen(path, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc &) {
        throw cannotOpen(path, QStringLiteral("there is not enough memory for the picture"));
    }
}

void savePicture(const QImage &image, const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        throw FileError(QStringLiteral("Cannot save \"%1\": the name has no extension of a picture format that can be written.")
                            .arg(fileName));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot save \"%1\": %2.").arg(fileName, file.errorString()));
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        file.cancelWriting();
        throw FileError(QStringLiteral("Cannot save \"%1\": %2.").arg(fileName, writer.errorString()));
    }
    if (!file.commit())
        throw FileError(QStringLiteral("Cannot save \"%1\": %2.").arg(fileName, file.errorString()));
}

} // namespace pixtarel
