#include "fileio/tiff/TiffReader.h"

#include "fileio/tiff/TiffLayout.h"

#include <qfloat16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace pixtarel {
namespace {

tsize_t readFromDevice(thandle_t device, tdata_t into, tsize_t size)
{
    return static_cast<QIODevice *>(device)->read(static_cast<char *>(into), size);
}

tsize_t refuseToWrite(thandle_t, tdata_t, tsize_t)
{
    return -1;
}

toff_t seekDevice(thandle_t handle, toff_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(handle);
    const qint64 from = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    device->seek(from + static_cast<qint64>(offset));
    return static_cast<toff_t>(device->pos());
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t deviceSize(thandle_t device)
{
    return static_cast<toff_t>(static_cast<QIODevice *>(device)->size());
}

// No mapping: libtiff reads each strip as it needs it, and the file's pages
// do not join the picture's in memory.
int mapNothing(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}

void unmapNothing(thandle_t, tdata_t, toff_t) {}

// How a row of the file lies in the row of Qt's image before Qt widens it.
// Separate planes are first gathered into that row, sample by sample.
struct Band {
    int fileBytesPerPixel = 0;
    enum Widening { None, Rgb16, Rgb32 } widening = None;
    int planes = 1; // the samples of a pixel, when each lies in a plane of its own
    QImage::Format band = QImage::Format_Invalid; // the rows as read, before Qt converts them
    int planeBytesPerPixel() const { return fileBytesPerPixel / planes; }
};

// The layouts Qt's reader reads raw into `format`: three or four channels
// of RGB, contiguous or in separate planes (which Qt's reader would take as
// contiguous); and 8-bit RGB in tiles, which it refuses. Others are left
// to it.
std::optional<Band> bandOf(const TiffLayout &l, QImage::Format format)
{
    const int planes = l.planes();
    const bool rgb = l.photometric == PHOTOMETRIC_RGB;
    const std::uint16_t samples = l.samples;
    const int bytes = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    switch (format) {
    case QImage::Format_RGB32:
        if (rgb && samples == 3 && l.bits == 8 && l.tiled)
            return Band{3, Band::None, planes, QImage::Format_RGB888};
        break;
    case QImage::Format_RGBX64:
        if (rgb && samples == 3)
            return Band{6, Band::Rgb16, planes, format};
        break;
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4:
        if (rgb && samples == 3)
            return Band{bytes / 4 * 3, bytes == 8 ? Band::Rgb16 : Band::Rgb32, planes, format};
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        if (rgb && samples == 4)
            return Band{bytes, Band::None, planes, format};
        break;
    default:
        break;
    }
    return std::nullopt;
}

// An RGB picture of fewer than three channels, which Qt's reader would
// widen to four from bytes it never read.
bool widensMissingChannels(const TiffLayout &l, QImage::Format format)
{
    return (format == QImage::Format_RGBX64 || format == QImage::Format_RGBX16FPx4 || format == QImage::Format_RGBX32FPx4)
        && l.photometric == PHOTOMETRIC_RGB && l.samples < 3;
}

// Spreads a row read as three channels to Qt's four, the fourth opaque;
// from the right, so that nothing is overwritten before it is read.
template<typename T>
void widen(T *row, int width, T opaque)
{
    for (int x = width - 1; x >= 0; --x) {
        row[4 * x + 3] = opaque;
        row[4 * x + 2] = row[3 * x + 2];
        row[4 * x + 1] = row[3 * x + 1];
        row[4 * x] = row[3 * x];
    }
}

void widenRow(uchar *row, int width, Band::Widening widening, bool floatingPoint)
{
    std::uint16_t opaque16 = 0xFFFF;
    if (floatingPoint) {
        const qfloat16 one(1.0f);
        std::memcpy(&opaque16, &one, sizeof opaque16);
    }
    switch (widening) {
    case Band::None:
        break;
    case Band::Rgb16:
        widen(reinterpret_cast<std::uint16_t *>(row), width, opaque16);
        break;
    case Band::Rgb32:
        widen(reinterpret_cast<float *>(row), width, 1.0f);
        break;
    }
}

// Where the band's rows come from: scanlines or tiles, contiguous or one
// plane at a time.
struct Source {
    TIFF *tiff;
    TiffLayout picture;
    Band layout;
    std::uint32_t tileWidth = 0; // 0: strips
    std::vector<uchar> tile;
    // A separate plane's strip is decoded whole, once: read a scanline at a
    // time, libtiff would decode it again from its start after each row of
    // another plane.
    struct PlaneStrip {
        std::uint32_t number = UINT32_MAX;
        std::vector<uchar> bytes;
    };
    std::vector<PlaneStrip> strips;
};

// Puts a run of plane p's samples in their places among the row's pixels.
void gather(uchar *row, const uchar *samples, int pixels, int p, const Band &layout)
{
    const int sampleBytes = layout.planeBytesPerPixel();
    uchar *to = row + p * sampleBytes;
    for (int x = 0; x < pixels; ++x)
        std::memcpy(to + static_cast<std::ptrdiff_t>(x) * layout.fileBytesPerPixel,
                    samples + static_cast<std::ptrdiff_t>(x) * sampleBytes, static_cast<std::size_t>(sampleBytes));
}

bool readPlanarStrips(Source &source, QImage &band, int y, int n)
{
    TIFF *tiff = source.tiff;
    const auto planeRowBytes = static_cast<std::uint64_t>(TIFFScanlineSize64(tiff));
    for (int s = 0; s < source.layout.planes; ++s) {
        Source::PlaneStrip &strip = source.strips[static_cast<std::size_t>(s)];
        for (int i = 0; i < n; ++i) {
            const auto row = static_cast<std::uint32_t>(y + i);
            const TiffPlace place = source.picture.placeOf(tiff, 0, row, static_cast<std::uint16_t>(s));
            const std::uint32_t number = place.chunk;
            if (number != strip.number) {
                strip.bytes.resize(static_cast<std::size_t>(TIFFStripSize64(tiff)));
                const tmsize_t got = TIFFReadEncodedStrip(tiff, number, strip.bytes.data(), static_cast<tmsize_t>(strip.bytes.size()));
                if (got < 0)
                    return false;
                strip.bytes.resize(static_cast<std::size_t>(got));
                strip.number = number;
            }
            if (place.offset + planeRowBytes > strip.bytes.size())
                return false;
            gather(band.scanLine(i), strip.bytes.data() + place.offset, band.width(), s, source.layout);
        }
    }
    return true;
}

// Reads the band of rows that starts at row y: scanline by scanline, or a
// row of tiles of tileLength rows.
bool readBand(Source &source, QImage &band, int y, int n)
{
    TIFF *tiff = source.tiff;
    const Band &layout = source.layout;
    if (source.tileWidth == 0) {
        if (layout.planes > 1)
            return readPlanarStrips(source, band, y, n);
        for (int i = 0; i < n; ++i)
            if (TIFFReadScanline(tiff, band.scanLine(i), static_cast<std::uint32_t>(y + i), 0) < 0)
                return false;
        return true;
    }
    const std::uint32_t tileWidth = source.tileWidth;
    std::vector<uchar> &tile = source.tile;
    const auto byteWidth = static_cast<std::uint64_t>(band.width()) * static_cast<unsigned>(layout.fileBytesPerPixel);
    const std::uint64_t byteTileWidth = std::uint64_t{tileWidth} * static_cast<unsigned>(layout.planeBytesPerPixel());
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(band.width()); x += tileWidth) {
        if (layout.planes > 1) {
            const int pixels = static_cast<int>(std::min(tileWidth, static_cast<std::uint32_t>(band.width()) - x));
            const std::uint64_t at = std::uint64_t{x} * static_cast<unsigned>(layout.fileBytesPerPixel);
            for (int s = 0; s < layout.planes; ++s) {
                if (TIFFReadTile(tiff, tile.data(), x, static_cast<std::uint32_t>(y), 0, static_cast<std::uint16_t>(s)) < 0)
                    return false;
                for (int i = 0; i < n; ++i)
                    gather(band.scanLine(i) + at, tile.data() + static_cast<std::size_t>(i) * byteTileWidth, pixels, s, layout);
            }
            continue;
        }
        if (TIFFReadTile(tiff, tile.data(), x, static_cast<std::uint32_t>(y), 0, 0) < 0)
            return false;
        const std::uint64_t at = std::uint64_t{x} * static_cast<unsigned>(layout.fileBytesPerPixel);
        const std::size_t take = std::min(byteTileWidth, byteWidth - at);
        for (int i = 0; i < n; ++i)
            std::memcpy(band.scanLine(i) + at, tile.data() + static_cast<std::size_t>(i) * byteTileWidth, take);
    }
    return true;
}

} // namespace

DeepTiff readDeepTiff(QIODevice &file, QImage::Format format, PixelRows &rows)
{
    if (!file.seek(0))
        return DeepTiff::Failed;
    const std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpen("tiff", "rm", &file, readFromDevice, refuseToWrite,
                                                               seekDevice, closeNothing, deviceSize, mapNothing,
                                                               unmapNothing));
    if (!tiff)
        return DeepTiff::Failed;
    const TiffLayout picture = tiffLayout(tiff.get());
    const std::optional<Band> layout = bandOf(picture, format);
    if (!layout)
        return widensMissingChannels(picture, format) ? DeepTiff::Failed : DeepTiff::LeftToQt;
    const std::uint32_t width = picture.width, height = picture.height;
    if (!fitsImageLimit(width, height) || width == 0 || height == 0)
        return DeepTiff::Failed;
    const bool floatingPoint = picture.floating;
    const int depthBytes = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    const auto rowBytes = static_cast<std::uint64_t>(width) * static_cast<unsigned>(depthBytes);
    const std::uint64_t wholeBytes = rowBytes * height; // Qt's image of the whole picture

    // Qt's reader refuses tiles of no multiple of 16, and tiles larger than
    // its whole image, as damaged.
    Source source{tiff.get(), picture, *layout, 0, {}, {}};
    std::uint32_t bandRows = 16;
    if (picture.tiled) {
        const std::uint32_t tileWidth = picture.tileWidth;
        bandRows = picture.tileLength;
        const std::uint64_t tileBytes = TIFFTileSize64(tiff.get());
        if (tileWidth == 0 || bandRows == 0 || tileWidth % 16 || bandRows % 16 || tileBytes > wholeBytes
            || tileBytes / bandRows < std::uint64_t{tileWidth} * static_cast<unsigned>(layout->planeBytesPerPixel()))
            return DeepTiff::Failed;
        source.tileWidth = tileWidth;
        source.tile.resize(tileBytes);
    } else if (static_cast<std::uint64_t>(TIFFScanlineSize64(tiff.get())) > rowBytes) {
        return DeepTiff::Failed;
    } else if (layout->planes > 1) {
        if (picture.rowsPerStrip == 0)
            return DeepTiff::Failed;
        source.strips.resize(static_cast<std::size_t>(layout->planes));
    }
    rows = PixelRows(static_cast<int>(width), static_cast<int>(height));
    const int bandHeight = static_cast<int>(std::min<std::uint32_t>(bandRows, height));
    QImage band(static_cast<int>(width), bandHeight, layout->band);
    if (band.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < rows.height(); y += bandHeight) {
        const int n = std::min(bandHeight, rows.height() - y);
        if (!readBand(source, band, y, n))
            return DeepTiff::Failed;
        for (int i = 0; i < n; ++i)
            widenRow(band.scanLine(i), band.width(), layout->widening, floatingPoint);
        const QImage part(band.constBits(), band.width(), n, band.bytesPerLine(), layout->band);
        const QImage converted = part.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            throw std::bad_alloc();
        for (int i = 0; i < n; ++i)
            std::memcpy(rows[y + i], converted.constScanLine(i), rows.rowBytes());
    }
    return DeepTiff::Decoded;
}

} // namespace pixtarel
