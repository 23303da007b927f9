// Repainting a 1600 x 1000 view of a 16384 x 16384 picture at every zoom,
// beside a plain QPainter::drawImage of the same viewport at 1:1. Both paint
// through QWidget::render into the same reused target, so both pay the same
// painter set-up.
#include "platform/TImage.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSide = 16384;
const QSize kViewport(1600, 1000);

// The picture once per run: a gigabyte, written row by row.
TImage &bigView()
{
    static TImage *view = [] {
        auto *v = new TImage(nullptr, "Bench", QRect(QPoint(0, 0), kViewport));
        TBitmap *bitmap = v->Picture()->Bitmap();
        bitmap->SetSize(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(bitmap->ScanLine(y));
            for (int x = 0; x < kSide; ++x)
                row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
        }
        v->resize(kViewport);
        return v;
    }();
    return *view;
}

class PlainView : public QWidget {
public:
    explicit PlainView(const QImage &image) : image_(image) { resize(kViewport); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image_, QRect(QPoint(kSide / 2, kSide / 2), kViewport));
    }

private:
    const QImage &image_;
};

QImage &target()
{
    static QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void Paint_PlainDrawImage(benchmark::State &state)
{
    PlainView plain(bigView().Picture()->Bitmap()->image());
    for (auto _ : state)
        plain.render(&target(), QPoint(), QRegion(), QWidget::DrawChildren);
}
BENCHMARK(Paint_PlainDrawImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the zoom step, 2^step times.
void Paint_Zoomed(benchmark::State &state)
{
    TImage &view = bigView();
    const Zoom zoom{static_cast<int>(state.range(0))};
    view.setZoom(zoom);
    const QSize extent = view.zoomedSize();
    view.setPan({std::max(0, extent.width() / 2 - kViewport.width() / 2),
                 std::max(0, extent.height() / 2 - kViewport.height() / 2)});
    for (auto _ : state)
        view.render(&target(), QPoint(), QRegion(), QWidget::DrawChildren);
}
BENCHMARK(Paint_Zoomed)->DenseRange(Zoom::kMinStep, Zoom::kMaxStep)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
