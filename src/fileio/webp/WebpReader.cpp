#include "fileio/webp/WebpReader.h"

#include "core/OpaqueCopy.h"
#include "fileio/shared/FileEnds.h"
#include "fileio/ImageFile.h"

#include <QFileInfo>

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace pixtarel {
namespace {

// The first frame of an animation on its canvas, as Qt's reader composes it,
// the frame decoded where it lies on the canvas. Outside the frame the canvas
// is clear where the file has alpha, opaque black where it has none (Qt
// leaves those pixels unset). False when the frame cannot be decoded.
bool readFirstFrame(const WebPDemuxer &demux, const WebPBitstreamFeatures &file, PixelRows &rows)
{
    WebPIterator frame{};
    if (!WebPDemuxGetFrame(&demux, 1, &frame))
        return false;
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator *)> release(&frame, WebPDemuxReleaseIterator);
    if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0
        || frame.x_offset + frame.width > file.width || frame.y_offset + frame.height > file.height)
        return false;
    rows = PixelRows(file.width, file.height);
    const bool covers = frame.width == file.width && frame.height == file.height;
    if (!covers) {
        const std::uint32_t clear = file.has_alpha ? 0 : 0xFF000000u;
        for (int y = 0; y < rows.height(); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t *>(rows[y]), rows.width(), clear);
    }
    std::uint8_t *at = rows[frame.y_offset] + 4 * static_cast<std::size_t>(frame.x_offset);
    const std::size_t span = rows.rowBytes() * static_cast<std::size_t>(frame.height - 1) + 4 * static_cast<std::size_t>(frame.width);
    if (!WebPDecodeBGRAInto(frame.fragment.bytes, frame.fragment.size, at, span, static_cast<int>(rows.rowBytes())))
        return false;
    if (!file.has_alpha) // Qt takes the frame for opaque, whatever alpha it carries
        for (int y = frame.y_offset; y < frame.y_offset + frame.height; ++y)
            copyOpaque(rows[y] + 4 * frame.x_offset, rows[y] + 4 * frame.x_offset, static_cast<std::size_t>(frame.width));
    return true;
}

} // namespace

PixelRows readWebp(const QString &path, QIODevice &file)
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
    if (looked == VP8_STATUS_NOT_ENOUGH_DATA)
        throw refuse(truncatedReason());
    if (looked != VP8_STATUS_OK)
        throw refuse(QStringLiteral("its picture data is incomplete or damaged"));
    const QString damaged = QStringLiteral("its picture data is incomplete or damaged");
    // An animation is taken apart before its size is looked at, as Qt's
    // reader does: one that cannot be is refused as damaged.
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer *)> demux(nullptr, WebPDemuxDelete);
    if (features.has_animation) {
        const WebPData whole{data, size};
        demux.reset(WebPDemux(&whole));
        if (!demux)
            throw refuse(damaged);
    }
    if (!fitsImageLimit(features.width, features.height))
        throw refuse(QStringLiteral("the picture is %1 × %2 pixels, larger than the program can hold")
                         .arg(features.width)
                         .arg(features.height));
    PixelRows rows;
    if (demux) {
        if (!readFirstFrame(*demux, features, rows))
            throw refuse(damaged);
        return rows;
    }
    rows = PixelRows(features.width, features.height);
    // BGRA is the table's byte order; a picture without alpha gets 0xFF.
    if (!WebPDecodeBGRAInto(data, size, rows[0], rows.bytes(), static_cast<int>(rows.rowBytes())))
        throw refuse(damagedReason());
    return rows;
}

} // namespace pixtarel
