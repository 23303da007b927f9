// Writes a WIDTH x HEIGHT 8-bit grey PNG of diagonal stripes to FILE: a
// large picture in a small file, for the memory checks.
#include <QString>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_grey_png FILE WIDTH HEIGHT\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull()) {
        std::fprintf(stderr, "make_grey_png: no memory for %d x %d\n", width, height);
        return 1;
    }
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = static_cast<uchar>((x + y) / 64);
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "make_grey_png: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
