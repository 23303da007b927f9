#include "shell/DockBody.h"

#include <QScreen>
#include <QScrollArea>

namespace pixtarel {

namespace {

// Asks for the whole of its contents, as the dock did before it scrolled (a
// plain scroll area caps its wish at a few hundred pixels), and for their
// least size up to a quarter of the screen: five docks then still fit beside
// the views, and none is squeezed to a sliver by its neighbours.
class DockScrollArea : public QScrollArea {
public:
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        const QSize screen = this->screen()->availableSize();
        return widget()->minimumSizeHint().boundedTo(QSize(screen.width() / 4, screen.height() / 4));
    }
};

} // namespace

QWidget *scrolledBody(QWidget *body)
{
    auto *scroll = new DockScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    return scroll;
}

} // namespace pixtarel
