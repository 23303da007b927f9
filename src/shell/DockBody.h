// The contents of a dock, scrolled when the dock is smaller than they are.
#pragma once

class QWidget;

namespace pixtarel {

// body in a frameless scroll area that follows the dock's size. With several
// docks open, or on a small screen, a dock may then shrink below its
// contents and they scroll, rather than widen the window past the screen's
// edge; where there is room the dock is as large as before.
QWidget *scrolledBody(QWidget *body);

} // namespace pixtarel
