#include "shell/DockBody.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace pixtarel {

namespace {

// Asks for the whole of its contents, as the dock did before it scrolled (a
// plain scroll area caps its wish at a few hundred pixels), and for their
// least width up to a quarter of the screen and least height up to an
// eighth: five docks then still fit beside the views, none is squeezed to a
// sliver, and those that keep their first lines in sight (holdFirstLines)
// get the height they ask for first.
class DockScrollArea : public QScrollArea {
public:
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        const QSize screen = this->screen()->availableSize();
        return widget()->minimumSizeHint().boundedTo(QSize(screen.width() / 4, screen.height() / 8));
    }
};

// Sets the scroll area's least height whenever the last of the first lines
// moves or changes size.
class FirstLines : public QObject {
public:
    FirstLines(QScrollArea *scroll, QWidget *last) : QObject(last), scroll_(scroll), last_(last)
    {
        // It moves with the widgets that hold it, as well as by itself.
        for (QWidget *w = last; w && w != scroll->widget(); w = w->parentWidget())
            w->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            hold();
        return false;
    }

private:
    void hold()
    {
        QWidget *body = scroll_->widget();
        if (!body || !last_->isVisibleTo(body))
            return;
        const QLayout *layout = body->layout();
        const int below = layout ? std::max(layout->contentsMargins().bottom(), layout->spacing()) : 0;
        // At most two fifths of the screen: on one too small for the first
        // lines of every dock the window still fits.
        const int height = std::min(last_->mapTo(body, QPoint(0, last_->height())).y() + below
                                        + 2 * scroll_->frameWidth()
                                        + (scroll_->horizontalScrollBar()->isVisible()
                                               ? scroll_->horizontalScrollBar()->height()
                                               : 0),
                                    scroll_->screen()->availableSize().height() * 2 / 5);
        if (height != scroll_->minimumHeight())
            scroll_->setMinimumHeight(height);
    }

    QScrollArea *scroll_;
    QWidget *last_;
};

} // namespace

void holdFirstLines(QScrollArea *scroll, QWidget *last)
{
    new FirstLines(scroll, last);
}

QWidget *scrolledBody(QWidget *body)
{
    auto *scroll = new DockScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    return scroll;
}

} // namespace pixtarel
