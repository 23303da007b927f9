/*
 * Picks the object that explains where the pixels of an opened picture came from. A layout filled
 * in by the bitmap reader settles the choice; otherwise the other traced formats are asked in turn
 * and the first to return a source is used. When none does, the file is opened once more to learn
 * its format, and the source is just a sentence on what the decoder did.
 */
#include "fileio/PictureSources.h"

#include "fileio/FileNames.h"
#include "fileio/bmp/BmpSource.h"
#include "fileio/gif/GifSource.h"
#include "fileio/netpbm/NetpbmSource.h"
#include "fileio/png/PngSource.h"
#include "fileio/shared/FileSource.h"
#include "fileio/tiff/TiffSource.h"
#include "fileio/webp/WebpSource.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <initializer_list>

namespace pixtarel {
namespace {

// What a format read by Qt's own reader is, and what its decoder did.
std::string decoderLine(const QString &path)
{
    // A file that can no longer be opened leaves the format empty and ends in the wording "a
    // picture" below; it raises no error.
    QFile file;
    const QByteArray format = openToRead(file, path) ? QImageReader::imageFormat(&file) : QByteArray();
    if (format == "jpeg" || format == "jpg")
        return "a JPEG picture: libjpeg computed the pixel from its 8 × 8 block's coefficients, dequantised and "
               "inverse-transformed, then from the block's luma and its (perhaps shared) chroma to red, green and blue";
    if (format == "gif")
        return "a GIF picture that Qt's reader decoded (one of the files it reads in ways of its own, which "
               "Pixtarel's decoder leaves to it), so its pixels are not traced back to the file's codes";
    // Formats are named by their letters: "an ICO", "an XPM", "a PBM".
    const std::string letters = format.toUpper().toStdString();
    const bool vowelSound = !letters.empty() && std::string("AEFHILMNORSX").find(letters[0]) != std::string::npos;
    const std::string name = letters.empty() ? std::string("a picture") : (vowelSound ? "an " : "a ") + letters + " picture";
    return name + " that Qt's reader decoded; Pixtarel does not trace this format's pixels back to the file's bytes";
}

} // namespace

std::shared_ptr<const PictureSource> pictureSource(const QString &named, const FileStamp &stamp, const BmpLayout &layout)
{
    const QString path = QFileInfo(named).absoluteFilePath(); // read again whatever the working folder is then
    // True as well for a bitmap that only wraps a JPEG or PNG, since readBmp fills the layout
    // before it takes the embedded data out.
    if (layout.headerBytes != 0)
        return bmpSource(path, stamp, layout);
    using SourceOf = std::shared_ptr<const PictureSource> (*)(const QString &, const FileStamp &);
    for (const SourceOf source : std::initializer_list<SourceOf>{pngSource, gifSource, netpbmSource, tiffSource, webpSource})
        if (auto found = source(path, stamp))
            return found;
    return source::decodedSource(path, decoderLine(path));
}

} // namespace pixtarel
