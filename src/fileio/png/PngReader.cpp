#include "fileio/png/PngReader.h"

#include "fileio/png/PngErrors.h"

#include <png.h>

#include <csetjmp>
#include <new>
#include <vector>

namespace pixtarel {
namespace {

void readFromDevice(png_structp png, png_bytep into, png_size_t length)
{
    auto *file = static_cast<QIODevice *>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char *>(into), static_cast<qint64>(length)) != static_cast<qint64>(length))
        png_error(png, "Read Error");
}

// Between setjmp and the end no object with a destructor may be made:
// png_error leaves through longjmp.
bool decode(png_structp png, png_infop info, PixelRows &rows, png_bytep *rowPointers)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(rows.width())
        || png_get_image_height(png, info) != static_cast<png_uint_32>(rows.height()))
        return false;
    png_set_expand(png);   // palette, low bit depths and tRNS to full channels
    png_set_scale_16(png); // (v * 255 + 32895) >> 16: round(v / 257)
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER); // no effect where alpha is there
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != rows.rowBytes())
        return false;
    png_read_image(png, rowPointers);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool readPngInto(QIODevice &file, PixelRows &rows)
{
    if (!file.seek(0))
        return false;
    std::vector<png_bytep> rowPointers(static_cast<std::size_t>(rows.height()));
    for (int y = 0; y < rows.height(); ++y)
        rowPointers[static_cast<std::size_t>(y)] = rows[y];
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveOnPngError, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::bad_alloc();
    }
    // The file's sums were checked before it came here.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_read_fn(png, &file, readFromDevice);
    const bool read = decode(png, info, rows, rowPointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

} // namespace pixtarel
