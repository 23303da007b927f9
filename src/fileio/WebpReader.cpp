/*
 * Reads the whole device into memory, lets libwebp judge the header, and decodes a still picture
 * in one call into the table it returns. The size is checked between the two, so no table is
 * allocated for a picture beyond the limit. An animation is turned down before that, with the
 * device back at its start for another reader.
 */
#include "fileio/WebpReader.h"

#include "fileio/FileEnds.h"
#include "fileio/ImageFile.h"

#include <QFileInfo>

#include <webp/decode.h>

#include <cstdint>

namespace pixtarel {

std::optional<PixelRows> readWebp(const QString &path, QIODevice &file)
{
    file.seek(0); // Qt's reader may have read the header already
    const QByteArray bytes = file.readAll();
    file.seek(0);
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    const auto refuse = [&](const QString &reason) {
        return FileError(QStringLiteral("Cannot open \"%1\": %2.").arg(QFileInfo(path).fileName(), reason));
    };
    WebPBitstreamFeatures features;
    const VP8StatusCode looked = WebPGetFeatures(data, size, &features);
    // A cut inside the picture data passes this check and shows up only when the decode below
    // fails.
    if (looked == VP8_STATUS_NOT_ENOUGH_DATA)
        throw refuse(truncatedReason());
    if (looked != VP8_STATUS_OK)
        throw refuse(QStringLiteral("its picture data is incomplete or damaged"));
    if (features.has_animation)
        return std::nullopt;
    if (!fitsImageLimit(features.width, features.height))
        throw refuse(QStringLiteral("the picture is %1 × %2 pixels, larger than the program can hold")
                         .arg(features.width)
                         .arg(features.height));
    PixelRows rows(features.width, features.height);
    // BGRA is the table's byte order; a picture without alpha gets 0xFF.
    if (!WebPDecodeBGRAInto(data, size, rows[0], rows.bytes(), static_cast<int>(rows.rowBytes())))
        throw refuse(damagedReason());
    return rows;
}

} // namespace pixtarel
