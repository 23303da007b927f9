// step-through=FILE.gif or FILE.apng: the frames of a step as one animation
// for slides, the region enlarged with the cursor's pixel and the window it
// read outlined, and the algorithm's state written beside it.
#pragma once

#include "core/Trace.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace pixtarel::batch {

// The state in short lines: the step and phase, the pixel and its value,
// then the command's own (carry, counts and tables, labels and pairs, draw).
QStringList stateLines(const Trace &trace, const TraceState &state);

// One picture of the animation: frame's region, each pixel a scale x scale
// block, the cursor's pixel framed in red and the window read (when
// `outlineArea`, the picture read lying where the result does) in blue, and
// the state's lines on white beside it.
QImage animationFrame(const Trace &trace, const TraceState &state, const PixelRows &frame, const ReadArea &region,
                      int scale, bool outlineArea);

// The block size that makes a region about 480 pixels on its longer side,
// at most 32.
int animationScale(const ReadArea &region);

// Collects the pictures, all of one size, and writes them as an endlessly
// looping animation: APNG keeps every colour; GIF keeps a frame's colours
// when there are 256 or fewer, and otherwise shows each in the nearest of
// 256 fixed ones (3 bits of red and green, 2 of blue).
class Animation {
public:
    void add(const QImage &picture) { pictures_.push_back(picture.convertToFormat(QImage::Format_RGB32)); }
    // The bytes of the file, by the name's extension (.gif, else APNG);
    // each picture shows `delayMs`, the last one `lastMs`.
    QByteArray encode(const QString &name, int delayMs, int lastMs) const;

private:
    std::vector<QImage> pictures_;
};

QByteArray encodeApng(const std::vector<QImage> &pictures, int delayMs, int lastMs);
QByteArray encodeGif(const std::vector<QImage> &pictures, int delayMs, int lastMs);

} // namespace pixtarel::batch
