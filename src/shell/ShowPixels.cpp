#include "shell/ShowPixels.h"

#include "core/OpaqueCopy.h"
#include "shell/Unit1.h"

#include <algorithm>

namespace pixtarel {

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
        copyOpaque(table[y], bitmap.ScanLine(y), static_cast<std::size_t>(columns));
    bitmap.Changed();
}

} // namespace pixtarel

void TForm1::ShowPixels(const pixtarel::PixelRows &table, int width, int height)
{
    pixtarel::showTable(*Image_Cur, table, width, height);
}
