#include "shell/ShowPixels.h"

#include "shell/Unit1.h"

#include <algorithm>
#include <cstring>

namespace pixtarel {
namespace {

// A canvas pixel is stored as blue, green, red, 0xFF: the table's bytes
// with the fourth one replaced. The plain loop vectorizes.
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

void showTable(TImage &view, const PixelRows &table, int width, int height, ViewSize size)
{
    TBitmap &bitmap = *view.Picture()->Bitmap();
    if (size == ViewSize::Follow)
        bitmap.SetSize(width, height);
    const int rows = std::min(height, bitmap.Height());
    const int columns = std::min(width, bitmap.Width());
    if (rows <= 0 || columns <= 0)
        return;
    for (int y = 0; y < rows; ++y)
        paintLine(bitmap.ScanLine(y), table[y], columns);
    bitmap.Changed();
}

} // namespace pixtarel

void TForm1::ShowPixels(const pixtarel::PixelRows &table, int width, int height)
{
    pixtarel::showTable(*Image_Cur, table, width, height);
}
