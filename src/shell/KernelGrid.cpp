#include "shell/KernelGrid.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pixtarel {

namespace {

// A cell's lines: its value, "× weight", "= product" (a product may carry
// its truncation on a line of its own), and the mark.
QStringList cellLines(const GridCell &cell)
{
    QStringList lines{QString::number(cell.value)};
    if (!cell.weight.empty())
        lines << QStringLiteral("× ") + QString::fromStdString(cell.weight);
    if (!cell.product.empty())
        for (const QString &part : QString::fromStdString(cell.product).split(QStringLiteral(" → ")))
            lines << (lines.size() == 2 ? QStringLiteral("= ") : QStringLiteral("→ ")) + part;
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
        for (const GridCell &cell : grid_.cells) {
            const QStringList lines = cellLines(cell);
            lines_ = std::max(lines_, static_cast<int>(lines.size()));
            for (const QString &line : lines)
                cellWidth_ = std::max(cellWidth_, metrics.horizontalAdvance(line) + 8);
        }
        cellHeight_ = lines_ * metrics.lineSpacing() + 6;
        setFixedSize(grid_.columns * cellWidth_ + 1, grid_.rows * cellHeight_ + 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        for (std::size_t i = 0; i < grid_.cells.size(); ++i) {
            const GridCell &cell = grid_.cells[i];
            const int column = static_cast<int>(i) % std::max(grid_.columns, 1);
            const int row = static_cast<int>(i) / std::max(grid_.columns, 1);
            const QRect box(column * cellWidth_, row * cellHeight_, cellWidth_, cellHeight_);
            const bool marked = !cell.mark.empty();
            painter.fillRect(box, palette().brush(marked ? QPalette::Highlight : QPalette::Base));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(box);
            painter.setPen(palette().color(marked ? QPalette::HighlightedText : QPalette::Text));
            const QStringList lines = cellLines(cell);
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
    int lines_ = 1;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
};

QString gridText(const ExplainGrid &grid)
{
    QString text = QString::fromStdString(grid.title) + QStringLiteral(":\n");
    for (const GridCell &cell : grid.cells)
        text += QStringLiteral("  (%1, %2) ").arg(cell.x).arg(cell.y) + cellLines(cell).join(QLatin1Char(' '))
            + QLatin1Char('\n');
    for (const ExplainStep &result : grid.results)
        text += QStringLiteral("  %1: %2\n").arg(QString::fromStdString(result.words), QString::fromStdString(result.value));
    return text;
}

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

void KernelGrid::rebuild()
{
    while (QLayoutItem *item = panels_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setVisible(!grids_.empty());
    for (const ExplainGrid &grid : grids_) {
        if (!QString::fromStdString(grid.title).startsWith(QLatin1String(kChannelNames[channel_])))
            continue;
        auto *panel = new QWidget(this);
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        auto *title = new QLabel(QString::fromStdString(grid.title), panel);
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
        results->setMaximumWidth(std::max(cells->width(), 160));
        column->addWidget(results);
        column->addStretch(1);
        panels_->addWidget(panel);
    }
    panels_->addStretch(1);
    setAccessibleDescription(text());
}

} // namespace pixtarel
