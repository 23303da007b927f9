// The Regions dock: after labeling, one row per region (its number, colour,
// area, bounding box and centroid), sortable by any column. Clicking a row
// pins the region's first pixel and outlines it in the right view; pointing
// at a pixel of either view selects its region's row.
#pragma once

#include "document/Document.h"
#include "shell/DocumentSession.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QPainterPath>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTableView;

class PictureView;

namespace pixtarel {

// The regions as a table model: rows are held as an order over the region
// table, so sorting a million rows moves only indices and no row is a widget.
class RegionModel : public QAbstractTableModel {
public:
    enum Column { Number, Colour, Area, Left, Top, Right, Bottom, CentroidX, CentroidY, ColumnCount };

    void setRegions(std::shared_ptr<const LabeledRegions> regions);
    const LabeledRegions *regions() const { return regions_.get(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    const Region &regionAt(int row) const;
    // The row showing the region that holds this pixel; nullopt outside the labels.
    std::optional<int> rowAt(QPoint pixel) const;

private:
    std::shared_ptr<const LabeledRegions> regions_;
    std::vector<std::int32_t> order_; // row -> index in the region table
    std::vector<std::int32_t> rowOf_; // index in the region table -> row
};

// The border of a region between its pixels and the others, as unit edges
// (horizontal runs joined) in picture coordinates.
QPainterPath regionOutline(const LabelResult &labels, const Region &region);

class RegionsDock : public QDockWidget {
public:
    explicit RegionsDock(QWidget *parent = nullptr);

    // Shows the regions of the labeling the session's right view shows, as
    // it changes; a region chosen pins its first pixel and is outlined.
    void follow(DocumentSession &session);
    // Shows the regions of the labeling the right view shows; null: none.
    // While the dock is hidden they wait until it shows.
    void showRegions(std::shared_ptr<const LabeledRegions> regions);
    // Pointing at a pixel of these views selects its region's row.
    void watchViews(PictureView &left, PictureView &right);
    // Selects the row of the region at pixel, and scrolls it into sight.
    void selectAt(QPoint pixel);

    QTableView *table() const { return table_; }
    RegionModel *model() const { return model_; }
    // A row clicked: the region chosen.
    std::function<void(const Region &)> onChosen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();

    std::shared_ptr<const LabeledRegions> shown_;
    bool stale_ = false; // shown_ is not yet in the model
    RegionModel *model_;
    QTableView *table_;
    QLabel *summary_;
    PictureView *left_ = nullptr;
    PictureView *right_ = nullptr;
};

} // namespace pixtarel
