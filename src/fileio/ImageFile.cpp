#include "fileio/ImageFile.h"

#include "fileio/BmpReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace pixtarel {
namespace {

const QString kTruncated = QStringLiteral("the file ends before its picture does");
const QString kDamaged = QStringLiteral("its compressed data is damaged");
const QString kBadChunkLength = QStringLiteral("the file is damaged: a chunk's length runs past its end");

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
// errors to the C library's standard error before Qt hears of them. None of
// it must reach the user, who gets the program's own message instead. The
// stream is the process's: pictures are read and written on one thread.
class LibraryNotes {
public:
    LibraryNotes() : previous_(qInstallMessageHandler(&LibraryNotes::note))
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
                || n.contains(QLatin1String("Not enough image data")))
                return kTruncated;
        for (const QString &n : notes_)
            if (n.contains(QLatin1String("libpng error")) || n.contains(QLatin1String("Corrupt JPEG data"))
                || n.contains(QLatin1String("Invalid JPEG")) || n.contains(QLatin1String("Bogus")))
                return kDamaged;
        return {};
    }

private:
    static void note(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current_)
            current_->notes_ << message;
    }
    static inline LibraryNotes *current_ = nullptr;
    QtMessageHandler previous_;
    QStringList notes_;
    std::FILE *captured_ = nullptr;
    std::FILE *standardError_ = nullptr;
    char *printed_ = nullptr;
    std::size_t printedBytes_ = 0;
};

std::uint32_t crc32(const unsigned char *p, qsizetype n)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Whether the file ends with an intact end chunk: then it is whole, and a
// chunk that seems to run past its end has a damaged length.
bool endsWithPngEnd(const unsigned char *b, qsizetype n)
{
    static constexpr unsigned char kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return n >= 8 + qsizetype{sizeof kEnd} && std::memcmp(b + n - sizeof kEnd, kEnd, sizeof kEnd) == 0;
}

// Every chunk up to the end chunk present and intact. libpng would meet
// such damage with a failure that says nothing of what it was.
QString pngStopsShort(const unsigned char *b, qsizetype n)
{
    auto be32 = [&](qsizetype at) {
        return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
    };
    qsizetype at = 8;
    while (at + 12 <= n) {
        const std::uint32_t length = be32(at);
        if (length > static_cast<std::uint64_t>(n - at - 12))
            return length > 0x7FFFFFFFu || endsWithPngEnd(b, n) ? kBadChunkLength : kTruncated;
        if (crc32(b + at + 4, 4 + qsizetype{length}) != be32(at + 8 + qsizetype{length}))
            return kDamaged;
        if (std::memcmp(b + at + 4, "IEND", 4) == 0)
            return {};
        at += 12 + qsizetype{length};
    }
    return kTruncated;
}

// The blocks up to the end of the first picture's data must be there.
bool gifReachesItsFirstPicturesEnd(const unsigned char *b, qsizetype n)
{
    qsizetype at = 13;
    if (n < at)
        return false;
    if (b[10] & 0x80)
        at += 3 * (qsizetype{2} << (b[10] & 7));
    auto skipSubBlocks = [&]() {
        while (at < n && b[at] != 0)
            at += 1 + b[at];
        if (at >= n)
            return false;
        ++at;
        return true;
    };
    while (at < n) {
        if (b[at] == 0x21) { // extension
            at += 2;
            if (!skipSubBlocks())
                return false;
        } else if (b[at] == 0x2C) { // image
            if (at + 10 > n)
                return false;
            const unsigned char flags = b[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 * (qsizetype{2} << (flags & 7));
            ++at; // code size
            return skipSubBlocks();
        } else {
            return false; // trailer or damage before any picture
        }
    }
    return false;
}

// Why a stream of the format stops short of its own end, or nothing when
// it reaches it: decoders fill what a cut file leaves out with whatever
// memory held.
QString whyItStopsShort(const QByteArray &format, const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (format == "jpeg" || format == "jpg") {
        // In entropy-coded data 0xFF is always followed by 0x00 or a restart
        // marker, so the end-of-image marker cannot appear by accident.
        const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
        return scan >= 0 && bytes.indexOf(QByteArray("\xFF\xD9", 2), scan) >= 0 ? QString() : kTruncated;
    }
    if (format == "gif")
        return gifReachesItsFirstPicturesEnd(b, n) ? QString() : kTruncated;
    if (format == "png")
        return pngStopsShort(b, n);
    if (format == "xbm")
        return bytes.contains('}') ? QString() : kTruncated;
    return {}; // the other decoders fail on a short read
}

PixelRows toRows(QImage image)
{
    // ARGB32 stores blue, green, red, alpha: the alpha becomes the fourth byte.
    {
        LibraryNotes quiet; // Qt's own word on a copy it has no memory for; the refusal says it
        image.convertTo(QImage::Format_ARGB32);
    }
    if (image.isNull())
        throw std::bad_alloc();
    PixelRows rows(image.width(), image.height());
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(rows[y], image.constScanLine(y), rows.rowBytes());
    return rows;
}

// Decodes through Qt from memory; format may be empty to let Qt tell.
QImage decodeThroughQt(const QString &path, const QByteArray &bytes, const QByteArray &format)
{
    // Qt's own default limit (256 MB) would refuse pictures we can hold;
    // 16-bit channels decode at 8 bytes a pixel.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxImagePixels * 8 / (1024 * 1024)) + 1);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    LibraryNotes notes; // from the first look at the header on
    if (!reader.canRead())
        throw cannotOpen(path, QStringLiteral("it is not a picture file that can be read"));
    const QString shortBy = whyItStopsShort(reader.format(), bytes);
    if (!shortBy.isEmpty())
        throw cannotOpen(path, shortBy);
    const QSize declared = reader.size();
    if (declared.isValid() && !fitsImageLimit(declared.width(), declared.height()))
        throw cannotOpen(path, QStringLiteral("the picture is %1 pixels, larger than the program can hold")
                                   .arg(sizeText(declared.width(), declared.height())));
    QImage image = reader.read();
    const QString damage = notes.damage();
    if (!damage.isEmpty())
        throw cannotOpen(path, damage);
    if (image.isNull()) {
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
    if (!fitsImageLimit(image.width(), image.height()))
        throw cannotOpen(path, QStringLiteral("the picture is %1 pixels, larger than the program can hold")
                                   .arg(sizeText(image.width(), image.height())));
    return image;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    return bytes;
}

PixelRows embeddedRows(const QString &path, const EmbeddedPicture &embedded)
{
    const QByteArray bytes(reinterpret_cast<const char *>(embedded.data.data()),
                           static_cast<qsizetype>(embedded.data.size()));
    QImage image = decodeThroughQt(path, bytes, QByteArray::fromStdString(embedded.format));
    if (image.width() != embedded.width || image.height() != embedded.height)
        throw cannotOpen(path, QStringLiteral("the file is damaged: its %1 picture is %2 pixels, its header says %3")
                                   .arg(QString::fromStdString(embedded.format).toUpper(),
                                        sizeText(image.width(), image.height()),
                                        sizeText(embedded.width, embedded.height)));
    return toRows(std::move(image));
}

// A bitmap through our reader, anything else through Qt's.
PixelRows decodePicture(const QString &path, std::istream &in, std::uint64_t size, QByteArray bytes)
{
    if (auto content = readBmp(in, size)) {
        if (auto *rows = std::get_if<PixelRows>(&*content))
            return std::move(*rows);
        return embeddedRows(path, std::get<EmbeddedPicture>(*content));
    }
    if (bytes.isEmpty())
        bytes = readWholeFile(path);
    return toRows(decodeThroughQt(path, bytes, QByteArray()));
}

// A save file that writes nothing more once the save is to be abandoned.
// The encoder is still let run to its end: Qt's PNG encoder leaks what it
// holds when a write fails.
class AbandonableSaveFile : public QSaveFile {
public:
    AbandonableSaveFile(const QString &path, const std::function<bool()> &abandon) : QSaveFile(path), abandon_(abandon) {}

    // Asks `abandon`, until it has said yes once.
    bool abandonNow()
    {
        abandoned_ = abandoned_ || (abandon_ && abandon_());
        return abandoned_;
    }
    bool abandoned() const { return abandoned_; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        return abandonNow() ? length : QSaveFile::writeData(data, length);
    }

private:
    const std::function<bool()> &abandon_;
    bool abandoned_ = false;
};

// Why the file to save could not even be begun, in the program's words.
QString whyNotBegun(const QString &path, const QSaveFile &file)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QStringLiteral("the folder \"%1\" does not exist").arg(folder.fileName());
    if (!folder.isDir())
        return QStringLiteral("\"%1\" is not a folder").arg(folder.fileName());
    if (target.isDir())
        return QStringLiteral("a folder of that name is in the way");
    if (target.exists() && !target.isWritable())
        return QStringLiteral("permission to write it is denied");
    if (!folder.isWritable())
        return QStringLiteral("permission to write in its folder is denied");
    return file.errorString().toLower();
}

} // namespace

PixelRows loadPicture(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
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
            return decodePicture(path, in, static_cast<std::uint64_t>(bytes.size()), bytes);
        }
        std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
        if (!in)
            throw cannotOpen(path, QStringLiteral("the file cannot be read (%1)").arg(systemReason(errno)));
        return decodePicture(path, in, static_cast<std::uint64_t>(status.st_size), QByteArray());
    } catch (const BmpError &error) {
        throw cannotOpen(path, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc &) {
        throw cannotOpen(path, QStringLiteral("there is not enough memory for the picture"));
    }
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
    AbandonableSaveFile file(path, abandon);
    if (file.abandonNow())
        throw SaveAbandoned(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(whyNotBegun(path, file));
    LibraryNotes quiet; // libpng's own word on a failed write; the message below says it
    QImageWriter writer(&file, format);
    errno = 0;
    if (!writer.write(image)) {
        const int error = errno;
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
            : error != 0                                              ? systemReason(error)
                                                                      : writer.errorString();
        file.cancelWriting();
        if (file.abandoned())
            throw SaveAbandoned(fileName);
        throw failed(error == ENOSPC ? systemReason(ENOSPC) : reason);
    }
    // What the file still buffers is written here: commit() ignores a failure
    // to write it and would put a short file in place of the one replaced.
    errno = 0;
    if (!file.flush()) {
        const int error = errno;
        const QString reason = file.errorString();
        file.cancelWriting();
        throw failed(error == ENOSPC ? systemReason(ENOSPC) : reason);
    }
    // On the disk before the last look at `abandon`, so that what follows it
    // is only the rename. commit() would sync too, but say nothing of a failure.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        const int error = errno;
        file.cancelWriting();
        throw failed(systemReason(error));
    }
    if (file.abandonNow()) {
        file.cancelWriting();
        throw SaveAbandoned(fileName);
    }
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        throw failed(error == ENOSPC ? systemReason(ENOSPC) : file.errorString());
    }
}

} // namespace pixtarel
