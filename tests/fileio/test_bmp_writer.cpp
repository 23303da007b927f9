// Bitmaps saved by the program's own writer: the bytes Qt's writer gives for
// the same picture, whatever the table's fourth bytes hold.
#include "FileTestKit.h"
#include "fileio/bmp/BmpWriter.h"
#include "fileio/ImageFile.h"
#include "fileio/TableImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using pixtarel::PixelRows;

// Random colours and random fourth bytes, as a table may carry them.
PixelRows noisyTable(int width, int height)
{
    PixelRows table(width, height);
    std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < table.rowBytes(); ++i)
            table[y][i] = static_cast<std::uint8_t>(random());
    return table;
}

QByteArray writtenByQt(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data();
}

QImage imageOf(const PixelRows &table)
{
    QImage image(table.width(), table.height(), QImage::Format_RGB32);
    for (int y = 0; y < table.height(); ++y)
        std::memcpy(image.scanLine(y), table[y], table.rowBytes());
    return image;
}

// Widths that pad their rows by 0 to 3 bytes, around a vector's width, a
// column, and a picture whose rows fill several blocks, the last short.
TEST(BmpSave, EverySaveHasQtsBytes)
{
    struct Case { int width; int height; };
    const Case cases[] = {{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 1}, {1, 9}, {63, 2}, {64, 3},
                          {65, 2}, {129, 5}, {349, 3001}, {4096, 300}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.bmp"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const PixelRows table = noisyTable(c.width, c.height);
        pixtarel::saveTable(table, path); // as Save and the batch tool's save= write it
        EXPECT_EQ(filekit::contents(path), writtenByQt(imageOf(table)));
    }
}

TEST(BmpSave, ThePicturesResolutionIsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bmp"));
    QImage image = imageOf(noisyTable(7, 3));
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(11811);
    pixtarel::savePicture(image, path);
    EXPECT_EQ(filekit::contents(path), writtenByQt(image));
}

TEST(BmpSave, TheVectorNarrowingMatchesThePlainOne)
{
    std::mt19937 random(3);
    std::vector<std::uint8_t> bgrx(4 * 300 + 1);
    for (std::uint8_t &byte : bgrx)
        byte = static_cast<std::uint8_t>(random());
    for (std::size_t pixels = 0; pixels <= 300; ++pixels) {
        // From an odd address too, as rows of a table need not be aligned.
        for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
            std::vector<std::uint8_t> plain(3 * pixels + 8, 0xA5), fast(3 * pixels + 8, 0xA5);
            pixtarel::narrowToBgrPlain(bgrx.data() + offset, plain.data(), pixels);
            pixtarel::narrowToBgr(bgrx.data() + offset, fast.data(), pixels);
            ASSERT_EQ(fast, plain) << pixels << " pixels from offset " << offset; // nothing written past the end either
        }
    }
}

} // namespace
