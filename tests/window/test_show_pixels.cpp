// Painting a table into the right view.
#include "WindowTestKit.h"

#include <QTest>

// Paints tables of four-byte pixels into the bitmap of the right view through
// FormInspector::showPixels, without opening any file. The tests size the bitmap first, since
// painting does not resize it, and then read it back through kit::Canvas or its scan lines. The
// last test checks the view's own size against its bitmap.
class ShowPixelsTest : public QObject {
    Q_OBJECT

private slots:
    void paintsTheViewColourAndIgnoresTheFourthByte()
    {
        kit::Window w;
        TBitmap *bitmap = w->Image_Cur->Picture()->Bitmap();
        bitmap->SetSize(2, 1);
        // Table bytes run blue, green, red, while a TColor has blue in its high byte and red in
        // its low one: 0x30, 0x20, 0x10 reads back as 0x302010.
        const PixelRows table = kit::makePicture(2, 1, [](int x, int) -> kit::Pixel {
            return {static_cast<std::uint8_t>(0x30 + x), 0x20, 0x10, static_cast<std::uint8_t>(x ? 0x00 : 0x77)};
        });
        FormInspector::showPixels(w.form(), table, 2, 1);
        QCOMPARE(kit::Canvas(bitmap).Pixel(0, 0), TColor{0x302010});
        QCOMPARE(kit::Canvas(bitmap).Pixel(1, 0), TColor{0x312010});
        // The fourth bytes were 0x77 and 0x00 in the table; both must come out as opaque 0xFF.
        QCOMPARE(bitmap->ScanLine(0)[3], std::uint8_t{0xFF});
        QCOMPARE(bitmap->ScanLine(0)[7], std::uint8_t{0xFF});
    }

    void drawsOnlyInsideTheBitmapAndLeavesTheRest()
    {
        kit::Window w;
        TBitmap *bitmap = w->Image_Cur->Picture()->Bitmap();
        bitmap->SetSize(3, 3);
        // Filled with red first, so that pixels the 2 by 2 table does not cover can be recognised.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                kit::Canvas(bitmap).SetPixel(x, y, 0x0000FF);
        const PixelRows white = kit::makePicture(2, 2, [](int, int) -> kit::Pixel { return {255, 255, 255, 0}; });
        FormInspector::showPixels(w.form(), white, 2, 2);
        QCOMPARE(kit::Canvas(bitmap).Pixel(1, 1), TColor{0xFFFFFF});
        QCOMPARE(kit::Canvas(bitmap).Pixel(2, 1), TColor{0x0000FF});
        QCOMPARE(kit::Canvas(bitmap).Pixel(0, 2), TColor{0x0000FF});

        const PixelRows big = kit::makePicture(5, 4, [](int, int) -> kit::Pixel { return {0, 255, 0, 0}; });
        // A table larger than the bitmap is cut off at 3 by 3 and does not enlarge it.
        FormInspector::showPixels(w.form(), big, 5, 4);
        QCOMPARE(bitmap->Width(), 3);
        QCOMPARE(bitmap->Height(), 3);
        QCOMPARE(kit::Canvas(bitmap).Pixel(2, 2), TColor{0x00FF00});
        QCOMPARE(kit::Canvas(bitmap).Pixel(3, 0), TColor{0}); // outside reads as 0
    }

    void theViewTakesTheSizeOfItsPicture()
    {
        kit::Window w;
        // Setting the bitmap's size must be enough; the view follows without a further call.
        w->Image_Cur->Picture()->Bitmap()->SetSize(40, 25);
        QCOMPARE(w->Image_Cur->Width(), 40);
        QCOMPARE(w->Image_Cur->Height(), 25);
    }
};

QTEST_MAIN(ShowPixelsTest)
#include "test_show_pixels.moc"
