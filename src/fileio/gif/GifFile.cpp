#include "fileio/gif/GifFile.h"

namespace pixtarel::gif {
namespace {

// Qt's reader refuses screens of this many pixels or more.
constexpr std::int64_t kLargestScreen = std::int64_t{16384} * 16384;

int littleEndian16(const std::uint8_t *b) { return b[0] | b[1] << 8; }

bool readColourTable(FileBytes &in, int count, std::array<std::uint32_t, 256> &colours)
{
    std::array<std::uint8_t, 3 * 256> bytes;
    if (!in.read(bytes.data(), 3 * count))
        return false;
    for (int i = 0; i < count; ++i)
        colours[static_cast<std::size_t>(i)] = kOpaque | std::uint32_t{bytes[3 * i]} << 16
            | std::uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    return true;
}

// The extensions before the first picture, up to its descriptor's mark:
// the transparent index, or -1. False on anything else or a block too short
// to read as Qt's reader reads it.
bool readExtensions(FileBytes &in, int &transparent)
{
    for (std::uint8_t introducer; in.next(introducer);) {
        if (introducer == 0x2C)
            return true;
        std::uint8_t label, size;
        if (introducer != 0x21 || !in.next(label) || !in.next(size))
            return false;
        if (label == 0xF9) { // graphic control
            std::array<std::uint8_t, 255> control;
            if (size < 4 || !in.read(control.data(), size))
                return false; // that reader would take the index from bytes read before
            transparent = control[0] & 1 ? control[3] : -1;
        } else if (label == 0xFF && size == 0) {
            return false; // that reader takes the next byte for its first block's length
        } else if (!in.skip(size)) {
            return false;
        }
        if (size != 0 && !in.skipSubBlocks())
            return false;
    }
    return false;
}

// The colour each index gives, as Qt's reader gives it and its conversion
// to ARGB keeps it: opaque unless the screen has a transparent index.
std::array<std::uint32_t, 256> shadesOf(const std::array<std::uint32_t, 256> &table, bool hasTable, int count,
                                        int transparent)
{
    std::array<std::uint32_t, 256> shades;
    for (int i = 0; i < 256; ++i) {
        // At the table's end Qt's reader keeps a clear entry; with no table
        // at all, every index within its size is black.
        std::uint32_t shade = i > count || (hasTable && i == count) ? kBeyondTable
            : hasTable                                               ? table[static_cast<std::size_t>(i)]
                                                                     : 0;
        if (i == transparent)
            shade &= kBeyondTable;
        shades[static_cast<std::size_t>(i)] = transparent < 0 ? shade | kOpaque : shade;
    }
    return shades;
}

} // namespace

std::optional<Frame> readFrame(FileBytes &in)
{
    std::array<std::uint8_t, 13> head;
    if (!in.read(head.data(), 13)
        || (std::memcmp(head.data(), "GIF87a", 6) != 0 && std::memcmp(head.data(), "GIF89a", 6) != 0))
        return std::nullopt; // Qt's reader may have decoded part of it already, to tell it a GIF
    Frame f;
    f.gif89 = head[4] == '9';
    f.declaredWidth = littleEndian16(&head[6]);
    f.declaredHeight = littleEndian16(&head[8]);
    f.global = head[10] & 0x80;
    f.globalCount = 2 << (head[10] & 7);
    f.background = f.global ? head[11] : -1;
    std::array<std::uint32_t, 256> globalColours{};
    if (f.global && !readColourTable(in, f.globalCount, globalColours))
        return std::nullopt;
    std::array<std::uint8_t, 9> descriptor;
    if (!readExtensions(in, f.transparent) || !in.read(descriptor.data(), 9))
        return std::nullopt;
    Placement &p = f.place;
    p = {f.declaredWidth,
         f.declaredHeight,
         littleEndian16(&descriptor[0]),
         littleEndian16(&descriptor[2]),
         littleEndian16(&descriptor[4]),
         littleEndian16(&descriptor[6]),
         (descriptor[8] & 0x40) != 0};
    // A screen of no width or height takes the frame's extent.
    if (p.screenWidth == 0)
        p.screenWidth = p.left + p.width;
    if (p.screenHeight == 0)
        p.screenHeight = p.top + p.height;
    if (p.screenWidth == 0 || p.screenHeight == 0 || !fitsImageLimit(p.screenWidth, p.screenHeight)
        || std::int64_t{p.screenWidth} * p.screenHeight >= kLargestScreen)
        return std::nullopt;
    f.local = descriptor[8] & 0x80;
    f.localCount = 2 << (descriptor[8] & 7);
    f.localAt = in.offset();
    // Around a frame smaller than the screen: the transparent index's colour,
    // else the background's, else nothing written.
    const bool covers = p.left == 0 && p.top == 0 && p.width >= p.screenWidth && p.height >= p.screenHeight;
    f.around = covers ? -1 : f.transparent >= 0 ? f.transparent : f.background;
    if (f.local && f.around >= 0 && f.around < f.localCount)
        return std::nullopt; // Qt's reader takes it from the local table before reading that
    std::array<std::uint32_t, 256> localColours{};
    if (f.local && !readColourTable(in, f.localCount, localColours))
        return std::nullopt;
    f.shades = f.local ? shadesOf(localColours, true, f.localCount, f.transparent)
                       : shadesOf(globalColours, f.global, f.globalCount, f.transparent);
    std::uint8_t minimumSize;
    if (!in.next(minimumSize) || minimumSize > 12)
        return std::nullopt;
    f.minimumSize = minimumSize;
    f.dataAt = in.offset();
    return f;
}

} // namespace pixtarel::gif
