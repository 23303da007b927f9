// Pictures decoded straight into their tables give the bytes a whole decoded
// image converted to 32 bits gives; TIFF and WebP open and are refused as
// the other formats are; PNG saves round trip at every level.
#include "FileTestKit.h"
#include "fileio/ImageFile.h"
#include "fileio/png/PngWriter.h"
#include "fileio/TableImage.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <qfloat16.h>

#include <gtest/gtest.h>
#include <tiffio.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using pixtarel::FileError;
using pixtarel::loadPicture;
using pixtarel::PixelRows;

using filekit::contents;
using filekit::put;
using filekit::refusal;

namespace {

// The table as a whole decoded image gives it: Qt's image of the file,
// converted to 32-bit ARGB in one piece.
QImage wholeImageOf(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// The first row and column where the table and the image differ, or "".
// The table's colours as an image, for comparing with what a reader gives.
QImage imageOf(const PixelRows &table)
{
    QImage image(table.width(), table.height(), QImage::Format_RGB32);
    for (int y = 0; y < table.height(); ++y)
        for (int x = 0; x < table.width(); ++x) {
            const std::uint8_t *p = table[y] + 4 * x;
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgb(p[2], p[1], p[0]);
        }
    return image;
}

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

// Damage inside a 16-bit PNG's compressed data, its chunk's sum made to
// match, is found by the decoder and refused as it is in an 8-bit one,
// with nothing on standard error.
TEST(DirectDecode, DamagedSixteenBitPngIsRefusedAsAnyPng)
{
    const QByteArray whole = contents(QString::fromUtf8(PIXTAREL_FILEIO_SAMPLES) + QStringLiteral("/picture16.png"));
    const auto [idat, length] = filekit::firstIdat(whole);
    ASSERT_GT(idat, 4);
    ASSERT_GT(length, 16);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad16.png");
    for (const qsizetype at : {qsizetype{2}, length / 3, length - 5}) {
        SCOPED_TRACE(at);
        put(path, filekit::withDamagedIdat(whole, at));
        filekit::StandardErrorCapture standardError;
        EXPECT_EQ(refusal(path), "Cannot open \"bad16.png\": its picture data is incomplete or damaged.");
        EXPECT_EQ(standardError.text(), "");
    }
}

// ---- PNG saves ----

// A table of the picture, opaque as saved tables are.
PixelRows opaqueTable(const QImage &picture = colourful(QImage::Format_RGB32))
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    PixelRows rows(image.width(), image.height());
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(rows[y], image.constScanLine(y), rows.rowBytes());
    return rows;
}

TEST(PngSave, EveryLevelRoundTripsAndHigherLevelsPackTighter)
{
    QTemporaryDir dir;
    const PixelRows table = opaqueTable();
    const QImage translucent = colourful(QImage::Format_ARGB32);
    const PixelRows patterned = opaqueTable(palette(false)); // repeats that deflate finds
    std::vector<qsizetype> sizes;
    for (int level = pixtarel::kMinPngLevel; level <= pixtarel::kMaxPngLevel; ++level) {
        SCOPED_TRACE(level);
        pixtarel::setPngLevel(level);
        const QString path = dir.filePath(QStringLiteral("level%1.png").arg(level));
        pixtarel::saveTable(table, path);
        EXPECT_EQ(firstDifference(loadPicture(path), imageOf(table)), "");
        pixtarel::saveTable(patterned, path);
        EXPECT_EQ(firstDifference(loadPicture(path), imageOf(patterned)), "");
        sizes.push_back(contents(path).size());
        // A picture with alpha keeps it, each byte as it was.
        pixtarel::savePicture(translucent, path);
        EXPECT_EQ(firstDifference(loadPicture(path), translucent), "");
    }
    pixtarel::setPngLevel(pixtarel::kDefaultPngLevel);
    EXPECT_GE(sizes[0], qsizetype{kWidth} * kHeight * 3); // stored as it is
    EXPECT_LT(sizes[1], sizes[0]);
    EXPECT_LE(sizes[9], sizes[2]);
    EXPECT_LT(sizes[9], sizes[1]);
}

TEST(PngSave, LevelsOutsideZlibsAreHeldToItsRange)
{
    for (const auto &[asked, held] : {std::pair{-3, 0}, std::pair{0, 0}, std::pair{9, 9}, std::pair{12, 9}}) {
        pixtarel::setPngLevel(asked);
        EXPECT_EQ(pixtarel::pngLevel(), held) << "asked " << asked;
    }
    pixtarel::setPngLevel(pixtarel::kDefaultPngLevel);
}

// ---- TIFF and WebP ----

TEST(TiffAndWebp, SixteenBitTiffOpensAsSixteenBitPngDoes)
{
    // Every 16-bit value once in each channel, alpha included.
    QImage image(256, 256, QImage::Format_RGBA64);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = y * 256 + x;
            image.setPixelColor(x, y, QColor::fromRgba64(static_cast<quint16>(v), static_cast<quint16>(65535 - v),
                                                         static_cast<quint16>((v * 40503u) & 0xFFFFu),
                                                         static_cast<quint16>(v ^ 0xA5A5)));
        }
    QTemporaryDir dir;
    ASSERT_TRUE(image.save(dir.filePath("deep.tif")));
    ASSERT_TRUE(image.save(dir.filePath("deep.png")));
    const PixelRows tiff = loadPicture(dir.filePath("deep.tif"));
    const PixelRows png = loadPicture(dir.filePath("deep.png"));
    ASSERT_EQ(tiff.width(), 256);
    ASSERT_EQ(tiff.height(), 256);
    for (int y = 0; y < 256; ++y)
        ASSERT_EQ(std::memcmp(tiff[y], png[y], png.rowBytes()), 0) << "row " << y;
    const auto narrowed = [](int v) { return static_cast<int>(std::lround(v / 257.0)); };
    for (const int v : {0, 128, 129, 385, 386, 32767, 65407, 65408, 65535}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(tiff[v / 256][4 * (v % 256) + 2], narrowed(v)); // red
    }
}

// ---- TIFF of more than 8 bits a channel ----

struct DeepTiffLayout {
    const char *why;
    std::uint16_t photometric;
    std::uint16_t samples;
    std::uint16_t bits;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    int extraSample = -1;   // the one EXTRASAMPLES value, or none
    std::uint32_t tile = 0; // square tiles of this side, or strips of 5 rows
    std::uint16_t compression = COMPRESSION_NONE;
    bool bigEndian = false;
    bool separatePlanes = false; // each sample in a plane of its own
};

// One sample of channel c at x, y: integers over their whole range, 0 and
// the largest included; floats from below 0 to above 1, where Qt clamps.
double sampleAt(int x, int y, int c, std::mt19937 &random)
{
    if ((x + 3 * y + c) % 11 == 0)
        return c % 2 ? 1.0 : 0.0;
    return static_cast<double>(random() % 100001) / 100000.0 * 1.4 - 0.2;
}

// A kWidth x kHeight TIFF of the layout, written by libtiff.
void writeDeepTiff(const QString &path, const DeepTiffLayout &t)
{
    std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(TIFFOpen(QFile::encodeName(path).constData(), t.bigEndian ? "wb" : "wl"),
                                                 TIFFClose);
    ASSERT_TRUE(tiff);
    TIFF *f = tiff.get();
    TIFFSetField(f, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(f, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(f, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(f, TIFFTAG_SAMPLESPERPIXEL, t.samples);
    TIFFSetField(f, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(f, TIFFTAG_SAMPLEFORMAT, t.sampleFormat);
    TIFFSetField(f, TIFFTAG_PLANARCONFIG, t.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(f, TIFFTAG_COMPRESSION, t.compression);
    if (t.compression != COMPRESSION_NONE && t.sampleFormat == SAMPLEFORMAT_UINT)
        TIFFSetField(f, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (t.extraSample >= 0) {
        const std::vector<std::uint16_t> extra(static_cast<std::size_t>(t.samples - (t.samples > 2 ? 3 : 1)),
                                               static_cast<std::uint16_t>(t.extraSample));
        TIFFSetField(f, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra.size()), extra.data());
    }
    if (t.tile) {
        TIFFSetField(f, TIFFTAG_TILEWIDTH, t.tile);
        TIFFSetField(f, TIFFTAG_TILELENGTH, t.tile);
    } else {
        TIFFSetField(f, TIFFTAG_ROWSPERSTRIP, 5);
    }
    const int sampleBytes = t.bits / 8;
    const auto put = [&](unsigned char *at, double v) {
        if (t.sampleFormat == SAMPLEFORMAT_IEEEFP && t.bits == 32) {
            const float f32 = static_cast<float>(v);
            std::memcpy(at, &f32, 4);
        } else if (t.sampleFormat == SAMPLEFORMAT_IEEEFP) {
            const qfloat16 f16(static_cast<float>(v));
            std::memcpy(at, &f16, 2);
        } else if (t.bits == 8) {
            *at = static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
        } else {
            const auto u16 = static_cast<std::uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
            std::memcpy(at, &u16, 2);
        }
    };
    // The whole picture, then written in strips or tiles.
    const int pixelBytes = sampleBytes * t.samples;
    std::vector<unsigned char> picture(static_cast<std::size_t>(kWidth * kHeight * pixelBytes));
    std::mt19937 random(11);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < t.samples; ++c)
                put(&picture[static_cast<std::size_t>(((y * kWidth + x) * t.samples + c) * sampleBytes)], sampleAt(x, y, c, random));
    // Separate planes are written plane after plane, each sample of the
    // picture's pixels picked out in turn.
    const int planes = t.separatePlanes ? t.samples : 1;
    const int unitBytes = pixelBytes / planes; // what a plane holds of a pixel
    const auto pick = [&](unsigned char *to, int x, int y, int n, int plane) {
        for (int i = 0; i < n; ++i)
            std::memcpy(to + static_cast<std::size_t>(i * unitBytes),
                        &picture[static_cast<std::size_t>((y * kWidth + x + i) * pixelBytes + plane * unitBytes)],
                        static_cast<std::size_t>(unitBytes));
    };
    if (!t.tile) {
        std::vector<unsigned char> row(static_cast<std::size_t>(kWidth * unitBytes));
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < kHeight; ++y) {
                pick(row.data(), 0, y, kWidth, plane);
                ASSERT_EQ(TIFFWriteScanline(f, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)), 1);
            }
        return;
    }
    const int side = static_cast<int>(t.tile);
    std::vector<unsigned char> tile(static_cast<std::size_t>(side * side * unitBytes));
    for (int plane = 0; plane < planes; ++plane)
        for (int y = 0; y < kHeight; y += side)
            for (int x = 0; x < kWidth; x += side) {
                std::fill(tile.begin(), tile.end(), 0);
                for (int i = 0; i < side && y + i < kHeight; ++i)
                    pick(&tile[static_cast<std::size_t>(i * side * unitBytes)], x, y + i, std::min(side, kWidth - x), plane);
                ASSERT_GE(TIFFWriteTile(f, tile.data(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0,
                                        static_cast<std::uint16_t>(plane)),
                          0);
            }
}

// Qt's image of the file converted to 32-bit ARGB by a copy, as the program
// converts the images Qt's readers give. (Converted in place, Qt rounds some
// floating-point pixels otherwise, and keeps the colour of clear ones.)
QImage copiedImageOf(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Each layout Qt reads at more than 4 bytes a pixel gives, band by band,
// the table its whole image converted at once gives.
TEST(DeepTiff, GivesTheTableOfTheWholeDecodedImage)
{
    const std::uint16_t rgb = PHOTOMETRIC_RGB;
    const std::uint16_t grey = PHOTOMETRIC_MINISBLACK;
    const std::uint16_t fp = SAMPLEFORMAT_IEEEFP;
    const DeepTiffLayout cases[] = {
        {"grey", grey, 1, 16},
        {"grey, LZW, big-endian", grey, 1, 16, SAMPLEFORMAT_UINT, -1, 0, COMPRESSION_LZW, true},
        {"RGB", rgb, 3, 16},
        {"RGB, big-endian", rgb, 3, 16, SAMPLEFORMAT_UINT, -1, 0, COMPRESSION_NONE, true},
        {"RGB in tiles cut by the edges", rgb, 3, 16, SAMPLEFORMAT_UINT, -1, 16},
        {"RGBA, separate alpha", rgb, 4, 16, SAMPLEFORMAT_UINT, EXTRASAMPLE_UNASSALPHA},
        {"RGBA, premultiplied alpha", rgb, 4, 16, SAMPLEFORMAT_UINT, EXTRASAMPLE_ASSOCALPHA},
        {"RGBA, unspecified fourth", rgb, 4, 16, SAMPLEFORMAT_UINT, EXTRASAMPLE_UNSPECIFIED},
        {"RGBA, Deflate tiles of 32", rgb, 4, 16, SAMPLEFORMAT_UINT, EXTRASAMPLE_UNASSALPHA, 32, COMPRESSION_ADOBE_DEFLATE},
        {"half-float RGB", rgb, 3, 16, fp},
        {"half-float RGBA, premultiplied", rgb, 4, 16, fp, EXTRASAMPLE_ASSOCALPHA},
        {"half-float RGBA in tiles", rgb, 4, 16, fp, EXTRASAMPLE_UNASSALPHA, 16},
        {"float RGB, big-endian", rgb, 3, 32, fp, -1, 0, COMPRESSION_NONE, true},
        {"float RGBA in tiles", rgb, 4, 32, fp, EXTRASAMPLE_UNASSALPHA, 16},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.tif");
    for (const DeepTiffLayout &c : cases) {
        SCOPED_TRACE(c.why);
        writeDeepTiff(path, c);
        const QImage whole = copiedImageOf(path);
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(firstDifference(loadPicture(path), whole), "");
    }
}

// A picture in separate planes opens as the same picture with its samples
// together does, in the deep layouts: alpha, floats, compression, tiles.
TEST(DeepTiff, SeparatePlanesOpenAsContiguousSamplesDo)
{
    const std::uint16_t rgb = PHOTOMETRIC_RGB;
    const std::uint16_t fp = SAMPLEFORMAT_IEEEFP;
    const std::uint16_t uint = SAMPLEFORMAT_UINT;
    const DeepTiffLayout cases[] = {
        {"RGBA, separate alpha", rgb, 4, 16, uint, EXTRASAMPLE_UNASSALPHA},
        {"RGBA, premultiplied, Deflate tiles", rgb, 4, 16, uint, EXTRASAMPLE_ASSOCALPHA, 16, COMPRESSION_ADOBE_DEFLATE},
        {"RGB, LZW, big-endian", rgb, 3, 16, uint, -1, 0, COMPRESSION_LZW, true},
        {"half-float RGB", rgb, 3, 16, fp},
        {"half-float RGBA, premultiplied, in tiles", rgb, 4, 16, fp, EXTRASAMPLE_ASSOCALPHA, 16},
        {"float RGB, big-endian", rgb, 3, 32, fp, -1, 0, COMPRESSION_NONE, true},
        {"float RGBA in tiles", rgb, 4, 32, fp, EXTRASAMPLE_UNASSALPHA, 16},
    };
    QTemporaryDir dir;
    const QString together = dir.filePath("together.tif");
    const QString apart = dir.filePath("apart.tif");
    for (const DeepTiffLayout &c : cases) {
        SCOPED_TRACE(c.why);
        writeDeepTiff(together, c);
        DeepTiffLayout separate = c;
        separate.separatePlanes = true;
        writeDeepTiff(apart, separate);
        const PixelRows planes = loadPicture(apart);
        const PixelRows contiguous = loadPicture(together);
        ASSERT_EQ(planes.width(), contiguous.width());
        ASSERT_EQ(planes.height(), contiguous.height());
        for (int y = 0; y < contiguous.height(); ++y)
            ASSERT_EQ(std::memcmp(planes[y], contiguous[y], contiguous.rowBytes()), 0) << "row " << y;
    }
}

// The file's samples as libtiff reads them, scanline by scanline or tile by
// tile, plane by plane: [(y × kWidth + x) × samples + c].
std::vector<unsigned> libtiffSamples(const QString &path)
{
    std::unique_ptr<TIFF, void (*)(TIFF *)> file(TIFFOpen(QFile::encodeName(path).constData(), "r"), TIFFClose);
    if (!file)
        return {};
    TIFF *tiff = file.get();
    std::uint16_t bits = 0, samples = 0, planar = 0;
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const int planes = separate ? samples : 1;
    const int perPixel = separate ? 1 : samples; // samples of a pixel in one plane
    const auto sampleIn = [&](const std::vector<unsigned char> &from, std::size_t i) {
        if (bits == 8)
            return unsigned{from[i]};
        std::uint16_t v = 0;
        std::memcpy(&v, &from[2 * i], 2);
        return unsigned{v};
    };
    std::vector<unsigned> out(static_cast<std::size_t>(kWidth * kHeight * samples));
    const auto put = [&](const std::vector<unsigned char> &from, std::size_t at, int x, int y, int plane) {
        for (int c = 0; c < perPixel; ++c)
            out[static_cast<std::size_t>((y * kWidth + x) * samples + plane + c)] = sampleIn(from, at * perPixel + c);
    };
    std::uint32_t tileWidth = 0, tileLength = 0;
    if (!TIFFIsTiled(tiff)) {
        std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < kHeight; ++y) {
                if (TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) < 0)
                    return {};
                for (int x = 0; x < kWidth; ++x)
                    put(row, static_cast<std::size_t>(x), x, y, plane);
            }
        return out;
    }
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    std::vector<unsigned char> tile(static_cast<std::size_t>(TIFFTileSize64(tiff)));
    for (int plane = 0; plane < planes; ++plane)
        for (std::uint32_t top = 0; top < kHeight; top += tileLength)
            for (std::uint32_t left = 0; left < kWidth; left += tileWidth) {
                if (TIFFReadTile(tiff, tile.data(), left, top, 0, static_cast<std::uint16_t>(plane)) < 0)
                    return {};
                for (std::uint32_t i = 0; i < tileLength && top + i < kHeight; ++i)
                    for (std::uint32_t j = 0; j < tileWidth && left + j < kWidth; ++j)
                        put(tile, std::size_t{i} * tileWidth + j, static_cast<int>(left + j), static_cast<int>(top + i), plane);
            }
    return out;
}

// Every layout of 8- and 16-bit RGB opens as libtiff reads its samples
// (16 bits narrowed to round(v / 257)): contiguous or in separate planes,
// whose samples differ, in strips or tiles, in either byte order.
TEST(TiffLayouts, OpenAsLibtiffReadsTheirSamples)
{
    std::vector<DeepTiffLayout> cases;
    std::vector<std::string> names;
    for (const std::uint16_t bits : {8, 16})
        for (const bool separate : {false, true})
            for (const std::uint32_t tile : {0u, 16u})
                for (const bool big : {false, true}) {
                    names.push_back(std::to_string(bits) + "-bit, " + (separate ? "separate planes, " : "contiguous, ")
                                    + (tile ? "tiles, " : "strips, ") + (big ? "big-endian" : "little-endian"));
                    cases.push_back({"", PHOTOMETRIC_RGB, 3, bits, SAMPLEFORMAT_UINT, -1, tile, COMPRESSION_NONE, big, separate});
                }
    // Compressed planes, with the horizontal predictor.
    names.insert(names.end(), {"8-bit separate planes, LZW", "16-bit separate planes, Deflate tiles, big-endian"});
    cases.push_back({"", PHOTOMETRIC_RGB, 3, 8, SAMPLEFORMAT_UINT, -1, 0, COMPRESSION_LZW, false, true});
    cases.push_back({"", PHOTOMETRIC_RGB, 3, 16, SAMPLEFORMAT_UINT, -1, 16, COMPRESSION_ADOBE_DEFLATE, true, true});

    QTemporaryDir dir;
    const QString path = dir.filePath("layout.tif");
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const DeepTiffLayout &c = cases[k];
        writeDeepTiff(path, c);
        const std::vector<unsigned> samples = libtiffSamples(path);
        ASSERT_EQ(samples.size(), std::size_t{kWidth * kHeight * 3});
        PixelRows table;
        ASSERT_NO_THROW(table = loadPicture(path));
        ASSERT_EQ(table.width(), kWidth);
        ASSERT_EQ(table.height(), kHeight);
        const auto byte = [&](unsigned v) { return c.bits == 8 ? v : (v + 128) / 257; };
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned *s = &samples[static_cast<std::size_t>((y * kWidth + x) * 3)];
                const unsigned char *p = table[y] + 4 * x;
                const bool right = p[2] == byte(s[0]) && p[1] == byte(s[1]) && p[0] == byte(s[2]) && p[3] == 255;
                if (!right && wrong++ == 0)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int{p[2]} << ", " << int{p[1]} << ", "
                                  << int{p[0]} << ", " << int{p[3]} << "; its samples " << s[0] << ", " << s[1] << ", " << s[2];
            }
        EXPECT_EQ(wrong, 0) << "pixels wrong";
    }
}

// Layouts Qt's reader fails on are refused in its words.
TEST(DeepTiff, LayoutsQtRefusesAreRefused)
{
    const DeepTiffLayout cases[] = {
        {"tiles larger than the whole picture", PHOTOMETRIC_RGB, 4, 16, SAMPLEFORMAT_UINT, EXTRASAMPLE_UNASSALPHA, 64},
        {"five samples, wider than Qt's image", PHOTOMETRIC_RGB, 5, 16, SAMPLEFORMAT_UINT, EXTRASAMPLE_UNASSALPHA},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.tif");
    for (const DeepTiffLayout &c : cases) {
        SCOPED_TRACE(c.why);
        writeDeepTiff(path, c);
        EXPECT_TRUE(wholeImageOf(path).isNull());
        EXPECT_EQ(refusal(path), "Cannot open \"deep.tif\": its picture data is incomplete or damaged.");
    }
}

TEST(TiffAndWebp, SavedTablesOpenAgain)
{
    QTemporaryDir dir;
    const PixelRows table = opaqueTable();
    const QString tiff = dir.filePath("saved.tif");
    pixtarel::saveTable(table, tiff);
    EXPECT_EQ(firstDifference(loadPicture(tiff), imageOf(table)), "");

    // WebP is saved lossy: the colours come back close, never far.
    const QString webp = dir.filePath("saved.webp");
    pixtarel::saveTable(table, webp);
    const PixelRows back = loadPicture(webp);
    ASSERT_EQ(back.width(), table.width());
    ASSERT_EQ(back.height(), table.height());
    double error = 0;
    for (int y = 0; y < table.height(); ++y)
        for (std::size_t b = 0; b < table.rowBytes(); ++b)
            error += std::abs(back[y][b] - table[y][b]);
    EXPECT_LT(error / static_cast<double>(table.bytes()), 32.0); // noise alone would be 85
}

// Cut anywhere, a TIFF or WebP file is refused in the words a cut PNG or
// JPEG gets; one too short to be told apart from other files is no picture.
TEST(TiffAndWebp, CutFilesAreRefusedAsTheOtherFormatsAre)
{
    QTemporaryDir dir;
    for (const char *name : {"picture.tif", "picture.webp"}) {
        SCOPED_TRACE(name);
        const QString sample = QString::fromUtf8(PIXTAREL_FILEIO_SAMPLES) + QLatin1Char('/') + QLatin1String(name);
        const QByteArray whole = contents(sample);
        ASSERT_EQ(refusal(sample), "");
        const qsizetype signature = QByteArray(name).endsWith(".tif") ? 4 : 12;
        const QString cut = dir.filePath(QLatin1String("cut.") + QFileInfo(sample).suffix());
        for (qsizetype length = 1; length < whole.size(); ++length) {
            put(cut, whole.first(length));
            const std::string reason = length < signature ? "it is not a picture file that can be read"
                                                          : "the file ends before its picture does";
            ASSERT_EQ(refusal(cut), "Cannot open \"" + QFileInfo(cut).fileName().toStdString() + "\": " + reason + ".")
                << length << " bytes";
        }
    }
}

// An "RGB" file of one channel, which Qt's reader would widen to four from
// memory it never wrote, is refused as damaged.
TEST(DeepTiff, RgbOfOneChannelIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("one.tif");
    writeDeepTiff(path, {"one channel", PHOTOMETRIC_RGB, 1, 16});
    EXPECT_EQ(refusal(path), "Cannot open \"one.tif\": its picture data is incomplete or damaged.");
}

// ---- Animated WebP ----

QByteArray littleEndian(std::uint32_t v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

QByteArray chunk(const char *fourcc, const QByteArray &payload)
{
    QByteArray out = QByteArray(fourcc, 4) + littleEndian(static_cast<std::uint32_t>(payload.size()), 4) + payload;
    if (payload.size() % 2)
        out += '\0';
    return out;
}

struct Frame {
    QImage image;
    int x = 0; // even, as the format stores half of it
    int y = 0;
    bool blend = true;
};

// An animation on a width x height canvas, its frames lossless.
QByteArray animation(int width, int height, bool alpha, const std::vector<Frame> &frames)
{
    QByteArray body = chunk("VP8X", QByteArray(1, static_cast<char>(0x02 | (alpha ? 0x10 : 0))) + QByteArray(3, '\0')
                                        + littleEndian(static_cast<std::uint32_t>(width - 1), 3)
                                        + littleEndian(static_cast<std::uint32_t>(height - 1), 3));
    body += chunk("ANIM", littleEndian(0xFF336699u, 4) + littleEndian(0, 2));
    for (const Frame &f : frames) {
        QByteArray still;
        QBuffer buffer(&still);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "webp");
        writer.setQuality(100);
        EXPECT_TRUE(writer.write(f.image));
        const QByteArray bitstream = still.mid(12); // the VP8L chunk, past RIFF....WEBP
        body += chunk("ANMF", littleEndian(static_cast<std::uint32_t>(f.x / 2), 3) + littleEndian(static_cast<std::uint32_t>(f.y / 2), 3)
                                  + littleEndian(static_cast<std::uint32_t>(f.image.width() - 1), 3)
                                  + littleEndian(static_cast<std::uint32_t>(f.image.height() - 1), 3)
                                  + littleEndian(100, 3) + QByteArray(1, static_cast<char>(f.blend ? 0 : 0x02)) + bitstream);
    }
    return "RIFF" + littleEndian(static_cast<std::uint32_t>(4 + body.size()), 4) + "WEBP" + body;
}

// The first frame on its canvas, as Qt's reader composes it: translucent
// pixels as its painter rounds them, the canvas clear around the frame.
TEST(AnimatedWebp, FirstFrameAsQtComposesIt)
{
    const QImage translucent = colourful(QImage::Format_ARGB32);
    const QImage opaque = colourful(QImage::Format_RGB32);
    const QImage other = palette(true).convertToFormat(QImage::Format_ARGB32);
    struct Case { const char *why; int width; int height; bool alpha; std::vector<Frame> frames; };
    const Case cases[] = {
        {"blended over the whole canvas", kWidth, kHeight, true, {{translucent}, {other}}},
        {"not blended", kWidth, kHeight, true, {{translucent, 0, 0, false}, {other}}},
        {"a smaller frame away from the corner", kWidth + 11, kHeight + 6, true, {{translucent, 10, 4}, {other}}},
        {"no alpha", kWidth, kHeight, false, {{opaque}, {other}}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("moving.webp");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        put(path, animation(c.width, c.height, c.alpha, c.frames));
        const QImage whole = wholeImageOf(path);
        ASSERT_EQ(whole.size(), QSize(c.width, c.height));
        EXPECT_EQ(firstDifference(loadPicture(path), whole), "");
    }
}

// Without alpha, what lies around a smaller frame is opaque black each time
// (Qt's reader leaves it as its memory was).
TEST(AnimatedWebp, CanvasWithoutAlphaIsOpaqueBlackAroundTheFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("moving.webp");
    const QImage frame = colourful(QImage::Format_RGB32);
    put(path, animation(kWidth + 4, kHeight + 2, false, {{frame, 2, 2}}));
    const PixelRows rows = loadPicture(path);
    ASSERT_EQ(rows.width(), kWidth + 4);
    ASSERT_EQ(rows.height(), kHeight + 2);
    const auto pixel = [&](int x, int y) {
        std::uint32_t v;
        std::memcpy(&v, rows[y] + 4 * x, 4);
        return v;
    };
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x) {
            const bool inside = x >= 2 && x < kWidth + 2 && y >= 2 && y < kHeight + 2;
            ASSERT_EQ(pixel(x, y), inside ? frame.pixel(x - 2, y - 2) : 0xFF000000u) << "x " << x << " y " << y;
        }
}

// Damage in the first frame's data is refused as Qt's reader refuses it.
TEST(AnimatedWebp, DamagedFirstFrameIsRefused)
{
    QByteArray bytes = animation(kWidth, kHeight, true, {{colourful(QImage::Format_ARGB32)}});
    for (qsizetype at = bytes.indexOf("VP8L") + 12; at < bytes.size(); at += 5)
        bytes[at] = static_cast<char>(~bytes[at]);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.webp");
    put(path, bytes);
    EXPECT_TRUE(wholeImageOf(path).isNull());
    EXPECT_EQ(refusal(path), "Cannot open \"bad.webp\": its picture data is incomplete or damaged.");
}

TEST(TiffAndWebp, DamagedWebpDataIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.webp");
    QImageWriter writer(path);
    writer.setQuality(100); // lossless: its codes are checked as they are read
    ASSERT_TRUE(writer.write(colourful(QImage::Format_RGB32)));
    QByteArray bad = contents(path);
    for (qsizetype at = 40; at < bad.size(); at += 7)
        bad[at] = static_cast<char>(~bad[at]);
    put(path, bad);
    EXPECT_EQ(refusal(path), "Cannot open \"bad.webp\": its compressed data is damaged.");
}

} // namespace
