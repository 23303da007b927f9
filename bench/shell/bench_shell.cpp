// Open of a 4096 x 4096 24-bit bitmap (read, both tables filled, shown in
// the right view) beside cv::imread of the same file, as it comes (3-channel
// BGR) and widened to the 4-byte pixels ours holds; and painting a table into
// the view beside a plain copy of the same bytes.
//
// Outputs: Open both fresh (a new picture each time, as a user opening one
// picture after another; the program's own allocator settings for both);
// painting both reuse. One untimed run on every side first.
#include "ops/measure/LineProfile.h"
#include "shell/ProfileDock.h"
#include "shell/ShowPixels.h"
#include "shell/Unit1.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchRatios.h"

#include <cstring>
#include <random>

using pixtarel::PixelRows;

namespace {

constexpr int kSide = 4096;

PixelRows noisePicture()
{
    PixelRows picture(kSide, kSide);
    std::mt19937 random(1);
    for (int y = 0; y < kSide; ++y)
        for (std::size_t i = 0; i < picture.rowBytes(); ++i)
            picture[y][i] = static_cast<std::uint8_t>(random());
    return picture;
}

const QString &bitmapFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("bench.bmp"));
        QImage image(kSide, kSide, QImage::Format_RGB32);
        std::mt19937 random(1);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = random() | 0xFF000000u;
        image.save(file, "BMP"); // 24 bits per pixel
        return file;
    }();
    return path;
}

// Repeated opens in one process, as a user opening one picture after another.
void Open_Pixtarel(benchmark::State &state)
{
    TForm1 form(nullptr);
    const QString file = bitmapFile();
    form.OpenDialog1->setScript([&file] { return std::optional<QString>(file); });
    const auto open = [&] {
        form.OpenClick(nullptr);
        benchmark::DoNotOptimize(form.Image_Cur->Picture()->Bitmap()->ScanLine(0));
    };
    open();
    for (auto _ : state)
        open();
}
BENCHMARK(Open_Pixtarel)->Unit(benchmark::kMillisecond)->UseRealTime();

void Open_OpenCV_imread(benchmark::State &state)
{
    const std::string file = bitmapFile().toStdString();
    const auto open = [&] {
        cv::Mat image = cv::imread(file, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(image.data);
    };
    open();
    for (auto _ : state)
        open();
}
BENCHMARK(Open_OpenCV_imread)->Unit(benchmark::kMillisecond)->UseRealTime();

void Open_OpenCV_imreadBGRX(benchmark::State &state)
{
    const std::string file = bitmapFile().toStdString();
    const auto open = [&] {
        cv::Mat image, widened;
        image = cv::imread(file, cv::IMREAD_COLOR);
        cv::cvtColor(image, widened, cv::COLOR_BGR2BGRA);
        benchmark::DoNotOptimize(widened.data);
    };
    open();
    for (auto _ : state)
        open();
}
BENCHMARK(Open_OpenCV_imreadBGRX)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both paint into memory that already exists.
void ShowPixels_IntoView(benchmark::State &state)
{
    const PixelRows table = noisePicture();
    TImage view(nullptr, "view", QRect());
    TBitmap &bitmap = *view.Picture()->Bitmap();
    bitmap.SetSize(kSide, kSide);
    const auto paint = [&] {
        pixtarel::showTable(view, table, kSide, kSide);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    };
    paint();
    for (auto _ : state)
        paint();
}
BENCHMARK(ShowPixels_IntoView)->Unit(benchmark::kMillisecond)->UseRealTime();

void ShowPixels_PlainCopy(benchmark::State &state)
{
    const PixelRows table = noisePicture();
    TBitmap bitmap;
    bitmap.SetSize(kSide, kSide);
    const auto copy = [&] {
        for (int y = 0; y < kSide; ++y)
            std::memcpy(bitmap.ScanLine(y), table[y], table.rowBytes());
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    };
    copy();
    for (auto _ : state)
        copy();
}
BENCHMARK(ShowPixels_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Line Profile dock's update for a row: the row read and its
// plot of four curves painted afresh, 800 x 300 logical pixels. The curves
// cost the chart's width, not the row's length.
void Profile_UpdateRow(benchmark::State &state)
{
    PixelRows wide(static_cast<int>(state.range(0)), 3);
    std::mt19937 random(5);
    for (int y = 0; y < 3; ++y)
        for (std::size_t i = 0; i < wide.rowBytes(); ++i)
            wide[y][i] = static_cast<std::uint8_t>(random());
    pixtarel::ProfilePlot plot(QStringLiteral("Right view"));
    plot.resize(800, 300);
    QImage canvas(plot.size(), QImage::Format_RGB32);
    const auto update = [&] {
        plot.setProfile(pixtarel::rowProfile(wide, 1), wide.width() / 2);
        plot.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    };
    update();
    for (auto _ : state)
        update();
}
// 16384 is the row to measure; 512, fewer points than the chart's width,
// shows what painting the plot costs whatever the row.
BENCHMARK(Profile_UpdateRow)->Arg(512)->Arg(16384)->Unit(benchmark::kMicrosecond)->UseRealTime();

PIXTAREL_RATIO(Open_Pixtarel, Open_OpenCV_imread);
PIXTAREL_RATIO(Open_Pixtarel, Open_OpenCV_imreadBGRX);
PIXTAREL_RATIO(ShowPixels_IntoView, ShowPixels_PlainCopy);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cv::setNumThreads(1);
    return pixtarel::bench::runBenchmarks(argc, argv);
}
