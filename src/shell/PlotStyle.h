// What the histogram and profile plots share, so that they read alike: the
// curves' colours, the legend in the title row, and the frame of the chart.
#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QRectF>

class QPainter;

namespace pixtarel::plot {

const QColor &redCurve();
const QColor &greenCurve();
const QColor &blueCurve();

// The title at the left of the row, and "R G B mean", each name in its
// curve's colour (the mean in the text's), at its right.
void drawTitleRow(QPainter &painter, const QRectF &row, const QString &title, const QFontMetricsF &fm,
                  const QColor &text);

// Labels centred under the chart at the given positions' x.
void drawBottomLabel(QPainter &painter, const QRectF &chart, qreal x, qreal line, const QString &label);

} // namespace pixtarel::plot
