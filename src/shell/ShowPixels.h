// Showing a pixel table in an image view: the one way a picture reaches the
// screen.
#pragma once

#include "core/PixelRows.h"
#include "platform/TImage.h"

namespace pixtarel {

// How a view meets a table of another size.
enum class ViewSize {
    Keep,   // pixels beyond the view are not drawn; the view's other pixels stay
    Follow, // the view first takes the table's size (std::bad_alloc leaves it as it was)
};

// Paints the top-left width x height pixels of table into view, each as blue,
// green, red and 0xFF: the view colour red + green * 256 + blue * 65536, the
// fourth byte ignored. The result is what one canvas write per pixel would give.
//
// A table that fills the whole view and whose fourth bytes are all 0xFF is
// shown from its own memory, not copied; the view copies it only when the
// view itself is written.
void showTable(TImage &view, const PixelRows &table, int width, int height, ViewSize size = ViewSize::Keep);
// The same for a table nobody else needs: its fourth bytes are made 0xFF in
// place, so that it is always shown without a copy when it fills the view.
void showTable(TImage &view, PixelRows &&table, int width, int height, ViewSize size = ViewSize::Keep);

} // namespace pixtarel
