// PNG files written by libpng straight from a picture's 32-bit rows, at a
// compression level the user may choose.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>

namespace pixtarel {

// zlib's levels: 0 stores, 9 packs tightest and slowest.
inline constexpr int kMinPngLevel = 0;
inline constexpr int kMaxPngLevel = 9;
// As fast as cv::imwrite's default, and no larger (bench/wholerun).
inline constexpr int kDefaultPngLevel = 1;

// The level PNG files are saved at, kDefaultPngLevel unless set; every
// save of a PNG, from the window or the batch tool, uses it.
int pngLevel();
void setPngLevel(int level);

// The level the window's settings hold (key "save/pngLevel"), or the
// default when they hold none that is valid.
int pngLevelSetting();

// True for the images writePng takes: RGB32, written as 8-bit RGB, and
// ARGB32, written as 8-bit RGBA.
bool writesAsPng(const QImage &image);

// Writes the image as a PNG file to the device. On failure returns false
// and says why in `why` (libpng's own words); nothing is printed.
bool writePng(const QImage &image, QIODevice &device, int level, QString &why);

} // namespace pixtarel
