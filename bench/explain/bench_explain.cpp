// Explaining one pixel of each command's result on a 4096 x 4096 picture,
// beside a plain repaint of a 1600 x 1000 view of it at 1:1 (what hovering
// already costs). Each command runs once before timing; the pixel explained
// moves at every run, so nothing is found in the caches by chance. Noise
// replays its draws (20000 here) and labeling scans the picture, as they must.
#include "BenchPicture.h"
#include "BenchRatios.h"
#include "GifBytes.h"
#include "document/Document.h"
#include "fileio/ImageFile.h"
#include "fileio/TableImage.h"
#include "shell/view/PictureView.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace pixtarel;

constexpr int kNoisePoints = 20000;

// A document holding the picture with command `id` done on it.
Document &documentAfter(CommandId id)
{
    static std::map<CommandId, std::unique_ptr<Document>> documents;
    std::unique_ptr<Document> &document = documents[id];
    if (!document) {
        document = std::make_unique<Document>();
        document->noiseSeed = [] { return 7u; };
        document->open(QStringLiteral("bench"), [] { return bench::photoLikePicture().clone(); });
        const Command &command = pixtarel::command(id);
        const std::int32_t value = id == CommandId::AddNoise ? kNoisePoints : id == CommandId::Threshold ? 100 : 3;
        const Runner runner = [](const std::function<void(Progress &)> &work, bool) {
            Progress progress;
            work(progress);
            return true;
        };
        document->run(command, command.prompt ? Typed::of(value) : Typed{}, runner);
        document->explain(0, 0); // what equalization and labeling keep is made once
    }
    return *document;
}

void explainPixel(benchmark::State &state)
{
    const auto id = static_cast<CommandId>(state.range(0));
    Document &document = documentAfter(id);
    const int width = document.rightView().width(), height = document.rightView().height();
    long i = 0;
    for (auto _ : state) {
        ++i;
        const Explanation e = document.explain(static_cast<int>(i * 977 % width), static_cast<int>(i * 613 % height));
        benchmark::DoNotOptimize(e.value);
    }
    state.SetLabel(command(id).batchWord);
}

void repaintView(benchmark::State &state)
{
    static PictureView *view = [] {
        auto *v = new PictureView(nullptr, "Bench", QRect(0, 0, 1600, 1000));
        const PixelRows &picture = bench::photoLikePicture();
        v->Picture()->Bitmap()->Share(QImage(picture[0], picture.width(), picture.height(),
                                             static_cast<qsizetype>(picture.rowBytes()), QImage::Format_RGB32));
        v->resize(1600, 1000);
        return v;
    }();
    static QImage target(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    view->setPan(QPoint(1200, 1500));
    for (auto _ : state)
        view->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
}

// A 16384 x 1024 picture opened from a file, with no command since: its
// pixels are explained from the file's bytes. The files: a PNG (range 0 =
// 0), a BMP (1), a 16-bit RGB TIFF in LZW strips of 16 rows (2) and a PPM
// of maxval 65535 (3), a GIF of 256 colours (4) and an 8-bit run-length
// BMP (5). The pixel moves along one row (range 1 = 0), one row down at
// each run (1), or between the bottom and the top row (2): the PNG's rows
// are decoded from the top down to the pixel's, and the last few MB of them
// are kept; the TIFF's strips are decoded one at a time, and the last few MB
// of them are kept; the GIF's codes are walked from the nearest point kept
// at the first explanation; the run-length BMP's codes from its row's start.
// A seventh file, a PNG 4096 wide and 16384 tall, is for the jumps up.
enum FileKind { Png, Bmp, Tiff, Ppm, Gif, RleBmp, TallPng };

// A table pixel as an index of 8 levels of red and green and 4 of blue.
std::uint8_t indexOf(const std::uint8_t *p)
{
    return static_cast<std::uint8_t>((p[kBlue] >> 6) << 6 | (p[kGreen] >> 5) << 3 | p[kRed] >> 5);
}

std::vector<std::uint8_t> paletteOfIndexes()
{
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 256; ++i)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>((i & 7) << 5), static_cast<std::uint8_t>((i >> 3 & 7) << 5),
                               static_cast<std::uint8_t>((i >> 6) << 6)});
    return rgb;
}

void writeGif(const PixelRows &table, const QString &path)
{
    gifbytes::Gif gif;
    gif.screenWidth = gif.width = table.width();
    gif.screenHeight = gif.height = table.height();
    gif.globalBits = 8;
    for (int y = 0; y < table.height(); ++y)
        for (int x = 0; x < table.width(); ++x)
            gif.indexes.push_back(indexOf(table[y] + 4 * x));
    const gifbytes::Bytes bytes = gifbytes::build(gif);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Runs of equal indexes, bottom-up, each file row ended by its code.
void writeRunLengthBmp(const PixelRows &table, const QString &path)
{
    std::vector<std::uint8_t> runs;
    for (int y = table.height() - 1; y >= 0; --y) {
        for (int x = 0; x < table.width();) {
            const std::uint8_t index = indexOf(table[y] + 4 * x);
            int n = 1;
            while (x + n < table.width() && n < 255 && indexOf(table[y] + 4 * (x + n)) == index)
                ++n;
            runs.insert(runs.end(), {static_cast<std::uint8_t>(n), index});
            x += n;
        }
        runs.insert(runs.end(), {0, 0});
    }
    runs.insert(runs.end(), {0, 1});
    const std::vector<std::uint8_t> rgb = paletteOfIndexes();
    QByteArray head(14 + 40, '\0');
    const auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = static_cast<char>(v >> (8 * i));
    };
    const std::uint32_t dataAt = 14 + 40 + 256 * 4;
    head[0] = 'B';
    head[1] = 'M';
    put(2, dataAt + static_cast<std::uint32_t>(runs.size()));
    put(10, dataAt);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(table.width()));
    put(22, static_cast<std::uint32_t>(table.height()));
    put(26, 1 | 8 << 16); // one plane, 8 bits
    put(30, 1);           // 8-bit runs
    put(34, static_cast<std::uint32_t>(runs.size()));
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette.append(static_cast<char>(rgb[3 * i + 2])).append(static_cast<char>(rgb[3 * i + 1]))
            .append(static_cast<char>(rgb[3 * i])).append('\0');
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(head + palette);
    file.write(reinterpret_cast<const char *>(runs.data()), static_cast<qint64>(runs.size()));
}

// 16 bits a channel, each the byte of the table times 257 plus a little.
void writeDeepTiff(const PixelRows &table, const QString &path)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(table.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(table.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16u);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(table.width()) * 3);
    for (int y = 0; y < table.height(); ++y) {
        for (int x = 0; x < table.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(3 * x + c)] =
                    static_cast<std::uint16_t>(table[y][4 * x + 2 - c] * 257 + (x + c) % 100);
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tiff);
}

void writeDeepPpm(const PixelRows &table, const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("P6\n%1 %2\n65535\n").arg(table.width()).arg(table.height()).toLatin1());
    QByteArray row(table.width() * 6, '\0');
    for (int y = 0; y < table.height(); ++y) {
        for (int x = 0; x < table.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                row[6 * x + 2 * c] = static_cast<char>(table[y][4 * x + 2 - c]);
                row[6 * x + 2 * c + 1] = static_cast<char>(x + c);
            }
        file.write(row);
    }
}

Document &openedFile(FileKind kind)
{
    static QTemporaryDir dir;
    static std::map<FileKind, std::unique_ptr<Document>> documents;
    std::unique_ptr<Document> &document = documents[kind];
    if (!document) {
        PixelRows table = kind == TallPng ? PixelRows(4096, 16384) : PixelRows(16384, 1024);
        std::mt19937 random(11);
        for (int y = 0; y < table.height(); ++y)
            for (int x = 0; x < table.width(); ++x) {
                std::uint8_t *p = table[y] + 4 * x;
                p[kBlue] = static_cast<std::uint8_t>(x / 64 + random() % 8);
                p[kGreen] = static_cast<std::uint8_t>(y / 4 + random() % 8);
                p[kRed] = static_cast<std::uint8_t>((x + y) / 80 + random() % 8);
                p[kFourth] = 0xFF;
            }
        static const char *const names[] = {"wide.png", "wide.bmp", "wide.tif", "wide.ppm", "wide.gif", "runs.bmp",
                                            "tall.png"};
        const QString path = dir.filePath(QString::fromLatin1(names[kind]));
        if (kind == Tiff)
            writeDeepTiff(table, path);
        else if (kind == Ppm)
            writeDeepPpm(table, path);
        else if (kind == Gif)
            writeGif(table, path);
        else if (kind == RleBmp)
            writeRunLengthBmp(table, path);
        else
            saveTable(table, path);
        document = std::make_unique<Document>();
        document->open(path, [&] { return loadPictureWithSource(path); });
    }
    return *document;
}

void explainOpenedPixel(benchmark::State &state)
{
    const auto kind = static_cast<FileKind>(state.range(0));
    const int walk = static_cast<int>(state.range(1));
    Document &document = openedFile(kind);
    const int width = document.width(), height = document.height();
    document.explain(0, height / 2);
    long i = 0;
    for (auto _ : state) {
        ++i;
        const int x = static_cast<int>(i * 977 % width);
        const int y = walk == 0 ? height / 2 : walk == 1 ? static_cast<int>(i % height) : (i % 2 ? height - 1 : 0);
        const Explanation e = document.explain(x, y);
        benchmark::DoNotOptimize(e.value);
    }
    static const char *const names[] = {"png ", "bmp ", "tiff ", "ppm ", "gif ", "run-length bmp "};
    state.SetLabel(std::string(names[kind]) + (walk == 0 ? "along a row" : walk == 1 ? "down a row" : "bottom, top"));
}

// A PNG's rows are decoded from the top down and only the last few MB of
// them are kept, so a pixel far above the last one explained decodes the
// file again from the top down to its row. Each run explains a pixel of the
// last row (not timed), then one of row range(0) / 16 of the height.
void explainPngFarUp(benchmark::State &state)
{
    Document &document = openedFile(TallPng);
    const int width = document.width(), height = document.height();
    const int row = static_cast<int>(state.range(0) * height / 16);
    long i = 0;
    for (auto _ : state) {
        ++i;
        state.PauseTiming();
        benchmark::DoNotOptimize(document.explain(static_cast<int>(i * 977 % width), height - 1).value);
        state.ResumeTiming();
        const Explanation e = document.explain(static_cast<int>(i * 613 % width), row);
        benchmark::DoNotOptimize(e.value);
    }
    state.SetLabel("png " + std::to_string(width) + " x " + std::to_string(height) + ", last row to row " +
                   std::to_string(row));
}

void explainArguments(benchmark::internal::Benchmark *b)
{
    for (const Command &command : commands())
        if (command.explain)
            b->Arg(static_cast<int>(command.id));
}

BENCHMARK(repaintView)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(explainPixel)->Apply(explainArguments)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(explainOpenedPixel)->ArgsProduct({{Png, Bmp, Tiff, Ppm, Gif, RleBmp}, {0, 1, 2}})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(explainPngFarUp)->Arg(1)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return pixtarel::bench::runBenchmarks(argc, argv);
}
