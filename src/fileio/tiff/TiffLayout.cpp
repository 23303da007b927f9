/*
 * Turns the tags of the picture a TIFF handle is at into a TiffLayout, and finds the strip or tile
 * and the byte where a pixel's samples begin. tiffLayout() fills the fields first and calls
 * routeOf() last, since the route is chosen from them. placeOf() works from that layout but asks
 * the handle it is given for strip sizes and numbers, so one layout serves handles that cut the
 * strips differently. It divides by the tile sizes, so a tiled layout needs both above 0.
 */
#include "fileio/tiff/TiffLayout.h"

#include <algorithm>

namespace pixtarel {
namespace {

// Whether the picture's alpha, if it has one, is left apart from the colour
// by both libtiff and the reader (none, or of no stated kind).
bool alphaApart(TIFF *tiff, bool readRaw)
{
    std::uint16_t count = 0;
    std::uint16_t *kinds = nullptr;
    // libtiff owns the array kinds points to, so it is not freed here. Only the first extra sample
    // decides.
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0)
        return true;
    return kinds[0] == EXTRASAMPLE_UNSPECIFIED || (readRaw && kinds[0] == EXTRASAMPLE_UNASSALPHA);
}

TiffRoute routeOf(TIFF *tiff, const TiffLayout &l)
{
    // Separate planes of RGB the reader gathers itself, or reads through
    // libtiff's RGBA image (8 bits in strips): each sample where it lies.
    if (l.separate && l.samples != 3)
        return TiffRoute::Decoded;
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    if (l.samples == 1) {
        if (grey && l.bits == 1)
            return TiffRoute::Bits;
        if (l.photometric == PHOTOMETRIC_MINISBLACK && l.bits == 8)
            return TiffRoute::Grey8;
        if (l.photometric == PHOTOMETRIC_MINISBLACK && l.bits == 16 && !l.floating)
            return TiffRoute::Grey16;
        if (l.photometric == PHOTOMETRIC_MINISWHITE && l.bits == 8)
            return TiffRoute::Inverted;
        if (l.photometric == PHOTOMETRIC_PALETTE && l.bits == 8)
            return TiffRoute::Palette8;
        return TiffRoute::Decoded;
    }
    if (l.photometric != PHOTOMETRIC_RGB || (l.samples != 3 && l.samples != 4))
        return TiffRoute::Decoded;
    // The || binds tighter than the ?:, so three samples go straight to Rgb8, and four only when
    // alphaApart() holds; with readRaw false, unassociated alpha does not count as apart.
    if (l.bits == 8 && !l.floating)
        return l.samples == 3 || alphaApart(tiff, false) ? TiffRoute::Rgb8 : TiffRoute::Decoded;
    if (l.samples == 4 && !alphaApart(tiff, true))
        return TiffRoute::Decoded;
    // Qt converts floats with alpha through the colour multiplied by it.
    if (l.bits == 16 && l.floating)
        return l.samples == 3 ? TiffRoute::RgbFloat : TiffRoute::Decoded;
    if (l.bits == 16)
        return TiffRoute::Rgb16;
    if (l.bits == 32 && l.floating)
        return l.samples == 3 ? TiffRoute::RgbFloat : TiffRoute::Decoded;
    return TiffRoute::Decoded;
}

} // namespace

TiffLayout tiffLayout(TIFF *tiff)
{
    TiffLayout l;
    l.width = tiffTag<std::uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0);
    l.height = tiffTag<std::uint32_t>(tiff, TIFFTAG_IMAGELENGTH, 0);
    // 0xFFFF equals none of the photometric values routeOf() tests, so a file without the tag ends
    // as Decoded.
    l.photometric = tiffTag<std::uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, 0xFFFF);
    l.bits = tiffTag<std::uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    l.samples = tiffTag<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    l.compression = tiffTag<std::uint16_t>(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    l.floating = tiffTag<std::uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_VOID) == SAMPLEFORMAT_IEEEFP;
    l.bigEndian = TIFFIsBigEndian(tiff) != 0;
    l.tiled = TIFFIsTiled(tiff) != 0;
    // A single sample has no planes to separate; were this true for it, routeOf() would send plain
    // grey to Decoded.
    l.separate = tiffTag<std::uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE && l.samples > 1;
    if (l.tiled) {
        l.tileWidth = tiffTag<std::uint32_t>(tiff, TIFFTAG_TILEWIDTH, 0);
        l.tileLength = tiffTag<std::uint32_t>(tiff, TIFFTAG_TILELENGTH, 0);
    } else {
        // The tag may exceed the picture: 4294967295 in a picture of 100 rows becomes 100.
        l.rowsPerStrip = std::min(tiffTag<std::uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, l.height), l.height);
    }
    l.route = routeOf(tiff, l);
    return l;
}

TiffPlace TiffLayout::placeOf(TIFF *tiff, std::uint32_t x, std::uint32_t y, std::uint16_t plane) const
{
    TiffPlace p;
    const std::uint16_t sample = separate ? plane : 0;
    if (tiled) {
        p.chunk = TIFFComputeTile(tiff, x, y, 0, sample);
        // Integer division drops the remainder: x = 300 in tiles 128 wide gives 2 × 128 = 256.
        p.left = x / tileWidth * tileWidth;
        p.top = y / tileLength * tileLength;
        p.offset = static_cast<std::uint64_t>(TIFFTileRowSize64(tiff)) * (y - p.top) + std::uint64_t{x - p.left} * planeBits() / 8;
    } else {
        // The handle's own strips: libtiff may cut the file's into smaller ones.
        const std::uint32_t rows = std::max<std::uint32_t>(1, std::min(tiffTag<std::uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, height), height));
        p.chunk = TIFFComputeStrip(tiff, y, sample);
        // rows is at least 1, so this cannot divide by zero. left stays 0, as a strip spans the
        // picture's width.
        p.top = y / rows * rows;
        p.offset = static_cast<std::uint64_t>(TIFFScanlineSize64(tiff)) * (y - p.top) + std::uint64_t{x} * planeBits() / 8;
    }
    return p;
}

} // namespace pixtarel
