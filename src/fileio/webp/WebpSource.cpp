/*
 * Recognises a WebP file by its opening bytes, words how libwebp decoded its pixels from the
 * features found there, and hands path and wording to the shared decoded source.
 */
#include "fileio/webp/WebpSource.h"

#include "fileio/FileNames.h"
#include "fileio/shared/FileSource.h"

#include <QFile>

#include <webp/decode.h>

namespace pixtarel {

std::shared_ptr<const PictureSource> webpSource(const QString &path, const FileStamp &)
{
    QFile file;
    if (!openToRead(file, path))
        return nullptr;
    const QByteArray head = file.read(64 * 1024); // the headers the features are read from
    // A RIFF header is 12 bytes: the tag, a four-byte size that is not checked here, then the form
    // type at offset 8.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return nullptr;
    WebPBitstreamFeatures features;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(head.constData());
    // A failed parse still yields a source: known then keeps features from being read, and the
    // general wording stands.
    const bool known = WebPGetFeatures(bytes, static_cast<std::size_t>(head.size()), &features) == VP8_STATUS_OK;
    std::string what = "a WebP picture: libwebp decoded it";
    // Format 0, undefined or mixed, matches neither branch and also keeps the general wording.
    if (known && features.format == 1)
        what = "a lossy WebP picture: libwebp computed the pixel from its macroblock's prediction and inverse-transformed "
               "residue, then from luma and chroma (stored at half resolution) to red, green and blue";
    else if (known && features.format == 2)
        what = "a lossless WebP picture: libwebp rebuilt the pixel from its entropy codes through the file's transforms "
               "(prediction from the pixels above and to the left, colour transform, subtracted green, colour cache)";
    if (known && features.has_animation)
        what += "; the picture is the animation's first frame on its canvas";
    return source::decodedSource(path, what);
}

} // namespace pixtarel
