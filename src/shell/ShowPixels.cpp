#include "shell/ShowPixels.h"

#include "core/OpaqueCopy.h"
#include "shell/view/TableImage.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace pixtarel {
namespace {

// Whether the table is exactly what the view will show, so that the view
// can show the table's own memory.
bool fillsTheView(const TBitmap &bitmap, const PixelRows &table, int width, int height, ViewSize size)
{
    if (table.empty() || width != table.width() || height != table.height())
        return false;
    return size == ViewSize::Follow || (bitmap.Width() == width && bitmap.Height() == height);
}

// Shows the table from its own memory (only for an opaque table that fills
// the view), else copies it into the view.
void show(TImage &view, const PixelRows &table, int width, int height, ViewSize size, bool fromItsMemory)
{
    TBitmap &bitmap = *view.Picture()->Bitmap();
    if (fromItsMemory) {
        bitmap.Share(imageOver(table));
        return;
    }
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

} // namespace

void showTable(TImage &view, const PixelRows &table, int width, int height, ViewSize size)
{
    const bool fills = fillsTheView(*view.Picture()->Bitmap(), table, width, height, size);
    show(view, table, width, height, size, fills && isOpaque(table));
}

void showTable(TImage &view, PixelRows &&table, int width, int height, ViewSize size)
{
    if (!fillsTheView(*view.Picture()->Bitmap(), table, width, height, size)) {
        show(view, table, width, height, size, false);
        return;
    }
    makeOpaque(table);
    show(view, table, width, height, size, true);
}

} // namespace pixtarel
