// The contents of a dock, scrolled when the dock is smaller than they are.
#pragma once

class QScrollArea;
class QWidget;

namespace pixtarel {

// body in a frameless scroll area that follows the dock's size. With several
// docks open, or on a small screen, a dock may then shrink below its
// contents and they scroll, rather than widen the window past the screen's
// edge; where there is room the dock is as large as before.
QWidget *scrolledBody(QWidget *body);

// Keeps the scroll area at least as tall as its body down to `last` and
// the layout's margin below it (up to two fifths of the screen): the dock's
// first lines (what it is at, the pixel's values) show without scrolling
// however the docks share the height, at any scale; what follows them
// scrolls. Follows `last` as the texts above it wrap to more lines or fewer.
void holdFirstLines(QScrollArea *scroll, QWidget *last);

} // namespace pixtarel
