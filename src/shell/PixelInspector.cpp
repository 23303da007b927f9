#include "shell/PixelInspector.h"

#include "platform/TImage.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pixtarel {

namespace {

struct Rgb {
    int red, green, blue;
};

std::optional<Rgb> tableValue(const PixelRows &table, QPoint p)
{
    if (p.x() < 0 || p.y() < 0 || p.x() >= table.width() || p.y() >= table.height())
        return std::nullopt;
    const std::uint8_t *pixel = table[p.y()] + 4 * static_cast<std::ptrdiff_t>(p.x());
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

std::optional<Rgb> viewValue(const TBitmap &bitmap, QPoint p)
{
    if (bitmap.Empty() || p.x() < 0 || p.y() < 0 || p.x() >= bitmap.Width() || p.y() >= bitmap.Height())
        return std::nullopt;
    const std::uint8_t *pixel = bitmap.ScanLine(p.y()) + 4 * static_cast<std::ptrdiff_t>(p.x());
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

// Red, green and blue, aligned so that columns of values line up.
QString rgbText(std::optional<Rgb> value, const QString &separator = QStringLiteral(" "))
{
    if (!value)
        return QStringLiteral("–");
    const auto field = [](int v) { return QStringLiteral("%1").arg(v, 3); };
    return field(value->red) + separator + field(value->green) + separator + field(value->blue);
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

PixelInspector::PixelInspector(QWidget *parent, TImage &left, TImage &right, const PixelRows &loaded,
                               const PixelRows &working)
    : QDockWidget(QStringLiteral("Pixel Inspector"), parent), left_(left), right_(right), loaded_(loaded),
      working_(working)
{
    setObjectName(QStringLiteral("PixelInspector"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);

    story_ = new QLabel(body);
    story_->setObjectName(QStringLiteral("InspectorStory"));
    story_->setWordWrap(true);
    layout->addWidget(story_);
    position_ = valueLabel(body, "InspectorPosition");
    position_->setWordWrap(true);
    layout->addWidget(position_);

    auto *values = new QGridLayout;
    const QString rows[] = {QStringLiteral("As loaded"), QStringLiteral("Working image"), QStringLiteral("Right view")};
    loadedValue_ = valueLabel(body, "InspectorLoaded");
    workingValue_ = valueLabel(body, "InspectorWorking");
    rightValue_ = valueLabel(body, "InspectorRight");
    QLabel *const valueLabels[] = {loadedValue_, workingValue_, rightValue_};
    auto *header = valueLabel(body, "InspectorHeader");
    header->setText(QStringLiteral("  R   G   B"));
    values->addWidget(header, 0, 1);
    for (int i = 0; i < 3; ++i) {
        values->addWidget(new QLabel(rows[i], body), i + 1, 0);
        values->addWidget(valueLabels[i], i + 1, 1);
    }
    layout->addLayout(values);

    neighbourhoodCaption_ = new QLabel(body);
    neighbourhoodCaption_->setObjectName(QStringLiteral("InspectorNeighbourhood"));
    neighbourhoodCaption_->setWordWrap(true);
    layout->addWidget(neighbourhoodCaption_);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    for (int i = 0; i < 9; ++i) {
        neighbours_[i] = valueLabel(body, "Neighbour");
        neighbours_[i]->setObjectName(QStringLiteral("Neighbour%1%2").arg(i / 3).arg(i % 3));
        neighbours_[i]->setAlignment(Qt::AlignRight);
        neighbours_[i]->setFrameShape(i == 4 ? QFrame::Box : QFrame::NoFrame);
        grid->addWidget(neighbours_[i], i / 3, i % 3);
    }
    layout->addLayout(grid);
    centre_ = valueLabel(body, "InspectorCentre");
    centre_->setWordWrap(true);
    layout->addWidget(centre_);
    layout->addStretch(1);
    setWidget(body);
    keepWidth(body);

    for (TImage *view : {&left_, &right_}) {
        view->installEventFilter(this);
        view->setFocusPolicy(Qt::ClickFocus);
    }
    refresh();
}

// The dock keeps one width whatever it shows, so that the views beside it
// stay where they are: wide enough from the start for the widest values,
// while the texts of varying length wrap.
void PixelInspector::keepWidth(QWidget *body)
{
    const QString widest = rgbText(Rgb{255, 255, 255});
    for (QLabel *label : {loadedValue_, workingValue_, rightValue_})
        label->setText(widest);
    for (QLabel *label : neighbours_)
        label->setText(rgbText(Rgb{255, 255, 255}, QStringLiteral("\n")));
    body->setMinimumWidth(body->minimumSizeHint().width());
    for (QLabel *label : {story_, position_, neighbourhoodCaption_, centre_})
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
}

void PixelInspector::setState(RightViewState state)
{
    state_ = std::move(state);
    markPinned();
    refresh();
}

QPoint PixelInspector::rightPixelOf(QPoint pixel) const
{
    if (!state_.enlarged || working_.width() <= 0 || working_.height() <= 0)
        return pixel;
    const TBitmap &view = *right_.Picture()->Bitmap();
    return {static_cast<int>(std::int64_t{pixel.x()} * view.Width() / working_.width()),
            static_cast<int>(std::int64_t{pixel.y()} * view.Height() / working_.height())};
}

QPoint PixelInspector::tablePixelOf(QPoint rightPixel) const
{
    const TBitmap &view = *right_.Picture()->Bitmap();
    if (!state_.enlarged || view.Width() <= 0 || view.Height() <= 0)
        return rightPixel;
    return {static_cast<int>(std::int64_t{rightPixel.x()} * working_.width() / view.Width()),
            static_cast<int>(std::int64_t{rightPixel.y()} * working_.height() / view.Height())};
}

void PixelInspector::inspect(std::optional<QPoint> pixel)
{
    pixel_ = pixel;
    refresh();
}

void PixelInspector::pin(std::optional<QPoint> pixel)
{
    pinned_ = pixel;
    markPinned();
    inspect(pixel);
    if (onPinned)
        onPinned(pixel);
}

void PixelInspector::setRightTable(const PixelRows *table)
{
    rightTable_ = table;
    refresh();
}

void PixelInspector::markPinned()
{
    const bool shown = pinned_ && isVisible();
    left_.setMarkedPixel(shown ? pinned_ : std::nullopt);
    right_.setMarkedPixel(shown ? std::optional<QPoint>(rightPixelOf(*pinned_)) : std::nullopt);
}

void PixelInspector::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    markPinned();
}

void PixelInspector::hideEvent(QHideEvent *event)
{
    QDockWidget::hideEvent(event);
    markPinned();
}

// Hovering inspects, a click pins, the arrow keys move the pinned pixel.
// Only the few labels change: nothing here grows with the picture.
bool PixelInspector::eventFilter(QObject *watched, QEvent *event)
{
    // Compared, never cast: events also arrive while a view is being destroyed.
    const bool overRight = watched == &right_;
    const auto tablePixelAt = [&](QPointF position) -> std::optional<QPoint> {
        const std::optional<QPoint> pixel = (overRight ? right_ : left_).pixelAt(position.toPoint());
        if (!pixel)
            return std::nullopt;
        return overRight ? tablePixelOf(*pixel) : *pixel;
    };
    switch (event->type()) {
    case QEvent::MouseMove:
        if (!pinned_ && isVisible())
            inspect(tablePixelAt(static_cast<QMouseEvent *>(event)->position()));
        break;
    case QEvent::Leave:
        if (!pinned_ && isVisible())
            inspect(std::nullopt);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && isVisible())
            pin(tablePixelAt(static_cast<QMouseEvent *>(event)->position()));
        break;
    case QEvent::KeyPress: {
        if (!pinned_ || !isVisible())
            break;
        const int key = static_cast<QKeyEvent *>(event)->key();
        QPoint moved = *pinned_;
        switch (key) {
        case Qt::Key_Left: moved.rx() -= 1; break;
        case Qt::Key_Right: moved.rx() += 1; break;
        case Qt::Key_Up: moved.ry() -= 1; break;
        case Qt::Key_Down: moved.ry() += 1; break;
        case Qt::Key_Escape: pin(std::nullopt); return true;
        default: return false;
        }
        const int width = std::max(loaded_.width(), 1), height = std::max(loaded_.height(), 1);
        pin(QPoint(std::clamp(moved.x(), 0, width - 1), std::clamp(moved.y(), 0, height - 1)));
        return true;
    }
    default:
        break;
    }
    return false;
}

void PixelInspector::refresh()
{
    story_->setText(state_.story.isEmpty() ? QStringLiteral("Open a picture to inspect its pixels.")
                                           : QStringLiteral("Right view: ") + state_.story);
    const QString readName =
        state_.read == Reads::LoadedImage ? QStringLiteral("the image as loaded") : QStringLiteral("the working image");
    const bool readKept = state_.readIsKept || state_.read == Reads::LoadedImage;
    neighbourhoodCaption_->setText(readKept ? QStringLiteral("3 × 3 of %1, which the last command read:").arg(readName)
                                            : QStringLiteral("3 × 3 of the working image as it is now (the last "
                                                             "command rewrote what it read):"));
    if (!pixel_) {
        position_->setText(pinned_ ? QString() : QStringLiteral("Point at a pixel; click to pin it."));
        for (QLabel *label : {loadedValue_, workingValue_, rightValue_, centre_})
            label->clear();
        for (QLabel *label : neighbours_)
            label->clear();
        return;
    }
    const QPoint p = *pixel_;
    const QPoint q = rightPixelOf(p);
    QString where = QStringLiteral("x %1, y %2").arg(p.x()).arg(p.y());
    if (q != p)
        where += QStringLiteral("  (right view x %1, y %2)").arg(q.x()).arg(q.y());
    if (pinned_)
        where += QStringLiteral("  pinned");
    position_->setText(where);
    const TBitmap &rightView = *right_.Picture()->Bitmap();
    loadedValue_->setText(rgbText(tableValue(loaded_, p)));
    workingValue_->setText(rgbText(tableValue(working_, p)));
    const std::optional<Rgb> shown = rightTable_ ? tableValue(*rightTable_, q) : viewValue(rightView, q);
    rightValue_->setText(rgbText(shown));

    const PixelRows &read = state_.read == Reads::LoadedImage ? loaded_ : working_;
    for (int i = 0; i < 9; ++i)
        neighbours_[i]->setText(rgbText(tableValue(read, p + QPoint(i % 3 - 1, i / 3 - 1)), QStringLiteral("\n")));
    centre_->setText(QStringLiteral("The right view shows %1 at the centre.").arg(rgbText(shown)));
}

} // namespace pixtarel
