/*
 * Replaces the bitmap's whole image, resized or handed in, and notifies the view through
 * Changed().
 */
#include "platform/TBitmap.h"

#include <algorithm>
#include <new>

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height() && !image_.isNull())
        return;
    QImage resized(width, height, QImage::Format_RGB32);
    // A null image is normal when a side is 0; otherwise the allocation failed. Throwing before
    // image_ is assigned keeps the old picture.
    if (resized.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    if (!resized.isNull()) {
        resized.fill(Qt::black);
        const int rows = std::min(height, Height());
        const qsizetype bytes = qsizetype{std::min(width, Width())} * 4;
        for (int y = 0; y < rows; ++y)
            std::copy_n(image_.constScanLine(y), bytes, resized.scanLine(y));
    }
    image_ = std::move(resized);
    pendingRepaint_ = false; // a new size must always reach the view
    Changed();
}

void TBitmap::Share(QImage image)
{
    image_ = std::move(image);
    pendingRepaint_ = false;
    Changed();
}
