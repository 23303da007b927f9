// Whether a picture file reaches the end of its own picture: decoders fill
// what a cut file leaves out with whatever memory held, so a short file is
// found before it is decoded.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace pixtarel {

inline QString truncatedReason() { return QStringLiteral("the file ends before its picture does"); }
inline QString damagedReason() { return QStringLiteral("its compressed data is damaged"); }
inline QString badChunkLengthReason() { return QStringLiteral("the file is damaged: a chunk's length runs past its end"); }

// Why the file, of the format Qt named, stops short of its own end, or an
// empty string when it reaches it. Reads the file once from its start, in
// pieces, and leaves it at its start again.
QString whyItStopsShort(const QByteArray &format, QIODevice &file);

} // namespace pixtarel
