/*
 * Lists labelled regions in a sortable table and ties its rows to the pictures: choosing a row
 * pins the region's first pixel and outlines the region on the right view, and pointing at a view
 * selects the row of the region there. RegionModel leaves the regions in place and sorts a
 * permutation, order_, whose inverse rowOf_ leads from a region back to its row. The dock
 * remembers the latest regions and passes them to the model in fill(), at once when visible and
 * otherwise when it next shows. follow() connects a session and watchViews() supplies the views.
 */
#include "shell/RegionsDock.h"

#include "ops/segment/RegionTable.h"
#include "shell/view/PictureView.h"
#include "shell/DockBody.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace pixtarel {

namespace {

// Red is in the lowest byte, the reverse of QRgb: 0xFF8010 gives red 16, green 128 and blue 255.
QColor viewColour(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

} // namespace

// The reset makes views drop their indexes and selection. Rows start in region order whatever the
// header shows, which is why fill() sorts afterwards. A null pointer gives an empty table.
void RegionModel::setRegions(std::shared_ptr<const LabeledRegions> regions)
{
    beginResetModel();
    regions_ = std::move(regions);
    const std::size_t count = regions_ ? regions_->table().size() : 0;
    order_.resize(count);
    std::iota(order_.begin(), order_.end(), 0);
    rowOf_ = order_;
    endResetModel();
}

int RegionModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int RegionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Does no checking: regions have to be set and the row has to be below rowCount().
const Region &RegionModel::regionAt(int row) const
{
    return regions_->table()[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)])];
}

QVariant RegionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Region &r = regionAt(index.row());
    // The number is the region's place in the unsorted table plus one, so it travels with the
    // region: the third region sorted to the top still reads 3.
    const std::int32_t number = order_[static_cast<std::size_t>(index.row())] + 1;
    if (role == Qt::TextAlignmentRole)
        return index.column() == Colour ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == Colour)
        return viewColour(r.colour);
    if (role == Qt::ToolTipRole && index.column() == Number)
        return QStringLiteral("Label %1; first pixel x %2, y %3").arg(r.label).arg(r.firstX).arg(r.firstY);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Number: return number;
    case Colour: return viewColour(r.colour).name();
    case Area: return static_cast<qlonglong>(r.area);
    case Left: return r.left;
    case Top: return r.top;
    case Right: return r.right;
    case Bottom: return r.bottom;
    case CentroidX: return QString::number(r.centroidX(), 'f', 2);
    case CentroidY: return QString::number(r.centroidY(), 'f', 2);
    default: return {};
    }
}

QVariant RegionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const kHeaders[ColumnCount] = {"Region", "Colour", "Area", "Left", "Top",
                                                      "Right", "Bottom", "Centroid x", "Centroid y"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

// Stable, so that equal keys stay in region order; colours sort by label,
// the order they were handed out in.
void RegionModel::sort(int column, Qt::SortOrder order)
{
    // Enabling sorting in the dock's constructor can ask for a sort before there are regions.
    if (!regions_)
        return;
    const std::vector<Region> &table = regions_->table();
    const auto key = [&](std::int32_t i) -> double {
        const Region &r = table[static_cast<std::size_t>(i)];
        switch (column) {
        case Area: return static_cast<double>(r.area);
        case Left: return r.left;
        case Top: return r.top;
        case Right: return r.right;
        case Bottom: return r.bottom;
        case CentroidX: return r.centroidX();
        case CentroidY: return r.centroidY();
        // Number and Colour both sort by the region's place in the table.
        default: return i;
        }
    };
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes hold rows, which are about to change meaning, so the region behind each
    // is noted while order_ still has the old order.
    std::vector<std::int32_t> heldIndex;
    for (const QModelIndex &index : before)
        heldIndex.push_back(order_[static_cast<std::size_t>(index.row())]);
    // Starting from region order keeps ties independent of the previous sort.
    std::iota(order_.begin(), order_.end(), 0);
    // Descending order compares the other way round instead of reversing the result, so ties keep
    // region order. With areas 5, 9 and 5, ascending gives regions 0, 2, 1 and descending gives 1,
    // 0, 2.
    if (order == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), [&](std::int32_t a, std::int32_t b) { return key(a) < key(b); });
    else
        std::stable_sort(order_.begin(), order_.end(), [&](std::int32_t a, std::int32_t b) { return key(a) > key(b); });
    // Rebuilds the inverse: an order_ of 2, 0, 1 gives a rowOf_ of 1, 2, 0.
    for (std::size_t row = 0; row < order_.size(); ++row)
        rowOf_[static_cast<std::size_t>(order_[row])] = static_cast<std::int32_t>(row);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf_[static_cast<std::size_t>(heldIndex[static_cast<std::size_t>(i)])], before[i].column());
    // Moves the held indexes to their regions' new rows, so a selection stays on its region
    // instead of its row.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Goes from pixel to label, to region, to displayed row. A pixel outside the labels, or one whose
// label has no region, gives none.
std::optional<int> RegionModel::rowAt(QPoint pixel) const
{
    if (!regions_)
        return std::nullopt;
    const LabelResult &labels = regions_->labels;
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= labels.width || pixel.y() >= labels.height)
        return std::nullopt;
    const std::vector<Region> &table = regions_->table();
    const Region *region = findRegion(table, labels.at(pixel.x(), pixel.y()));
    if (!region)
        return std::nullopt;
    // findRegion() points into the table, so the difference from its start is the region's index
    // there.
    return rowOf_[static_cast<std::size_t>(region - table.data())];
}

// Collects the pixel edges between the region and its surroundings as separate segments, holes
// included. Horizontal edges are joined into runs, and vertical ones are added one pixel at a
// time. A single pixel at (3, 4) gives horizontals from x 3 to 4 at y 4 and 5, and verticals from
// y 4 to 5 at x 3 and 4.
QPainterPath regionOutline(const LabelResult &labels, const Region &region)
{
    QPainterPath path;
    // The scans look one pixel beyond the bounding box, which can be off the picture; that counts
    // as outside.
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < labels.width && y < labels.height && labels.at(x, y) == region.label;
    };
    for (int y = region.top; y <= region.bottom + 1; ++y) {
        // The edge above row y: a run where exactly one of the two rows is inside.
        int runStart = -1;
        // One step past the right side there is never an edge, which closes a run still open
        // there.
        for (int x = region.left; x <= region.right + 1; ++x) {
            const bool edge = x <= region.right && inside(x, y) != inside(x, y - 1);
            if (edge && runStart < 0)
                runStart = x;
            if (!edge && runStart >= 0) {
                path.moveTo(runStart, y);
                path.lineTo(x, y);
                runStart = -1;
            }
        }
        // The extra row exists only for the region's bottom edge and has no sides to draw.
        if (y > region.bottom)
            break;
        for (int x = region.left; x <= region.right + 1; ++x)
            if (inside(x, y) != inside(x - 1, y)) {
                path.moveTo(x, y);
                path.lineTo(x, y + 1);
            }
    }
    return path;
}

RegionsDock::RegionsDock(QWidget *parent)
    : QDockWidget(QStringLiteral("Regions"), parent), model_(new RegionModel), table_(new QTableView),
      summary_(new QLabel)
{
    setObjectName(QStringLiteral("RegionsDock"));
    // A view does not own its model, so the dock becomes its parent and deletes it.
    model_->setParent(this);
    table_->setObjectName(QStringLiteral("RegionsTable"));
    table_->setModel(model_);
    table_->setSortingEnabled(true);
    // Sets the header's indicator to region order, the state in which fill() can skip sorting.
    table_->sortByColumn(RegionModel::Number, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Rows of one height, so that scrolling a million of them measures nothing.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setDefaultSectionSize(table_->fontMetrics().horizontalAdvance(QStringLiteral("Centroid x")) + 16);
    // The swatch and the whole "#rrggbb" beside it.
    table_->horizontalHeader()->resizeSection(RegionModel::Colour,
                                              table_->fontMetrics().horizontalAdvance(QStringLiteral("#000000"))
                                                  + 2 * table_->style()->pixelMetric(QStyle::PM_SmallIconSize));
    summary_->setObjectName(QStringLiteral("RegionsSummary"));

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    setWidget(scrolledBody(body));
    // Hidden or not, the first fill puts the invitation to label a picture into the summary.
    fill();
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && stale_)
            fill();
    });

    // A click, or Return on the row the arrow keys reached, chooses a region.
    const auto choose = [this](const QModelIndex &index) {
        if (index.isValid() && onChosen)
            onChosen(model_->regionAt(index.row()));
    };
    connect(table_, &QTableView::clicked, this, choose);
    connect(table_, &QTableView::activated, this, choose);
}

// The session is captured by reference here and in onChosen, so it has to outlive the dock's use
// of it.
void RegionsDock::follow(DocumentSession &session)
{
    connect(&session, &DocumentSession::rightChanged, this, [this, &session] {
        const std::span<const Step> steps = session.document().steps();
        // Only the last step counts: if it carries no regions, the list is emptied.
        showRegions(steps.empty() ? nullptr : steps.back().regions);
    });
    // Shown, the dock wants each labeling's rows at once: made with the run,
    // beside its progress, rather than on the window's thread afterwards.
    connect(this, &QDockWidget::visibilityChanged, this,
            [&session](bool visible) { session.setRegionTablesWanted(visible); });
    onChosen = [this, &session](const Region &region) {
        session.setPin(QPoint(region.firstX, region.firstY));
        // The outline needs the document's current regions and a right view; without either the
        // pixel is still pinned.
        if (const LabeledRegions *regions = session.document().regions(); regions && right_)
            right_->setOutline(regionOutline(regions->labels, region));
    };
}

void RegionsDock::showRegions(std::shared_ptr<const LabeledRegions> regions)
{
    // Hidden, the dock only remembers them: their rows are made when it shows.
    shown_ = std::move(regions);
    stale_ = true;
    if (isVisible())
        fill();
}

void RegionsDock::fill()
{
    stale_ = false;
    // A copy of the pointer goes to the model, so shown_ keeps its own hold on the regions.
    std::shared_ptr<const LabeledRegions> regions = shown_;
    const bool any = regions != nullptr;
    const std::size_t count = any ? regions->table().size() : 0;
    model_->setRegions(std::move(regions));
    const QHeaderView *header = table_->horizontalHeader();
    // setRegions() has just put the rows in ascending region order, so only another order chosen
    // in the header needs a sort.
    if (header->sortIndicatorSection() != RegionModel::Number || header->sortIndicatorOrder() != Qt::AscendingOrder)
        model_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    summary_->setText(any ? QStringLiteral("%1 regions. Click a row to pin its first pixel and outline it.")
                                .arg(count)
                          : QStringLiteral("Label a picture (Segmentation, Binary Image Labeling) to list its regions."));
}

void RegionsDock::watchViews(PictureView &left, PictureView &right)
{
    left_ = &left;
    right_ = &right;
    for (PictureView *view : {left_, right_})
        view->installEventFilter(this);
}

// Pointing where there is no region leaves the selection as it was.
void RegionsDock::selectAt(QPoint pixel)
{
    const std::optional<int> row = model_->rowAt(pixel);
    if (!row)
        return;
    const QModelIndex index = model_->index(*row, RegionModel::Number);
    // Setting the current index emits neither clicked nor activated, so pointing at a region
    // selects its row without moving the pin.
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(index);
}

bool RegionsDock::eventFilter(QObject *watched, QEvent *event)
{
    // Compared, never cast: events also arrive while a view is being destroyed.
    if (event->type() == QEvent::MouseMove && isVisible() && (watched == left_ || watched == right_)) {
        PictureView *view = watched == left_ ? left_ : right_;
        if (const std::optional<QPoint> pixel = view->pixelAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
            selectAt(*pixel);
    }
    // The dock only observes, so the view still receives each of its events.
    return false;
}

} // namespace pixtarel
