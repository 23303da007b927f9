// A TIFF file's first picture as its tags lay it out: size, samples, strips
// or tiles, planes, and the way the readers turn its samples into a pixel.
// The reader decodes by it and the TIFF pixel source explains by it, so both
// place a sample alike.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>

namespace pixtarel {

struct CloseTiff {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, CloseTiff>;

// A tag's value, or `otherwise` when the file has none.
template<typename T>
T tiffTag(TIFF *tiff, ttag_t name, T otherwise)
{
    T value{};
    return TIFFGetField(tiff, name, &value) ? value : otherwise;
}

// The ways the readers turn a TIFF's samples into a pixel, told apart by the
// file's tags exactly as the readers tell them apart.
enum class TiffRoute {
    Bits,     // 1-bit grey: a bit, black or white
    Grey8,    // 8-bit grey, black at 0: the byte
    Inverted, // 8-bit grey, white at 0: 255 − the byte
    Palette8, // 8-bit indices into the colormap, whose entries keep their high byte
    Grey16,   // 16-bit grey: round(v / 257)
    Rgb8,     // 8-bit red, green, blue (alpha as it is): the bytes
    Rgb16,    // 16-bit red, green, blue (alpha not multiplied in): round(v / 257)
    RgbFloat, // 16- or 32-bit floats, no alpha: clamped to 0..1, × 255, rounded
    Decoded,  // any other: libtiff's or Qt's conversions of many kinds
};

// Where a sample lies: the strip or tile that holds it (as the handle's
// libtiff numbers them), the byte where it starts in that piece decoded,
// and the piece's top-left pixel.
struct TiffPlace {
    std::uint32_t chunk = 0;
    std::uint64_t offset = 0;
    std::uint32_t left = 0, top = 0;
};

struct TiffLayout {
    std::uint32_t width = 0, height = 0; // 0 where the file gives none
    std::uint16_t photometric = 0, bits = 1, samples = 1, compression = COMPRESSION_NONE;
    bool bigEndian = false, floating = false, tiled = false, separate = false;
    std::uint32_t tileWidth = 0, tileLength = 0, rowsPerStrip = 0;
    TiffRoute route = TiffRoute::Decoded;
    bool operator==(const TiffLayout &) const = default;

    // The samples of a pixel, when each lies in a plane of its own; else 1.
    int planes() const { return separate ? samples : 1; }
    // Rows of a strip or tile; 0 when the file gives no usable size for them.
    std::uint32_t chunkRows() const { return tiled ? (tileWidth == 0 ? 0 : tileLength) : rowsPerStrip; }
    // Bits of one plane's share of a pixel: all its samples, or one.
    unsigned planeBits() const { return unsigned{bits} * static_cast<unsigned>(samples / planes()); }
    // Where pixel (x, y)'s samples of `plane` begin (the pixel's first
    // sample when the samples lie together).
    TiffPlace placeOf(TIFF *tiff, std::uint32_t x, std::uint32_t y, std::uint16_t plane = 0) const;
};

// The layout of the picture the handle is at.
TiffLayout tiffLayout(TIFF *tiff);

} // namespace pixtarel
