#include "fileio/ImageFile.h"

#include "core/OpaqueCopy.h"
#include "core/PagesAhead.h"
#include "core/SafeFile.h"
#include "fileio/bmp/BmpReader.h"
#include "fileio/bmp/BmpWriter.h"
#include "fileio/shared/FileEnds.h"
#include "fileio/FileNames.h"
#include "fileio/gif/GifReader.h"
#include "fileio/png/PngReader.h"
#include "fileio/png/PngWriter.h"
#include "fileio/PictureSources.h"
#include "fileio/tiff/TiffReader.h"
#include "fileio/webp/WebpReader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <utility>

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

QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("the file does not exist");
    case ELOOP:
        return QStringLiteral("its path runs in a loop of symbolic links");
    case EACCES:
        return QStringLiteral("permission to read it is denied");
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case ENOMEM:
        return QStringLiteral("there is not enough memory");
    default:
        return QString::fromLocal8Bit(std::strerror(error)).toLower();
    }
}

// What the image libraries say while Qt reads or writes through them: Qt
// passes on libjpeg's notes through its message log, and libpng prints its
// errors to the C library's standard error before Qt hears of them, as
// libtiff would its errors and warnings (they are taken here instead). None of
// it must reach the user, who gets the program's own message instead. The
// stream is the process's: pictures are read and written on one thread.
class LibraryNotes {
public:
    LibraryNotes()
        : previous_(qInstallMessageHandler(&LibraryNotes::note)), previousTiffError_(TIFFSetErrorHandler(&tiffError)),
          previousTiffWarning_(TIFFSetWarningHandler(&tiffWarning))
    {
        current_ = this;
        std::fflush(stderr);
        if ((captured_ = ::open_memstream(&printed_, &printedBytes_))) {
            standardError_ = stderr;
            stderr = captured_;
        }
    }
    ~LibraryNotes()
    {
        qInstallMessageHandler(previous_);
        TIFFSetErrorHandler(previousTiffError_);
        TIFFSetWarningHandler(previousTiffWarning_);
        current_ = nullptr;
        if (!captured_)
            return;
        stderr = standardError_;
        std::fclose(captured_);
        // Whatever else was printed meanwhile is passed on.
        for (const QByteArray &line : QByteArray(printed_, static_cast<qsizetype>(printedBytes_)).split('\n'))
            if (!line.isEmpty() && !line.startsWith("libpng "))
                std::fprintf(stderr, "%s\n", line.constData());
        std::free(printed_);
    }
    LibraryNotes(const LibraryNotes &) = delete;
    LibraryNotes &operator=(const LibraryNotes &) = delete;

    // A reason to refuse the picture, or an empty string.
    QString damage() const
    {
        for (const QString &n : notes_)
            if (n.contains(QLatin1String("Premature end")) || n.contains(QLatin1String("Read Error"))
                || n.contains(QLatin1String("Not enough image data"))
                || (n.startsWith(QLatin1String("libtiff error")) && n.contains(QLatin1String("Read error"))))
                return truncatedReason();
        for (const QString &n : notes_)
            if (n.contains(QLatin1String("libpng error")) || n.contains(QLatin1String("Corrupt JPEG data"))
                || n.contains(QLatin1String("Invalid JPEG")) || n.contains(QLatin1String("Bogus"))
                || n.startsWith(QLatin1String("libtiff error")))
                return damagedReason();
        return {};
    }

private:
    static void note(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current_)
            current_->notes_ << message;
    }
    static void tiffError(const char *module, const char *format, va_list arguments)
    {
        char message[256];
        std::vsnprintf(message, sizeof message, format, arguments);
        if (current_)
            current_->notes_ << QStringLiteral("libtiff error: %1: %2").arg(QString::fromUtf8(module ? module : ""),
                                                                            QString::fromUtf8(message));
    }
    static void tiffWarning(const char *, const char *, va_list) {}
    static inline LibraryNotes *current_ = nullptr;
    QtMessageHandler previous_;
    TIFFErrorHandler previousTiffError_;
    TIFFErrorHandler previousTiffWarning_;
    QStringList notes_;
    std::FILE *captured_ = nullptr;
    std::FILE *standardError_ = nullptr;
    char *printed_ = nullptr;
    std::size_t printedBytes_ = 0;
};

QString tooLarge(int width, int height)
{
    return QStringLiteral("the picture is %1 pixels, larger than the program can hold").arg(sizeText(width, height));
}

// Formats a decoder can write into the table's own rows: no wider than the
// table's 4 bytes a pixel, so that each row can be widened where it lies.
bool fitsInTableRows(QImage::Format format)
{
    return format != QImage::Format_Invalid && QImage::toPixelFormat(format).bitsPerPixel() <= 32;
}

// The decoders that set every fourth byte of an RGB32 picture themselves
// (libjpeg's and libpng's fillers); the others are made opaque after them.
bool fillsItsFourthBytes(const QByteArray &format)
{
    return format == "jpeg" || format == "jpg" || format == "png";
}

// Converts the image's rows to the table's 32-bit blue, green, red, alpha,
// a few rows at a time, as QImage::convertTo would convert the whole. The
// image may lie in the table's own memory, row y at row y: each strip is
// converted before any of it is written back.
void convertInto(PixelRows &rows, const QImage &image)
{
    constexpr int kStrip = 16;
    for (int y = 0; y < rows.height(); y += kStrip) {
        const int n = std::min(kStrip, rows.height() - y);
        QImage strip(image.constScanLine(y), image.width(), n, image.bytesPerLine(), image.format());
        if (!image.colorTable().isEmpty())
            strip.setColorTable(image.colorTable());
        strip.setColorSpace(image.colorSpace());
        const QImage converted = strip.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            throw std::bad_alloc();
        for (int i = 0; i < n; ++i)
            std::memcpy(rows[y + i], converted.constScanLine(i), rows.rowBytes());
    }
}

// The decoded image's table: made where it lies when the decoder wrote into
// the table's rows, copied from the decoder's own image otherwise.
PixelRows finishedTable(PixelRows rows, const QImage &image, const QByteArray &format)
{
    if (!rows.present() || image.constBits() != std::as_const(rows)[0] || image.size() != QSize(rows.width(), rows.height())) {
        rows = PixelRows(); // given back before the copy is made
        rows = PixelRows(image.width(), image.height());
    } else if (image.format() == QImage::Format_ARGB32) {
        return rows;
    } else if (image.format() == QImage::Format_RGB32) {
        if (!fillsItsFourthBytes(format))
            makeOpaque(rows);
        return rows;
    }
    convertInto(rows, image);
    return rows;
}

// A refusal for a read that failed, in the program's words.
[[noreturn]] void refuseFailedRead(const QString &path, const QImageReader &reader, QSize declared)
{
    if (reader.error() == QImageReader::InvalidDataError && declared.isValid()
        && reader.errorString().contains(QLatin1String("limit"), Qt::CaseInsensitive))
        throw std::bad_alloc();
    if (declared.isValid() && QImage(declared, QImage::Format_ARGB32).isNull())
        throw std::bad_alloc(); // the decoder could not have its image
    // Qt's decoders tell neither a short file nor damage apart from other failures.
    throw cannotOpen(path, reader.error() == QImageReader::InvalidDataError
                               ? QStringLiteral("its picture data is incomplete or damaged")
                               : reader.errorString().toLower());
}

// Decodes through Qt from the device; format may be empty to let Qt tell.
// Where the decoder's own format fits, it decodes into the table's rows.
PixelRows decodeThroughQt(const QString &path, QIODevice &device, const QByteArray &format)
{
    // Qt's own default limit (256 MB) would refuse pictures we can hold;
    // 16-bit channels decode at 8 bytes a pixel.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxImagePixels * 8 / (1024 * 1024)) + 1);
    QImageReader reader(&device, format);
    reader.setAutoTransform(false);
    LibraryNotes notes; // from the first look at the header on
    if (!reader.canRead())
        throw cannotOpen(path, QStringLiteral("it is not a picture file that can be read"));
    // Named once: asked after the read, GIF's reader looks for a next frame
    // and copies the whole picture it still shares with ours.
    const QByteArray named = reader.format();
    const QString shortBy = whyItStopsShort(named, device);
    if (!shortBy.isEmpty())
        throw cannotOpen(path, shortBy);
    // Before Qt's reader looks at the size: for an animation it makes its
    // canvas then.
    if (named == "webp")
        return readWebp(path, device);
    const QSize declared = reader.size();
    if (declared.isValid() && !fitsImageLimit(declared.width(), declared.height()))
        throw cannotOpen(path, tooLarge(declared.width(), declared.height()));
    PixelRows rows;
    QImage image;
    const QImage::Format decodedAs = reader.imageFormat();
    if (named == "png" && !declared.isEmpty() && !fitsInTableRows(decodedAs)) {
        rows = PixelRows(declared.width(), declared.height());
        const PagesAhead pages(rows);
        if (!readPngInto(device, rows))
            throw cannotOpen(path, QStringLiteral("its picture data is incomplete or damaged"));
        return rows;
    }
    if (named == "gif") {
        // Qt's GIF reader decodes into an image of its own; the files ours
        // leaves to it go on to it below.
        if (std::optional<PixelRows> read = readGif(device))
            return std::move(*read);
    }
    // Qt's reader refuses 8-bit RGB in tiles (RGB32 in its words).
    if (named == "tiff" && !declared.isEmpty() && (!fitsInTableRows(decodedAs) || decodedAs == QImage::Format_RGB32)) {
        const DeepTiff read = readDeepTiff(device, decodedAs, rows);
        const QString damage = notes.damage(); // libtiff's word, as on Qt's reading of it
        if (!damage.isEmpty())
            throw cannotOpen(path, damage);
        if (read == DeepTiff::Decoded)
            return rows;
        if (read == DeepTiff::Failed)
            throw cannotOpen(path, QStringLiteral("its picture data is incomplete or damaged"));
        device.seek(0);
    }
    std::optional<PagesAhead> pages;
    if (!declared.isEmpty() && fitsInTableRows(decodedAs)) {
        rows = PixelRows(declared.width(), declared.height());
        image = QImage(rows[0], rows.width(), rows.height(), static_cast<qsizetype>(rows.rowBytes()), decodedAs);
        pages.emplace(rows);
    }
    const bool read = reader.read(&image);
    pages.reset();
    const QString damage = notes.damage();
    if (!damage.isEmpty())
        throw cannotOpen(path, damage);
    if (!read || image.isNull())
        refuseFailedRead(path, reader, declared);
    if (!fitsImageLimit(image.width(), image.height()))
        throw cannotOpen(path, tooLarge(image.width(), image.height()));
    return finishedTable(std::move(rows), image, named);
}

QByteArray readWholeFile(const QString &path)
{
    QFile file;
    if (!openToRead(file, path))
        throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(systemReason(errno)));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    return bytes;
}

PixelRows embeddedRows(const QString &path, const EmbeddedPicture &embedded)
{
    QByteArray bytes(reinterpret_cast<const char *>(embedded.data.data()), static_cast<qsizetype>(embedded.data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PixelRows rows = decodeThroughQt(path, buffer, QByteArray::fromStdString(embedded.format));
    if (rows.width() != embedded.width || rows.height() != embedded.height)
        throw cannotOpen(path, QStringLiteral("the file is damaged: its %1 picture is %2 pixels, its header says %3")
                                   .arg(QString::fromStdString(embedded.format).toUpper(),
                                        sizeText(rows.width(), rows.height()),
                                        sizeText(embedded.width, embedded.height)));
    return rows;
}

// A bitmap through our reader, anything else through Qt's, which reads the
// file in pieces (or the bytes, when they were read already).
PixelRows decodePicture(const QString &path, std::istream &in, std::uint64_t size, QByteArray bytes, BmpLayout *layout)
{
    if (auto content = readBmp(in, size, kMaxImagePixels, layout)) {
        if (auto *rows = std::get_if<PixelRows>(&*content))
            return std::move(*rows);
        return embeddedRows(path, std::get<EmbeddedPicture>(*content));
    }
    if (!bytes.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return decodeThroughQt(path, buffer, QByteArray());
    }
    QFile file;
    if (!openToRead(file, path))
        throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(systemReason(errno)));
    return decodeThroughQt(path, file, QByteArray());
}

// The encoder's bytes into the file to be saved, until the save is to be
// abandoned or a write fails. The encoder is still let run to its end: Qt's
// PNG encoder leaks what it holds when a write fails.
class SaveDevice : public QIODevice {
public:
    SaveDevice(SafeFile &file, const std::function<bool()> &abandon) : file_(file), abandon_(abandon)
    {
        open(QIODevice::WriteOnly);
    }

    // Asks `abandon`, until it has said yes once.
    bool abandonNow()
    {
        abandoned_ = abandoned_ || (abandon_ && abandon_());
        return abandoned_;
    }
    bool abandoned() const { return abandoned_; }
    const std::optional<WriteError> &failure() const { return failure_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (abandonNow() || failure_)
            return length;
        try {
            file_.write(data, static_cast<std::size_t>(length));
        } catch (const WriteError &error) {
            failure_ = error;
        }
        return length;
    }

private:
    SafeFile &file_;
    const std::function<bool()> &abandon_;
    bool abandoned_ = false;
    std::optional<WriteError> failure_;
};

// PNG and bitmaps from 32-bit rows through our own writers, PNG at the
// chosen level; every other format through Qt's.
bool writeImage(const QImage &image, QIODevice &file, const QByteArray &format, QString &why)
{
    if (format == "png" && writesAsPng(image))
        return writePng(image, file, pngLevel(), why);
    if (format == "bmp" && writesAsBmp(image)) {
        if (writeBmp(image, file))
            return true;
        why = file.errorString();
        return false;
    }
    QImageWriter writer(&file, format);
    if (writer.write(image))
        return true;
    why = writer.errorString();
    return false;
}

} // namespace

namespace {

PixelRows readPicture(const QString &path, struct stat &status, BmpLayout *layout)
{
    if (::stat(encodedName(path).constData(), &status) != 0)
        throw cannotOpen(path, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        throw cannotOpen(path, QStringLiteral("it is not a regular file"));
    try {
        if (status.st_size == 0) {
            // Files the system makes up as they are read (/proc) tell no size.
            const QByteArray bytes = readWholeFile(path);
            if (bytes.isEmpty())
                throw cannotOpen(path, QStringLiteral("the file is empty"));
            std::istringstream in(bytes.toStdString());
            return decodePicture(path, in, static_cast<std::uint64_t>(bytes.size()), bytes, layout);
        }
        std::ifstream in(encodedName(path).toStdString(), std::ios::binary);
        if (!in)
            throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(systemReason(errno)));
        return decodePicture(path, in, static_cast<std::uint64_t>(status.st_size), QByteArray(), layout);
    } catch (const BmpError &error) {
        throw cannotOpen(path, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc &) {
        throw cannotOpen(path, QStringLiteral("there is not enough memory for the picture"));
    }
}

} // namespace

PixelRows loadPicture(const QString &path)
{
    struct stat status {};
    return readPicture(path, status, nullptr);
}

OpenedPicture loadPictureWithSource(const QString &path)
{
    struct stat status {};
    BmpLayout layout;
    PixelRows rows = readPicture(path, status, &layout);
    const FileStamp stamp{static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    return {std::move(rows), pictureSource(path, stamp, layout)};
}

void savePicture(const QImage &image, const QString &path, const std::function<bool()> &abandon)
{
    const QString fileName = QFileInfo(path).fileName();
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        throw FileError(QStringLiteral("Cannot save \"%1\": the name has no extension of a picture format that can be written.")
                            .arg(fileName));
    auto failed = [&](const QString &reason) {
        return FileError(QStringLiteral("Cannot save \"%1\": %2.").arg(fileName, reason));
    };
    if (abandon && abandon())
        throw SaveAbandoned(fileName);
    std::optional<SafeFile> file;
    try {
        file.emplace(encodedName(path).toStdString());
    } catch (const WriteError &error) {
        throw failed(whyNotWritten(error));
    }
    SaveDevice device(*file, abandon);
    LibraryNotes quiet; // libpng's own word on a failed write; the message below says it
    QString why;
    bool written = false;
    if (format == "tif" || format == "tiff") {
        // libtiff goes back to fill in its directory: written in memory first.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        written = writeImage(image, buffer, format, why);
        device.write(buffer.data());
    } else {
        written = writeImage(image, device, format, why);
    }
    if (device.abandoned())
        throw SaveAbandoned(fileName); // the file's destructor removes what was written
    if (device.failure())
        throw failed(whyNotWritten(*device.failure()));
    if (!written)
        throw failed(why);
    // On the disk before the last look at `abandon`, so that what follows it
    // is only the rename.
    try {
        file->sync();
        if (device.abandonNow())
            throw SaveAbandoned(fileName);
        file->replace();
    } catch (const WriteError &error) {
        throw failed(whyNotWritten(error));
    }
}

} // namespace pixtarel
