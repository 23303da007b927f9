/*
 * Turns the states of a traced step into pictures and packs those pictures into a looping APNG or
 * GIF. stateLines words one state; animationFrame paints the enlarged region and sets these lines
 * beside it. Animation::encode then hands the collected pictures to encodeGif or encodeApng, which
 * build the file's bytes in memory, with zlib for the deflating and the checksums. Both encoders
 * take width and height from the first picture and read pixels as 32-bit QRgb, so the pictures
 * must share one size and be in Format_RGB32, which Animation::add sees to.
 */
#include "batch/StepAnimation.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace pixtarel::batch {

namespace {

QString rgbText(const std::array<int, 3> &v)
{
    return QStringLiteral("%1, %2, %3").arg(v[0]).arg(v[1]).arg(v[2]);
}

// Red first, the order of the three-element arrays in the states; the bytes of a PixelRows pixel
// are picked by kRed, kGreen and kBlue instead.
const char *const kChannels[] = {"Red", "Green", "Blue"};

} // namespace

QStringList stateLines(const Trace &trace, const TraceState &s)
{
    QStringList lines;
    lines << QStringLiteral("Step %1 of %2").arg(s.done).arg(trace.steps());
    // A negative phase means that no step is done yet. Returning here also keeps it from becoming
    // a huge index into phases() below.
    if (s.phase < 0) {
        lines << QStringLiteral("Before the first step");
        return lines;
    }
    const TracePhase &phase = trace.phases()[static_cast<std::size_t>(s.phase)];
    // inPhase counts from 0, hence the + 1: the first step of a phase of 12 reads "1 of 12".
    lines << QStringLiteral("%1: %2 of %3").arg(QString::fromStdString(phase.name)).arg(s.inPhase + 1).arg(phase.steps);
    if (s.pixel)
        lines << QStringLiteral("Pixel (%1, %2)%3")
                     .arg(s.pixel->x)
                     .arg(s.pixel->y)
                     .arg(s.part == "margin" ? QStringLiteral(", in the margin") : QString());
    if (s.value)
        lines << QStringLiteral("Wrote %1").arg(rgbText(*s.value));
    if (s.area)
        lines << QStringLiteral("Read %1 × %2 at (%3, %4)").arg(s.area->width).arg(s.area->height).arg(s.area->x).arg(
                     s.area->y);
    // Of a grid's results the last one stands for the whole grid. A grid without results is
    // skipped, since back() needs at least one.
    for (const ExplainGrid &grid : s.grids)
        if (!grid.results.empty())
            lines << QStringLiteral("%1: %2 %3")
                         .arg(QString::fromStdString(grid.title), QString::fromStdString(grid.results.back().words),
                              QString::fromStdString(grid.results.back().value));
    if (const auto &igs = s.igs)
        for (std::size_t i = 0; i < 3; ++i)
            lines << QStringLiteral("%1: carry %2, v %3 → sum %4, out %5%6")
                         .arg(QLatin1String(kChannels[i]))
                         .arg(igs->carryIn[i])
                         .arg(igs->value[i])
                         .arg(igs->sum[i])
                         .arg(igs->output[i])
                         .arg(igs->reset[i] ? QStringLiteral(" (reset: v ≥ 240)") : QString());
    if (const auto &e = s.equalize) {
        lines << QStringLiteral("Pixels counted: %1").arg(e->counted);
        // A negative first channel means the state has no pixel value to tell; the other two
        // channels are not tested, so the three must be set together.
        if (e->value[0] >= 0)
            for (std::size_t i = 0; i < 3; ++i) {
                const auto v = static_cast<std::size_t>(e->value[i]);
                QString line = QStringLiteral("%1 %2: count %3").arg(QLatin1String(kChannels[i])).arg(v).arg(e->counts[i][v]);
                // The mapped value is told once the whole map of 256 entries is made; until then
                // the line ends with the count.
                if (e->mapDone == 256)
                    line += QStringLiteral(" → %1").arg(e->map[i][v]);
                lines << line;
            }
        if (e->entry >= 0)
            for (std::size_t i = 0; i < 3; ++i) {
                const auto v = static_cast<std::size_t>(e->entry);
                QString line = QStringLiteral("%1 %2: cumulative %3")
                                   .arg(QLatin1String(kChannels[i]))
                                   .arg(v)
                                   .arg(static_cast<double>(e->cumulative[i][v]), 0, 'g', 9);
                // mapDone is the number of map entries made so far, filled from 0 up: with mapDone
                // 40, entry 40 shows its cumulative value alone, and with 41 its mapped value too.
                if (static_cast<int>(v) < e->mapDone)
                    line += QStringLiteral(", maps to %1").arg(e->map[i][v]);
                lines << line;
            }
    }
    if (const auto &l = s.label) {
        if (l->provisional >= 0)
            lines << QStringLiteral("Provisional label %1").arg(l->provisional);
        lines << QStringLiteral("Labels handed out: %1").arg(l->handedOut);
        lines << QStringLiteral("Pairs found: %1").arg(l->pairs.size());
        if (!l->pairs.empty()) {
            const LabelPair &last = l->pairs.back();
            lines << QStringLiteral("%1pair %2 = %3").arg(l->newPair ? QStringLiteral("New ") : QStringLiteral("Last "))
                         .arg(last.left)
                         .arg(last.upper);
        }
        // resolved is a count, so the label resolved last is one less: a count of 5 tells of label
        // 4 and reads resolution[4]. At 0 there is no such label, and the index would be -1.
        if (l->resolved > 0)
            lines << QStringLiteral("Resolved %1: label %2 → %3")
                         .arg(l->resolved)
                         .arg(l->resolved - 1)
                         .arg(l->resolution[static_cast<std::size_t>(l->resolved - 1)]);
        if (l->finalLabel >= 0 && s.pixel)
            lines << QStringLiteral("Final label %1").arg(l->finalLabel);
        if (s.phase > 0)
            lines << QStringLiteral("Merged %1, regions %2").arg(l->merged).arg(l->regions);
    }
    if (const auto &d = s.draw)
        lines << QStringLiteral("Draw %1: (%2, %3) %4")
                     .arg(d->index)
                     .arg(d->place.x)
                     .arg(d->place.y)
                     .arg(d->white ? QStringLiteral("white") : QStringLiteral("black"));
    return lines;
}

int animationScale(const ReadArea &region)
{
    // Whole-number division, so the enlarged side is at most 480: 100 pixels give scale 4 and 400
    // pixels. A side of 7 would give 68 and is held to 32; a side of 1000 would give 0 and is
    // raised to 1. The longer side must be above 0, as it divides.
    return std::clamp(480 / std::max(region.width, region.height), 1, 32);
}

// The region must lie within the frame, as its rows are read without a range check. Blocks of
// colour are laid first, then labels, outlines and text over them.
QImage animationFrame(const Trace &trace, const TraceState &s, const PixelRows &frame, const ReadArea &region,
                      int scale, bool outlineArea)
{
    // Plain text without smoothing: a GIF frame then keeps its few colours.
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    constexpr int kPanel = 360, kMargin = 8;
    const int lineHeight = metrics.lineSpacing();
    // A fixed number of lines, not the number this state has: the picture's height then depends on
    // region, scale and font alone, and the frames of one animation come out equal in size.
    const int panelHeight = 2 * kMargin + 16 * lineHeight; // room for the longest state
    QImage picture(region.width * scale + kPanel, std::max(region.height * scale, panelHeight), QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < region.height; ++y) {
        const std::uint8_t *row = frame[region.y + y] + 4 * static_cast<std::size_t>(region.x);
        for (int x = 0; x < region.width; ++x) {
            const QRgb colour = qRgb(row[4 * x + kRed], row[4 * x + kGreen], row[4 * x + kBlue]);
            for (int dy = 0; dy < scale; ++dy) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y * scale + dy));
                std::fill(line + x * scale, line + (x + 1) * scale, colour);
            }
        }
    }
    QPainter painter(&picture);
    painter.setFont(font);
    // Takes a rectangle in the picture's own pixels and moves it to the region's corner before
    // scaling. The pen grows with the blocks: 1 wide below scale 12, 5 wide at scale 32. drawRect
    // reaches one pixel beyond the rectangle's width and height, which the adjustment by -1 takes
    // back.
    const auto box = [&](int x, int y, int w, int h, QColor colour) {
        const QRect r((x - region.x) * scale, (y - region.y) * scale, w * scale, h * scale);
        painter.setPen(QPen(colour, std::max(1, scale / 6)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    };
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(0, 0, region.width * scale, region.height * scale);
    // Labeling's first pass: the provisional labels handed out so far, as
    // numbers in their pixels while the blocks have room for them.
    if (const auto &l = s.label; l && s.phase < 2 && scale >= 16) {
        QFont small = font;
        small.setPixelSize(std::max(8, scale / 3));
        painter.setFont(small);
        for (int y = 0; y < region.height; ++y)
            for (int x = 0; x < region.width; ++x) {
                // scanned counts pixels row by row over the whole result, not the region, so the
                // place must be counted the same way. In a result 100 wide, pixel (2, 1) of a
                // region at (10, 5) is number 6 * 100 + 12 = 612, and gets its label once scanned
                // is above 612. The product is taken in 64 bits.
                const std::int64_t at = std::int64_t{region.y + y} * trace.resultWidth() + region.x + x;
                if (at >= l->scanned)
                    continue;
                const std::uint8_t *p = frame[region.y + y] + 4 * static_cast<std::size_t>(region.x + x);
                // Compares the channels' mean with 128 without dividing: a sum of 384 still counts
                // as dark and gets white digits, 385 gets black ones.
                const bool light = p[kRed] + p[kGreen] + p[kBlue] > 3 * 128;
                painter.setPen(light ? Qt::black : Qt::white);
                painter.drawText(QRect(x * scale, y * scale, scale, scale), Qt::AlignCenter,
                                 QString::number(l->provisionalTable[static_cast<std::size_t>(at)]));
            }
        // Back to the panel's font: the lines below are spaced and shortened by the metrics of
        // that one.
        painter.setFont(font);
    }
    if (outlineArea && s.area)
        box(s.area->x, s.area->y, s.area->width, s.area->height, QColor(0, 0, 255));
    // Drawn after the window's outline, so that the red frame stays on top where the two meet.
    if (s.pixel)
        box(s.pixel->x, s.pixel->y, 1, 1, QColor(255, 0, 0));
    painter.setPen(Qt::black);
    // drawText takes the baseline of the text, not its top; the ascent puts the top of the first
    // line at the margin.
    int y = kMargin + metrics.ascent();
    for (const QString &line : stateLines(trace, s)) {
        // A line wider than the panel's 344 usable pixels (360 less both margins) ends in an
        // ellipsis instead of being cut at the picture's edge.
        painter.drawText(region.width * scale + kMargin, y, metrics.elidedText(line, Qt::ElideRight, kPanel - 2 * kMargin));
        y += lineHeight;
    }
    return picture;
}

namespace {

// PNG stores its numbers with the highest byte first, hence the shifts 24, 16, 8, 0.
void putBig32(QByteArray &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>(v >> shift & 0xFF));
}

void putBig16(QByteArray &out, std::uint32_t v)
{
    out.append(static_cast<char>(v >> 8 & 0xFF));
    out.append(static_cast<char>(v & 0xFF));
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// CRC covers type and data together, so those two are joined first. `type` must have four
// characters.
void chunk(QByteArray &out, const char *type, const QByteArray &data)
{
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    QByteArray typed(type, 4);
    typed += data;
    out += typed;
    putBig32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), static_cast<uInt>(typed.size()))));
}

// A picture's rows as 8-bit RGB, each after filter byte 0, deflated.
QByteArray deflatedRows(const QImage &picture)
{
    QByteArray raw;
    raw.reserve((picture.width() * 3 + 1) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        raw.append('\0');
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            raw.append(static_cast<char>(qRed(line[x])));
            raw.append(static_cast<char>(qGreen(line[x])));
            raw.append(static_cast<char>(qBlue(line[x])));
        }
    }
    // The worst case deflate can need for this input. compress2 replaces size with the bytes
    // really written, and the buffer is cut to that afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    // With room for the worst case and a valid level, lack of memory is what can still fail here,
    // hence the bad_alloc.
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
                  static_cast<uLong>(raw.size()), 6)
        != Z_OK)
        throw std::bad_alloc();
    packed.resize(static_cast<qsizetype>(size));
    return packed;
}

} // namespace

QByteArray encodeApng(const std::vector<QImage> &pictures, int delayMs, int lastMs)
{
    if (pictures.empty())
        return {};
    const int width = pictures.front().width(), height = pictures.front().height();
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    putBig32(header, static_cast<std::uint32_t>(width));
    putBig32(header, static_cast<std::uint32_t>(height));
    // The length is given because the string holds zero bytes, at the first of which it would
    // otherwise end.
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    chunk(out, "IHDR", header);
    QByteArray control;
    putBig32(control, static_cast<std::uint32_t>(pictures.size()));
    putBig32(control, 0); // loops for ever
    // Must stand before the first IDAT, or readers take the file for a still picture.
    chunk(out, "acTL", control);
    // One count shared by the fcTL and fdAT chunks, without gaps: the first picture takes 0, the
    // second 1 and 2, the third 3 and 4. IDAT has no number.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        QByteArray frame;
        putBig32(frame, sequence++);
        putBig32(frame, static_cast<std::uint32_t>(width));
        putBig32(frame, static_cast<std::uint32_t>(height));
        putBig32(frame, 0);
        putBig32(frame, 0);
        // The delay is a fraction of a second, here over 1000, so milliseconds go in as they are.
        // The field has 16 bits: a delay must lie in 0 to 65535.
        putBig16(frame, static_cast<std::uint32_t>(i + 1 == pictures.size() ? lastMs : delayMs));
        putBig16(frame, 1000);
        frame.append("\x00\x00", 2); // no disposal, no blending: each frame whole
        chunk(out, "fcTL", frame);
        const QByteArray rows = deflatedRows(pictures[i]);
        // The first picture goes into the ordinary IDAT, so a reader that knows no animation still
        // shows it.
        if (i == 0) {
            chunk(out, "IDAT", rows);
        } else {
            QByteArray data;
            putBig32(data, sequence++);
            chunk(out, "fdAT", data + rows);
        }
    }
    chunk(out, "IEND", {});
    return out;
}

namespace {

void putLittle16(QByteArray &out, int v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8 & 0xFF));
}

// GIF's variable-width LZW over 8-bit indices, in sub-blocks of 255 bytes.
QByteArray lzw(const std::vector<std::uint8_t> &indices)
{
    constexpr int kClear = 256, kEnd = 257;
    QByteArray bytes;
    std::uint32_t bits = 0;
    int held = 0;
    int width = 9;
    // Packs codes from the lowest bit up, as GIF wants. At most 7 bits wait between calls, and a
    // code adds up to 12, so 32 bits are ample.
    const auto putCode = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << held;
        held += width;
        while (held >= 8) {
            bytes.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            held -= 8;
        }
    };
    // A direct table of every prefix code and following byte, -1 where the pair has no code yet.
    // Codes stay below 4096 and fit 16 signed bits.
    std::vector<std::int16_t> next(4096 * 256, -1); // code for (prefix, byte)
    int nextCode = kEnd + 1;
    putCode(kClear);
    int prefix = -1;
    for (const std::uint8_t index : indices) {
        // The very first index starts the sequence: codes 0 to 255 stand for the single bytes, so
        // it is its own code.
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        std::int16_t &known = next[static_cast<std::size_t>(prefix) * 256 + index];
        if (known >= 0) {
            prefix = known;
            continue;
        }
        putCode(prefix);
        if (nextCode < 4096) {
            known = static_cast<std::int16_t>(nextCode++);
            // The width grows when code 512 has been given out, not 511: a decoder builds its
            // table one entry behind, and both must change width at the same code.
            if (nextCode > (1 << width) && width < 12)
                ++width;
        } else {
            // The table is full at 4096 codes. The clear code still goes out in the old width;
            // after it both sides start again with 9 bits and an empty table.
            putCode(kClear);
            std::fill(next.begin(), next.end(), std::int16_t{-1});
            nextCode = kEnd + 1;
            width = 9;
        }
        prefix = index;
    }
    if (prefix >= 0)
        putCode(prefix);
    putCode(kEnd);
    if (held > 0)
        bytes.append(static_cast<char>(bits & 0xFF));
    QByteArray blocks;
    // Each block is led by its length, which one byte must hold: 600 bytes become blocks of 255,
    // 255 and 90, and a block of length 0 ends the data.
    for (qsizetype at = 0; at < bytes.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, bytes.size() - at);
        blocks.append(static_cast<char>(n));
        blocks.append(bytes.constData() + at, n);
    }
    blocks.append('\0');
    return blocks;
}

} // namespace

QByteArray encodeGif(const std::vector<QImage> &pictures, int delayMs, int lastMs)
{
    if (pictures.empty())
        return {};
    const int width = pictures.front().width(), height = pictures.front().height();
    QByteArray out("GIF89a");
    putLittle16(out, width);
    putLittle16(out, height);
    out.append("\x00\x00\x00", 3); // no global colour table
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loops for ever
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QImage &picture = pictures[i];
        // The frame's own colours when they fit, else 3-3-2 bits.
        std::unordered_map<QRgb, std::uint8_t> exact;
        std::vector<QRgb> palette;
        bool fits = true;
        for (int y = 0; y < height && fits; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < width && fits; ++x)
                if (exact.try_emplace(line[x] | 0xFF000000u, static_cast<std::uint8_t>(palette.size())).second) {
                    palette.push_back(line[x] | 0xFF000000u);
                    fits = palette.size() <= 256;
                }
        }
        if (!fits) {
            // The index itself holds the colour as three bits red, three green, two blue: 150 is
            // 100 101 10, so 4, 5 and 2, which spread to (145, 182, 170).
            palette.clear();
            for (int c = 0; c < 256; ++c)
                palette.push_back(qRgb((c >> 5) * 255 / 7, (c >> 2 & 7) * 255 / 7, (c & 3) * 255 / 3));
        }
        // The frame's header promises 256 entries, so a shorter palette is filled up with black
        // that no index refers to.
        palette.resize(256, qRgb(0, 0, 0));
        std::vector<std::uint8_t> indices;
        indices.reserve(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb c = line[x] | 0xFF000000u;
                // Adding 127 before dividing rounds to the nearest level: (200, 100, 50) gives 5,
                // 3 and 1, packed as 160 + 12 + 1 = 173, the same layout as the fixed palette.
                indices.push_back(fits ? exact.at(c)
                                       : static_cast<std::uint8_t>((qRed(c) * 7 + 127) / 255 << 5
                                                                   | (qGreen(c) * 7 + 127) / 255 << 2
                                                                   | (qBlue(c) * 3 + 127) / 255));
            }
        }
        out.append("\x21\xF9\x04\x00", 4);
        // GIF counts delays in hundredths of a second; the 5 rounds to the nearest, so 125 ms
        // becomes 13.
        putLittle16(out, ((i + 1 == pictures.size() ? lastMs : delayMs) + 5) / 10);
        out.append("\x00\x00", 2);
        out.append('\x2C');
        putLittle16(out, 0);
        putLittle16(out, 0);
        putLittle16(out, width);
        putLittle16(out, height);
        out.append('\x87'); // a local table of 256 colours
        for (const QRgb c : palette) {
            out.append(static_cast<char>(qRed(c)));
            out.append(static_cast<char>(qGreen(c)));
            out.append(static_cast<char>(qBlue(c)));
        }
        out.append('\x08'); // LZW's least code size
        out += lzw(indices);
    }
    out.append('\x3B');
    return out;
}

QByteArray Animation::encode(const QString &name, int delayMs, int lastMs) const
{
    return name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive) ? encodeGif(pictures_, delayMs, lastMs)
                                                                      : encodeApng(pictures_, delayMs, lastMs);
}

} // namespace pixtarel::batch
