/*
 * Shows the numbers a command read around a pixel, one colour channel at a time, as panels side by
 * side: a title, a block of painted cells and the results beneath. A new set of grids or a new
 * channel is stored first, then all the panels are thrown away and built again from that state. A
 * grid belongs to a channel when its title begins with the channel's English name, so titles
 * decide what is shown. The painted cells and the accessible text are made by the same helpers,
 * which keeps the two in step.
 */
#include "shell/KernelGrid.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pixtarel {

namespace {

// The weight every cell of a grid shares ("0.11"); empty when they differ.
std::string sharedWeight(const ExplainGrid &grid)
{
    // front() needs at least one cell, so an empty grid leaves here.
    if (grid.cells.empty())
        return {};
    for (const GridCell &cell : grid.cells)
        if (cell.weight != grid.cells.front().weight)
            return {};
    // Weights are compared as text, so "0.5" and "0.50" would differ. The result is also empty
    // when no cell has a weight, which is why cellLines tests the cell's own weight again.
    return grid.cells.front().weight;
}

// The grid's title, with how to read its cells: "Red: value × 0.11 = product".
QString gridTitle(const ExplainGrid &grid)
{
    QString title = QString::fromStdString(grid.title);
    // The first cell speaks for the whole grid. Without products the title stays bare; with
    // differing weights "Red" becomes "Red: value, × weight =".
    const bool products = !grid.cells.empty() && !grid.cells.front().product.empty();
    const std::string shared = sharedWeight(grid);
    if (products && !shared.empty())
        title += QStringLiteral(": value × %1 =").arg(QString::fromStdString(shared));
    else if (products)
        title += QStringLiteral(": value, × weight =");
    return title;
}

// A cell's lines: its value, its weight where the cells' weights differ,
// the product (and its truncation, on a line of its own), and the mark.
QStringList cellLines(const GridCell &cell, bool ownWeight)
{
    QStringList lines{QString::number(cell.value)};
    if (ownWeight && !cell.weight.empty())
        lines << QStringLiteral("×") + QString::fromStdString(cell.weight);
    if (!cell.product.empty()) {
        // A product "28.05 → 28" becomes the two lines "28.05" and "→ 28". One without an arrow
        // stays a single part, so front() is valid either way.
        const QStringList parts = QString::fromStdString(cell.product).split(QStringLiteral(" → "));
        lines << parts.front();
        for (qsizetype i = 1; i < parts.size(); ++i)
            lines << QStringLiteral("→ ") + parts[i];
    }
    if (!cell.mark.empty())
        lines << QString::fromStdString(cell.mark);
    return lines;
}

// One grid's cells, painted: boxes of one size, the picked ones highlighted.
class GridCells : public QWidget {
public:
    GridCells(QWidget *parent, ExplainGrid grid) : QWidget(parent), grid_(std::move(grid))
    {
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        const QFontMetrics metrics(font());
        // Reads grid_, as the parameter has been moved from. It must be settled before the loop,
        // because cellLines gives a cell one line more when it shows its own weight.
        ownWeight_ = sharedWeight(grid_).empty();
        for (const GridCell &cell : grid_.cells) {
            const QStringList lines = cellLines(cell, ownWeight_);
            lines_ = std::max(lines_, static_cast<int>(lines.size()));
            for (const QString &line : lines)
                cellWidth_ = std::max(cellWidth_, metrics.horizontalAdvance(line) + 8);
        }
        cellHeight_ = lines_ * metrics.lineSpacing() + 6;
        // One pixel more than the boxes, since drawRect puts its right and bottom lines just
        // outside the rectangle: three columns of 50 need 151.
        setFixedSize(grid_.columns * cellWidth_ + 1, grid_.rows * cellHeight_ + 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        for (std::size_t i = 0; i < grid_.cells.size(); ++i) {
            const GridCell &cell = grid_.cells[i];
            // Cells are placed by their order, row after row, not by their x and y: with three
            // columns, index 5 lands in column 2 of row 1. The max keeps a grid of no columns from
            // dividing by zero.
            const int column = static_cast<int>(i) % std::max(grid_.columns, 1);
            const int row = static_cast<int>(i) / std::max(grid_.columns, 1);
            const QRect box(column * cellWidth_, row * cellHeight_, cellWidth_, cellHeight_);
            const bool marked = !cell.mark.empty();
            painter.fillRect(box, palette().brush(marked ? QPalette::Highlight : QPalette::Base));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(box);
            painter.setPen(palette().color(marked ? QPalette::HighlightedText : QPalette::Text));
            const QStringList lines = cellLines(cell, ownWeight_);
            for (int k = 0; k < lines.size(); ++k) {
                QFont face = font();
                face.setBold(k == 0);
                painter.setFont(face);
                painter.drawText(QRect(box.left(), box.top() + 3 + k * metrics.lineSpacing(), box.width() - 4,
                                       metrics.lineSpacing()),
                                 Qt::AlignRight | Qt::AlignVCenter, lines[k]);
            }
        }
    }

private:
    ExplainGrid grid_;
    bool ownWeight_ = true;
    int lines_ = 1;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
};

// One line per cell with its picture coordinates, then the results. A cell at (4, 7) of value 255
// and product "28.05 → 28", under a shared weight, reads "(4, 7) 255 28.05 → 28".
QString gridText(const ExplainGrid &grid)
{
    QString text = gridTitle(grid) + QStringLiteral("\n");
    const bool ownWeight = sharedWeight(grid).empty();
    for (const GridCell &cell : grid.cells)
        text += QStringLiteral("  (%1, %2) ").arg(cell.x).arg(cell.y) + cellLines(cell, ownWeight).join(QLatin1Char(' '))
            + QLatin1Char('\n');
    for (const ExplainStep &result : grid.results)
        text += QStringLiteral("  %1: %2\n").arg(QString::fromStdString(result.words), QString::fromStdString(result.value));
    return text;
}

// The index is the channel number and the button's id. The names are also the prefixes that text
// and rebuild look for in grid titles, so changing one here alone would hide that channel's grids.
const char *const kChannelNames[] = {"Red", "Green", "Blue"};

} // namespace

KernelGrid::KernelGrid(QWidget *parent) : QWidget(parent), channels_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("KernelGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromLatin1(kChannelNames[i]).left(1));
        button->setToolTip(QStringLiteral("Show the %1 channel's values").arg(QString::fromLatin1(kChannelNames[i]).toLower()));
        button->setAccessibleName(QString::fromLatin1(kChannelNames[i]));
        button->setObjectName(QStringLiteral("KernelChannel%1").arg(QString::fromLatin1(kChannelNames[i])));
        button->setCheckable(true);
        button->setChecked(i == 0);
        channels_->addButton(button, i);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    panels_ = new QHBoxLayout;
    panels_->setSpacing(10);
    layout->addLayout(panels_);
    // idClicked comes from clicks, not from setChecked, so setChannel can check the button without
    // calling itself again.
    connect(channels_, &QButtonGroup::idClicked, this, [this](int id) { setChannel(id); });
    setVisible(false);
}

void KernelGrid::setGrids(std::vector<ExplainGrid> grids)
{
    grids_ = std::move(grids);
    rebuild();
}

void KernelGrid::setChannel(int channel)
{
    // Clamped because channel_ indexes kChannelNames and looks up a button: 7 becomes 2, and -1
    // becomes 0.
    channel_ = std::clamp(channel, 0, 2);
    channels_->button(channel_)->setChecked(true);
    rebuild();
}

QString KernelGrid::text() const
{
    QString text;
    for (const ExplainGrid &grid : grids_)
        if (QString::fromStdString(grid.title).startsWith(QLatin1String(kChannelNames[channel_])))
            text += gridText(grid);
    return text;
}

// Measures by really building sample grids with long numbers and taking the largest minimum width.
// The panels on show are deleted and rebuilt on the way, so no pointer to one may be held across
// this call.
int KernelGrid::widestWidth()
{
    const auto window = [](std::string title, std::string weight, std::string product) {
        ExplainGrid grid{std::move(title), 3, 3, {}, {{"running sum", "999.999939"}}};
        for (int i = 0; i < 9; ++i)
            grid.cells.push_back({i % 3, i / 3, 255, weight, product, {}});
        return grid;
    };
    ExplainGrid blend{"Red", 2, 2, {}, {{"running sum, modulo 256", "255"}}};
    for (int i = 0; i < 4; ++i)
        blend.cells.push_back({i % 2, i / 2, 255, "0.666666687", "170", {}});
    // The title and results wrap: only the cells set the width.
    const std::vector<std::vector<ExplainGrid>> widest = {
        {window("Red", "0.11", "28.0499992")},
        {window("Red, a: below − above", "−1", "−255"), window("Red, b: right − left", "−1", "−255")},
        {blend},
    };
    // Set aside because setGrids overwrites grids_; the last setGrids puts them back and rebuilds
    // their panels.
    const std::vector<ExplainGrid> kept = std::move(grids_);
    int width = 0;
    for (const std::vector<ExplainGrid> &grids : widest) {
        setGrids(grids);
        width = std::max(width, minimumSizeHint().width());
    }
    setGrids(kept);
    return width;
}

void KernelGrid::rebuild()
{
    // takeAt hands over the item but not its widget, so both are deleted; a panel takes its labels
    // and cells with it. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = panels_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Depends on there being grids at all, not on whether one matches the channel, so the channel
    // buttons stay within reach.
    setVisible(!grids_.empty());
    for (const ExplainGrid &grid : grids_) {
        if (!QString::fromStdString(grid.title).startsWith(QLatin1String(kChannelNames[channel_])))
            continue;
        auto *panel = new QWidget(this);
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        auto *title = new QLabel(gridTitle(grid), panel);
        title->setWordWrap(true);
        column->addWidget(title);
        auto *cells = new GridCells(panel, grid);
        cells->setAccessibleName(QString::fromStdString(grid.title));
        cells->setAccessibleDescription(gridText(grid));
        column->addWidget(cells);
        QString made;
        for (const ExplainStep &result : grid.results)
            made += QStringLiteral("%1%2: %3").arg(made.isEmpty() ? QString() : QStringLiteral("\n"),
                                                   QString::fromStdString(result.words),
                                                   QString::fromStdString(result.value));
        auto *results = new QLabel(made, panel);
        results->setWordWrap(true);
        results->setTextInteractionFlags(Qt::TextSelectableByMouse);
        results->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Wrapped at the grid's width, but never through a number.
        int longest = 0;
        for (const QString &word : made.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
            longest = std::max(longest, results->fontMetrics().horizontalAdvance(word));
        results->setMinimumWidth(longest + 2);
        // The longest word is in the maximum too, so it cannot fall below the minimum. Cells 151
        // wide and a longest word of 90 give 160; a word of 200 gives 202. The cells' width is
        // already known here, as their constructor fixed it.
        results->setMaximumWidth(std::max({cells->width(), 160, longest + 2}));
        column->addWidget(results);
        column->addStretch(1);
        panels_->addWidget(panel);
    }
    panels_->addStretch(1);
    setAccessibleDescription(text());
}

} // namespace pixtarel
