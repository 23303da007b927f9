// Painting a 1600 x 1000 view of a 16384 x 16384 picture at every zoom,
// beside a plain QPainter::drawImage of a viewport of the same size at 1:1,
// in three situations:
//  - Repaint: the same place again (a window uncovered, a marker moved).
//    The plain side reads pixels it read the time before, ours the part it
//    kept: both reuse.
//  - Scroll: the place moves down 50 screen pixels per paint (less when
//    the picture is not that much taller than the view). The plain
//    side reads the whole viewport, mostly read the time before; ours makes
//    the new strip from the picture.
//  - Fresh: one of eight places far apart, in turn, so that neither side
//    finds its pixels in the processor's caches; ours makes the whole part
//    from the picture, as after a zoom change or a command, even where the
//    whole reduced picture is in sight.
// Both sides paint through QWidget::render into the same reused target, so
// both pay the same painter set-up. The plain benchmarks take the zoom
// argument only to give every zoom's ratio a plain time to pair with.
#include "BenchRatios.h"
#include "core/PixelRows.h"
#include "shell/view/PictureView.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using pixtarel::PixelRows;

constexpr int kSide = 16384;
const QSize kViewport(1600, 1000);
constexpr int kScrollStep = 50;
constexpr int kPlaces = 8;

// The picture as the window holds it, once per run: a table of its own (a
// large one lies on huge pages where the system allows), shown through an
// image over its memory. A gigabyte, written row by row.
const PixelRows &picture()
{
    static const PixelRows rows = [] {
        PixelRows table(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(table[y]);
            for (int x = 0; x < kSide; ++x)
                row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
        }
        return table;
    }();
    return rows;
}

// A new image over the picture's memory: to a view, a picture it has not
// shown before, as a command's result is.
QImage imageOverPicture()
{
    return QImage(picture()[0], kSide, kSide, static_cast<qsizetype>(picture().rowBytes()), QImage::Format_RGB32);
}

PictureView &bigView()
{
    static PictureView *view = [] {
        auto *v = new PictureView(nullptr, "Bench", QRect(QPoint(0, 0), kViewport));
        v->Picture()->Bitmap()->Share(imageOverPicture());
        v->resize(kViewport);
        return v;
    }();
    return *view;
}

QImage &target()
{
    static QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Place i of kPlaces, spread over a picture `extent` wide and high.
QPoint place(int i, QSize extent)
{
    const int spanX = std::max(0, extent.width() - kViewport.width());
    const int spanY = std::max(0, extent.height() - kViewport.height());
    return {spanX / (kPlaces - 1) * i, spanY / (kPlaces - 1) * ((i * 3) % kPlaces)};
}

class PlainView : public QWidget {
public:
    explicit PlainView(const QImage &image) : image_(image) { resize(kViewport); }
    QPoint at{kSide / 2, kSide / 2};

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image_, QRect(at, kViewport));
    }

private:
    const QImage &image_;
};

enum class Situation { Repaint, Scroll, Fresh };

// Where the view is for paint number `i`, its extent being `extent`.
QPoint placeFor(Situation situation, long i, QSize extent, QPoint centre)
{
    switch (situation) {
    case Situation::Repaint:
        return centre;
    case Situation::Scroll: { // down as far as it goes, then back to the top
        const int span = std::min(std::max(0, extent.height() - kViewport.height()), 20000);
        const int step = std::min(kScrollStep, span);
        return {centre.x(), step == 0 ? 0 : static_cast<int>(i % (span / step + 1)) * step};
    }
    case Situation::Fresh:
        return place(static_cast<int>(i % kPlaces), extent);
    }
    return centre;
}

void paintPlain(benchmark::State &state, Situation situation)
{
    PlainView plain(bigView().Picture()->Bitmap()->image());
    const QSize extent(kSide, kSide);
    const QPoint centre(kSide / 2, kSide / 2);
    plain.render(&target(), QPoint(), QRegion(), QWidget::DrawChildren);
    long i = 0;
    for (auto _ : state) {
        plain.at = placeFor(situation, ++i, extent, centre);
        plain.render(&target(), QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

// Argument: the zoom step, 2^step times.
void paintZoomed(benchmark::State &state, Situation situation)
{
    PictureView &view = bigView();
    view.setZoom(Zoom{static_cast<int>(state.range(0))});
    const QSize extent = view.zoomedSize();
    const QPoint centre(std::max(0, extent.width() / 2 - kViewport.width() / 2),
                        std::max(0, extent.height() / 2 - kViewport.height() / 2));
    view.setPan(centre);
    view.render(&target(), QPoint(), QRegion(), QWidget::DrawChildren);
    long i = 0;
    for (auto _ : state) {
        view.setPan(placeFor(situation, ++i, extent, centre));
        if (situation == Situation::Fresh)
            view.Picture()->Bitmap()->Share(imageOverPicture());
        view.render(&target(), QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void Repaint_Plain(benchmark::State &state) { paintPlain(state, Situation::Repaint); }
void Repaint_Zoomed(benchmark::State &state) { paintZoomed(state, Situation::Repaint); }
void Scroll_Plain(benchmark::State &state) { paintPlain(state, Situation::Scroll); }
void Scroll_Zoomed(benchmark::State &state) { paintZoomed(state, Situation::Scroll); }
void Fresh_Plain(benchmark::State &state) { paintPlain(state, Situation::Fresh); }
void Fresh_Zoomed(benchmark::State &state) { paintZoomed(state, Situation::Fresh); }

#define PIXTAREL_VIEW_BENCHMARK(name)                                                                            \
    BENCHMARK(name)->DenseRange(Zoom::kMinStep, Zoom::kMaxStep)->Unit(benchmark::kMillisecond)->UseRealTime()
PIXTAREL_VIEW_BENCHMARK(Repaint_Plain);
PIXTAREL_VIEW_BENCHMARK(Repaint_Zoomed);
PIXTAREL_VIEW_BENCHMARK(Scroll_Plain);
PIXTAREL_VIEW_BENCHMARK(Scroll_Zoomed);
PIXTAREL_VIEW_BENCHMARK(Fresh_Plain);
PIXTAREL_VIEW_BENCHMARK(Fresh_Zoomed);
PIXTAREL_RATIO(Repaint_Zoomed, Repaint_Plain);
PIXTAREL_RATIO(Scroll_Zoomed, Scroll_Plain);
PIXTAREL_RATIO(Fresh_Zoomed, Fresh_Plain);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return pixtarel::bench::runBenchmarks(argc, argv);
}
