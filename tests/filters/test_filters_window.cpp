// The filter commands in the window: which buffer each reads, that only the
// right view changes, and that an enlarged right view keeps what lies
// outside the image.
#include "WindowTestKit.h"

#include <QTest>

namespace {

// A ramp per channel: every 3x3 window's median and midpoint is its centre,
// so both filters show the picture itself.
kit::Pixel ramp(int x, int y)
{
    return {static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(10 * x + 5),
            static_cast<std::uint8_t>(200 - 10 * x), static_cast<std::uint8_t>(y)};
}

void setColour(PixelRows &table, int x, int y, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    table[y][4 * x] = blue;
    table[y][4 * x + 1] = green;
    table[y][4 * x + 2] = red;
}

std::array<int, 3> colourAt(const PixelRows &table, int x, int y)
{
    return {table[y][4 * x], table[y][4 * x + 1], table[y][4 * x + 2]};
}

} // namespace

class FilterCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void medianIgnoresNoiseInTheWorkingImage()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(12, 8, ramp);
        w.open(w.write("ramp.bmp", picture));
        // Noise in the working image: a white 3x3 block, which a median of
        // the working image would keep, and a black border pixel.
        PixelRows &cur = FormInspector::cur(w.form());
        for (int y = 2; y <= 4; ++y)
            for (int x = 3; x <= 5; ++x)
                setColour(cur, x, y, 255, 255, 255);
        setColour(cur, 0, 0, 0, 0, 0);
        const PixelRows noisy = cur.clone();

        w.trigger("Mediamfilter1");
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), picture));
        w.trigger("Mediamfilter1");
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), picture));

        // The midpoint reads the working image: the block and the black
        // border pixel show.
        w.trigger("Midpointfiliter1");
        const PixelRows shown = kit::viewPixels(w->Image_Cur);
        QCOMPARE(colourAt(shown, 4, 3), (std::array<int, 3>{255, 255, 255}));
        QCOMPARE(colourAt(shown, 2, 3), (std::array<int, 3>{(10 + 255) / 2, (15 + 255) / 2, (180 + 255) / 2}));
        QCOMPARE(colourAt(shown, 0, 0), (std::array<int, 3>{0, 0, 0}));
        QCOMPARE(colourAt(shown, 10, 6), colourAt(picture, 10, 6));

        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), noisy));
        QVERIFY(kit::sameBytes(FormInspector::org(w.form()), picture));
    }

    void enlargedViewKeepsItsOutside_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("interior");
        QTest::newRow("mean") << "Meanfilter1" << 100 << 99;
        QTest::newRow("median") << "Mediamfilter1" << 100 << 100;
        QTest::newRow("midpoint") << "Midpointfiliter1" << 100 << 100;
        QTest::newRow("prewitt") << "Prewitt1" << 0 << 0;
    }

    void enlargedViewKeepsItsOutside()
    {
        QFETCH(QString, item);
        QFETCH(int, border);
        QFETCH(int, interior);
        kit::Window w;
        const PixelRows picture = kit::makePicture(6, 4, [](int x, int y) -> kit::Pixel {
            return {100, 100, 100, static_cast<std::uint8_t>(x + y)};
        });
        w.open(w.write("grey.bmp", picture));
        // As an enlargement leaves it: a larger bitmap with other pixels
        // outside the image's area.
        FormInspector::plantRightView(w.form(), kit::makePicture(13, 9, [](int, int) -> kit::Pixel {
                                          return {3, 2, 1, 0xFF}; // red 1, green 2, blue 3
                                      }));

        w.trigger(item.toLatin1().constData());
        QVERIFY(w.takeMessages().isEmpty());
        const PixelRows shown = kit::viewPixels(w->Image_Cur);
        QCOMPARE(shown.width(), 13);
        QCOMPARE(shown.height(), 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) {
                const bool inside = x < 6 && y < 4;
                const int v = x > 0 && y > 0 && x < 5 && y < 3 ? interior : border;
                const std::array<int, 3> expected = inside ? std::array<int, 3>{v, v, v}
                                                           : std::array<int, 3>{3, 2, 1};
                QVERIFY2(colourAt(shown, x, y) == expected, qPrintable(QStringLiteral("at (%1, %2)").arg(x).arg(y)));
            }
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), picture));
        QVERIFY(kit::sameBytes(FormInspector::org(w.form()), picture));
    }

    void withoutAnImageNothingChanges()
    {
        kit::Window w;
        const PixelRows before = kit::viewPixels(w->Image_Cur);
        for (const char *item : {"Meanfilter1", "Mediamfilter1", "Midpointfiliter1", "Prewitt1"})
            w.trigger(item);
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(kit::sameBytes(kit::viewPixels(w->Image_Cur), before));
    }
};

QTEST_MAIN(FilterCommandsTest)
#include "test_filters_window.moc"
