/*
 * Gives the plots fixed curve colours and draws their title row with its legend and the labels
 * under the chart, using the caller's painter and font metrics.
 */
#include "shell/PlotStyle.h"

#include <QPainter>
#include <QString>

#include <array>
#include <utility>

namespace pixtarel::plot {

const QColor &redCurve()
{
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static const QColor colour(215, 35, 35);
    return colour;
}

const QColor &greenCurve()
{
    static const QColor colour(20, 150, 40);
    return colour;
}

const QColor &blueCurve()
{
    static const QColor colour(35, 75, 225);
    return colour;
}

void drawTitleRow(QPainter &painter, const QRectF &row, const QString &title, const QFontMetricsF &fm,
                  const QColor &text)
{
    const qreal pad = fm.height() / 2;
    painter.setPen(text);
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, title);
    const std::array<std::pair<QString, QColor>, 4> legend = {{{QStringLiteral("R"), redCurve()},
                                                               {QStringLiteral("G"), greenCurve()},
                                                               {QStringLiteral("B"), blueCurve()},
                                                               {QStringLiteral("mean"), text}}};
    // Placed from the right edge leftwards, and so walked backwards, to read R G B mean. With the
    // edge at 200, a width of 30 and a pad of 8, mean starts at 170 and B ends at 162.
    qreal right = row.right();
    for (auto entry = legend.rbegin(); entry != legend.rend(); ++entry) {
        const qreal advance = fm.horizontalAdvance(entry->first);
        painter.setPen(entry->second);
        painter.drawText(QRectF(right - advance, row.top(), advance, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         entry->first);
        right -= advance + pad;
    }
    painter.setPen(text);
}

void drawBottomLabel(QPainter &painter, const QRectF &chart, qreal x, qreal line, const QString &label)
{
    // The box is four lines wide around x: for x = 100 and a line of 15 it runs from 70 to 130.
    // The painter's current pen is used.
    painter.drawText(QRectF(x - 2 * line, chart.bottom(), 4 * line, line), Qt::AlignHCenter | Qt::AlignTop, label);
}

} // namespace pixtarel::plot
