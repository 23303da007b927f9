// The part of a picture in sight, enlarged or reduced, kept between repaints:
// repainting what is already made is a plain copy, and scrolling makes only
// the strips that came into sight. Nearest neighbour, never smoothed; from
// 8 times a grid, from 32 times each pixel's values printed in its cell.
#pragma once

#include "shell/view/Zoom.h"

#include <QFont>
#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

class ZoomedPart {
public:
    // Makes `area` (in the zoomed picture's coordinates, inside it) of
    // `picture` at `zoom`, keeping what the part made before shares with it.
    // What was made is known by the picture's cache key, which every write
    // to the picture changes. `font` prints the values, unless
    // `printValues` is false (the screen has more pixels than the part, and
    // the view prints them at the screen's resolution).
    void cover(const QImage &picture, Zoom zoom, QRect area, const QFont &font, bool printValues = true);
    // The values' ink on a pixel: black on light pixels, white on dark ones.
    static bool inkIsBlack(int red, int green, int blue)
    {
        return 299 * red + 587 * green + 114 * blue > 128 * 1000;
    }
    // The pixels made, `area()`'s top-left corner at (0, 0); the image may be
    // larger than the area.
    const QImage &image() const { return buffer_; }
    QRect area() const { return made_; }

private:
    void make(const QImage &picture, QRect area, QPoint at);
    void reduce(const QImage &picture, QRect area, QPoint at);
    void enlarge(const QImage &picture, QRect area, QPoint at);
    void printValues(const QImage &picture, QRect area, QPoint at);
    void makeValueMasks(const QFont &font, int pixelSize);

    QImage buffer_; // reused, so that a repaint allocates nothing
    QRect made_;
    Zoom zoom_;
    qint64 pictureKey_ = 0;
    bool printsValues_ = true;

    // A value's text as the pixels it inks, by their offset in its box.
    struct ValueMask {
        struct Ink {
            std::uint8_t x, y;
        };
        QSize size;
        std::vector<Ink> inks;
    };
    std::array<ValueMask, 256> valueMasks_;
    QFont valueFont_;
    int valueMasksPixelSize_ = 0;
};
