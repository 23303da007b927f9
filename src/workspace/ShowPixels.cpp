#include "ShowPixels.h"

#include "shell/Unit1.h"

#include <algorithm>
#include <cstring>

namespace pixtarel {
namespace {

// A canvas pixel is stored as blue, green, red, 0xFF: the table's bytes
// with the fourth one replaced.
__attribute__((target_clones("avx2", "default")))
void paintLine(std::uint8_t *to, const std::uint8_t *from, int pixels)
{
    for (int x = 0; x < pixels; ++x) {
        std::uint32_t word;
        std::memcpy(&word, from + 4 * x, 4);
        word |= 0xFF000000u;
        std::memcpy(to + 4 * x, &word, 4);
    }
}

} // namespace

void paintTable(TBitmap &bitmap, const PixelRows &table, int width, int height)
{
    const int rows = std::min(height, bitmap.Height());
    const int columns = std::min(width, bitmap.Width());
    if (rows <= 0 || columns <= 0)
        return;
    for (int y = 0; y < rows; ++y)
        paintLine(bitmap.ScanLine(y), table[y], columns);
    bitmap.Changed();
}

} // namespace pixtarel

void TForm1::ShowPixels(const PixelRows &table, int width, int height)
{
    pixtarel::paintTable(*Image_Cur->Picture()->Bitmap(), table, width, height);
}
