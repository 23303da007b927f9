#include "fileio/png/PngWriter.h"

#include <QSettings>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>

namespace pixtarel {
namespace {

std::atomic<int> chosenLevel{kDefaultPngLevel};

// What a failed write says; libpng hands it to us instead of printing it.
struct Failure {
    char message[128] = {};
};

void onError(png_structp png, png_const_charp message)
{
    auto *failure = static_cast<Failure *>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void writeToDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    if (device->write(reinterpret_cast<const char *>(data), static_cast<qint64>(length)) != static_cast<qint64>(length))
        png_error(png, "Write Error");
}

void flushNothing(png_structp) {}

// Between setjmp and the rows no object with a destructor may live:
// png_error leaves through longjmp.
bool encode(png_structp png, png_infop info, const QImage &image, int level)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool alpha = image.format() == QImage::Format_ARGB32;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_compression_level(png, level);
    // Measured on photo-like and noisy pictures: runs alone, after the Up
    // filter, compress as fast as OpenCV's default and no larger. Level 2
    // lets libpng choose each row's filter (a fifth smaller on photos, half
    // again the time); from 3 on, deflate also looks for repeats further
    // back, which pictures of flat or enlarged areas gain from.
    png_set_compression_strategy(png, level <= 2 ? Z_RLE : Z_DEFAULT_STRATEGY);
    png_set_filter(png, PNG_FILTER_TYPE_BASE,
                   level == 0 ? PNG_FILTER_NONE : level == 1 ? PNG_FILTER_UP : PNG_ALL_FILTERS);
    png_write_info(png, info);
    png_set_bgr(png); // the rows hold blue, green, red
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // the fourth byte is not written
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    return true;
}

} // namespace

int pngLevel()
{
    return chosenLevel.load();
}

void setPngLevel(int level)
{
    chosenLevel.store(std::clamp(level, kMinPngLevel, kMaxPngLevel));
}

int pngLevelSetting()
{
    bool valid = false;
    const int level = QSettings().value(QStringLiteral("save/pngLevel")).toInt(&valid);
    return valid && level >= kMinPngLevel && level <= kMaxPngLevel ? level : kDefaultPngLevel;
}

bool writesAsPng(const QImage &image)
{
    return !image.isNull() && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
}

bool writePng(const QImage &image, QIODevice &device, int level, QString &why)
{
    Failure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        why = QStringLiteral("there is not enough memory");
        return false;
    }
    png_set_write_fn(png, &device, writeToDevice, flushNothing);
    const bool written = encode(png, info, image, level);
    png_destroy_write_struct(&png, &info);
    if (!written)
        why = QString::fromUtf8(failure.message);
    return written;
}

} // namespace pixtarel
