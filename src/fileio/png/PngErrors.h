// libpng's errors and warnings, kept quiet while the program's readers read:
// an error leaves through longjmp to the setjmp of the call that failed, and
// the reader says what failed in its own words.
#pragma once

#include <png.h>

namespace pixtarel {

inline void leaveOnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

inline void ignorePngWarning(png_structp, png_const_charp) {}

} // namespace pixtarel
