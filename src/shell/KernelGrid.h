// The values a command read for one pixel, drawn as they lie in the picture
// read: each cell's value, the weight it was multiplied by and the product,
// the cells the command picked marked, and what was made of them beneath.
// One channel at a time; the numbers are the explanation's own.
#pragma once

#include "core/Explanation.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QLabel;

namespace pixtarel {

class KernelGrid : public QWidget {
public:
    explicit KernelGrid(QWidget *parent);

    // The grids of an explanation, one channel's at a time; none hides the grid.
    void setGrids(std::vector<ExplainGrid> grids);
    bool empty() const { return grids_.empty(); }
    // 0 red, 1 green, 2 blue: the channel shown; it stays as the pixel changes.
    void setChannel(int channel);
    int channel() const { return channel_; }
    // What the grid shows, as lines of text: for screen readers and tests.
    QString text() const;
    // The width the widest grids of the commands need (the mean's products,
    // Prewitt's two masks, a first-order blend), so that a dock can keep one
    // width whatever pixel it shows.
    int widestWidth();

private:
    void rebuild();

    std::vector<ExplainGrid> grids_;
    int channel_ = 0;
    QButtonGroup *channels_;
    QHBoxLayout *panels_;
};

} // namespace pixtarel
