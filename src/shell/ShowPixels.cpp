#include "shell/ShowPixels.h"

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

void paintTable(TBitmap &bitmap, const PixelRows &table, int width, int height, TBitmap *twin)
{
    const int rows = std::min(height, bitmap.Height());
    const int columns = std::min(width, bitmap.Width());
    if (rows <= 0 || columns <= 0)
        return;
    const bool twinFits = twin && twin->Width() >= columns && twin->Height() >= rows;
    for (int y = 0; y < rows; ++y) {
        paintLine(bitmap.ScanLine(y), table[y], columns);
        if (twinFits) // copied while the line is still in cache
            std::memcpy(twin->ScanLine(y), bitmap.ScanLine(y), static_cast<std::size_t>(columns) * 4);
    }
    bitmap.Changed();
    if (twin)
        twin->Changed();
    if (twin && !twinFits)
        paintTable(*twin, table, width, height);
}

} // namespace pixtarel

void TForm1::ShowPixels(const PixelRows &table, int width, int height)
{
    pixtarel::paintTable(*Image_Cur->Picture()->Bitmap(), table, width, height);
}
