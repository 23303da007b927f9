// Segmentation, "Binary Image Labeling": what the right view, the status bar
// and the progress bar show afterwards.
#include "WindowTestKit.h"

#include "ops/segment/LabelColours.h"
#include "segment/TouchingColours.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

using Grid = std::vector<std::string>;

// TColor keeps red in the low byte, so 0xFFFF00 is aqua and 0xFF0000 blue. The first four are the
// colours of labels 0 to 3, and green is label 6's.
constexpr TColor kAqua = 0xFFFF00, kBlack = 0x000000, kBlue = 0xFF0000, kGray = 0x808080, kGreen = 0x008000;

// Each letter a colour of its own; the fourth byte varies and must not matter.
PixelRows picture(const Grid &grid)
{
    return kit::makePicture(static_cast<int>(grid[0].size()), static_cast<int>(grid.size()),
                            [&](int x, int y) -> kit::Pixel {
                                // 'A' is 65 and gives 65, 130, 190; doubling stays below 256 for
                                // capital letters. x * 31 + y passes 255 on wide pictures and the
                                // cast keeps its low byte, which is enough for a byte that must
                                // not count.
                                const auto c = static_cast<std::uint8_t>(grid[y][x]);
                                return {c, static_cast<std::uint8_t>(c * 2), static_cast<std::uint8_t>(255 - c),
                                        static_cast<std::uint8_t>(x * 31 + y)};
                            });
}

// Every pixel of the top-left corner of the view, as view colours.
std::vector<TColor> shown(TImage *view, int width, int height)
{
    // Filled row by row, so pixel (x, y) lands at y * width + x, the order in which the expected
    // lists are written.
    std::vector<TColor> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colours.push_back(kit::Canvas(view).Pixel(x, y));
    return colours;
}

} // namespace

class SegmentWindowTest : public QObject {
    Q_OBJECT

private slots:
    void paintsRegionsAndReportsTheirNumber_data()
    {
        QTest::addColumn<Grid>("in");
        QTest::addColumn<std::vector<TColor>>("colours");
        QTest::addColumn<QString>("report");

        const TColor a = kAqua, k = kBlack;
        QTest::newRow("one colour is all aqua") << Grid{"AAAA", "AAAA", "AAAA"}
                                                << std::vector<TColor>(12, a) << "Label number: 0";
        QTest::newRow("a square in a frame turns black")
            << Grid{"AAAAA", "ABBAA", "ABBAA", "AAAAA", "AAAAA"}
            << std::vector<TColor>{a, a, a, a, a, a, k, k, a, a, a, k, k, a, a, a, a, a, a, a, a, a, a, a, a}
            << "Label number: 1";
        // The arms start as labels 0 and 2 and merge through the bottom row, which leaves labels 0
        // and 1.
        QTest::newRow("the arms of a U share one colour") << Grid{"ABA", "ABA", "AAA"}
                                                           << std::vector<TColor>{a, k, a, a, k, a, a, a, a}
                                                           << "Label number: 1";
        // Final labels 0 1 0 3 0 5 6 5 / 0 0 0 0 0 5 5 5: the region named 5 is black like 1.
        QTest::newRow("labels keep their numbers, gaps and all")
            << Grid{"ABABACDC", "AAAAACCC"}
            << std::vector<TColor>{a, k, a, kGray, a, k, kGreen, k, a, a, a, a, a, k, k, k} << "Label number: 4";
        // Labels 0 1 2 in one row: aqua, black, blue.
        QTest::newRow("first three entries") << Grid{"ABC"} << std::vector<TColor>{a, k, kBlue} << "Label number: 2";
    }

    void paintsRegionsAndReportsTheirNumber()
    {
        QFETCH(Grid, in);
        QFETCH(std::vector<TColor>, colours);
        QFETCH(QString, report);
        kit::Window w;
        const int width = static_cast<int>(in[0].size()), height = static_cast<int>(in.size());
        w.open(w.write("in.bmp", picture(in)));
        // Moved off 0 so that the check for 0 below shows a reset and not just an untouched bar.
        w->ProgressBar1->SetPosition(3);
        // cur() gives a reference to the window's own rows, so a clone is needed: without it the
        // last check would compare the rows with themselves.
        const PixelRows curBefore = FormInspector::cur(w.form()).clone();

        w.trigger("Labelingbinary1");

        QVERIFY(w.takeMessages().isEmpty());
        QCOMPARE(shown(w->Image_Cur, width, height), colours);
        // The number is the count of regions less one, not the highest label: the case with gaps
        // has labels 0, 1, 3, 5 and 6, five regions, and reports 4.
        QCOMPARE(w->StatusBar1->Panels(0)->Text(), report);
        QCOMPARE(w->StatusBar1->FontSize(), 12);
        QCOMPARE(w->StatusBar1->FontName(), QStringLiteral("Microsoft Sans Serif"));
        QCOMPARE(w->ProgressBar1->Position(), 0);
        QVERIFY(w->Image_Cur->Visible());
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), curBefore)); // only shown, never kept
    }

    // A count wider than panel 0 widens the panel; panel 1 and the prompt's
    // controls move along with it.
    void theWholeCountIsAlwaysShown()
    {
        kit::Window w;
        std::string row(2001, 'A'); // neighbours differ: 2001 regions
        for (std::size_t x = 1; x < row.size(); x += 2)
            row[x] = 'B';
        w.open(w.write("in.bmp", picture({row})));
        w.trigger("Labelingbinary1");
        const QString text = w->StatusBar1->Panels(0)->Text();
        QCOMPARE(text, QStringLiteral("Label number: 2000"));
        const QRect panel0 = w->StatusBar1->panelRect(0);
        QVERIFY(w->StatusBar1->fontMetrics().horizontalAdvance(text) + 8 <= panel0.width());
        // QRect::right() is the last pixel inside the rectangle, so the next panel starts one
        // further on.
        QCOMPARE(w->StatusBar1->panelRect(1).left(), panel0.right() + 1);
        // The prompt's field keeps its distance of 263 from panel 1's left edge. The check is
        // retried while events run, since the move may come after the command returns.
        QTRY_COMPARE(w->Edit1->x(), w->StatusBar1->panelRect(1).left() + 263);
        QCOMPARE(w->ProgressBar1->x(), w->StatusBar1->panelRect(1).left() + 2);
    }

    void labelsBeyondThePaletteKeepAwayFromTheirNeighbours()
    {
        // 30 pixels in a row, neighbours differing: labels 0 to 29.
        kit::Window w;
        const PixelRows in = picture({"ABABABABABABABABABABABABABABAB"});
        w.open(w.write("in.bmp", in));
        w.trigger("Labelingbinary1");
        const TColor *palette = FormInspector::palette(w.form());
        // Colours worked out apart from the window, indexed by label. In one row of differing
        // neighbours each pixel starts a new label, so label and x are the same and plain[x] is
        // the colour due at x.
        const std::vector<std::uint32_t> plain =
            pixtarel::labelColoursPlain(pixtarel::labelRegions(in), pixtarel::kLabelPalette);
        const auto far = [](TColor a, TColor b) {
            return pixtarel::colourDistanceSquared(a, b) >= pixtarel::kColourSeparation * pixtarel::kColourSeparation;
        };
        for (int x = 0; x < 30; ++x) {
            const TColor here = kit::Canvas(w->Image_Cur).Pixel(x, 0);
            QCOMPARE(here, x < 17 ? palette[x] : plain[static_cast<std::size_t>(x)]);
            if (x < 17)
                continue;
            // At x = 17 the left neighbour still has a palette colour, label 16's, so the distance
            // must also hold across the change from palette to generated colours.
            QVERIFY2(far(here, kit::Canvas(w->Image_Cur).Pixel(x - 1, 0)), qPrintable(QString::number(x)));
            QVERIFY2(far(here, kAqua), qPrintable(QString::number(x)));
        }
        QCOMPARE(w->StatusBar1->Panels(0)->Text(), QStringLiteral("Label number: 29"));
    }

    // A photograph opened, thresholded, used as the picture and labeled, as a
    // student does: touching regions past the palette, and every region but
    // label 0's, look clearly different from their neighbours and from aqua.
    void thresholdedPhotographsShowTouchingRegionsApart_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("t");
        QTest::newRow("grey rose at 100") << "rose-grey-400x300.pgm" << "100";
        QTest::newRow("wizard at 110") << "wizard-320x240.ppm" << "110";
    }

    void thresholdedPhotographsShowTouchingRegionsApart()
    {
        QFETCH(QString, photo);
        QFETCH(QString, t);
        kit::Window w;
        w.open(QStringLiteral(PIXTAREL_SEGMENT_PHOTOS "/") + photo);
        // The order counts: Thresholding opens the prompt, typeAndStart() answers it, and
        // UseResult1 makes the result the picture. Without that last step labeling would read the
        // photograph as loaded, as labelsTheImageAsLoadedNotTheWorkingImage shows.
        w.trigger("Thresholding1");
        w.typeAndStart(t);
        w.trigger("UseResult1");
        w.trigger("Labelingbinary1");
        QVERIFY(w.takeMessages().isEmpty());
        const pixtarel::LabelResult &labels = w->document().regions()->labels;
        // The photograph has to go past the 17 palette entries, or generated colours would not be
        // tested.
        QVERIFY(labels.LabelCount > 17);
        const pixtarel::test::TouchingColours seen =
            pixtarel::test::touchingColours(labels, kit::viewPixels(w->Image_Cur));
        // Without a touching pair the zero counts below would prove nothing about the colours.
        QVERIFY(seen.pairs > 0);
        QCOMPARE(seen.close, 0);
        QCOMPARE(seen.nearAqua, 0);
        QCOMPARE(seen.offPalette, 0);
    }

    void labelsTheImageAsLoadedNotTheWorkingImage()
    {
        // Thresholding at 100 would turn the left half black and the right
        // half white; labeling still sees the four stripes as loaded.
        kit::Window w;
        // The columns hold 10, 11, 202 and 203: four regions as loaded, but just two once
        // thresholded at 100.
        const PixelRows loaded = kit::makePicture(4, 2, [](int x, int) -> kit::Pixel {
            const std::uint8_t v = static_cast<std::uint8_t>(x < 2 ? 10 + x : 200 + x);
            return {v, v, v, 0};
        });
        w.open(w.write("in.bmp", loaded));
        w.trigger("Thresholding1");
        w.typeAndStart("100");
        // Whatever the worker did, make the working image one colour, as an in-place operation might.
        PixelRows &cur = FormInspector::cur(w.form());
        // Blue, green and red of each 4-byte pixel go to 0. If labeling read these rows, it would
        // find one region, all aqua, and report 0 instead of 3.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                cur[y][4 * x] = cur[y][4 * x + 1] = cur[y][4 * x + 2] = 0;

        w.trigger("Labelingbinary1");
        QCOMPARE(shown(w->Image_Cur, 4, 2), (std::vector<TColor>{kAqua, kBlack, kBlue, kGray, kAqua, kBlack, kBlue, kGray}));
        QCOMPARE(w->StatusBar1->Panels(0)->Text(), QStringLiteral("Label number: 3"));
    }

    void repaintsOnlyTheTopLeftOfALargerView()
    {
        kit::Window w;
        w.open(w.write("in.bmp", picture({"AB", "AB"})));
        // As an enlargement by 2 leaves it: a 5 x 5 picture in the view.
        const TColor kMark = 0x123456;
        // The mark's low byte, 0x56, is red, and the pixel's bytes run blue, green, red, so the
        // two spellings are the same colour.
        FormInspector::plantRightView(w.form(), kit::makePicture(5, 5, [](int, int) -> kit::Pixel {
                                          return {0x12, 0x34, 0x56, 0xFF};
                                      }));
        TBitmap *bitmap = w->Image_Cur->Picture()->Bitmap();

        w.trigger("Labelingbinary1");

        // The bitmap must not shrink to the 2 x 2 picture that was labeled.
        QCOMPARE(bitmap->Width(), 5);
        QCOMPARE(bitmap->Height(), 5);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Inside the 2 x 2 corner, column 0 is label 0 and column 1 is label 1. Beyond it
                // the mark must survive: (2, 0) still holds it.
                const TColor want = x >= 2 || y >= 2 ? kMark : x == 0 ? kAqua : kBlack;
                QCOMPARE(kit::Canvas(bitmap).Pixel(x, y), want);
            }
        }
    }

    // With no picture there are no regions, and 0 less one gives -1. No message comes up and the
    // view keeps its pixels.
    void withoutAnImageReportsMinusOne()
    {
        kit::Window w;
        TBitmap *bitmap = w->Image_Cur->Picture()->Bitmap();
        const int width = bitmap->Width(), height = bitmap->Height();
        const std::vector<TColor> before = shown(w->Image_Cur, width, height);

        w.trigger("Labelingbinary1");

        QVERIFY(w.takeMessages().isEmpty());
        QCOMPARE(w->StatusBar1->Panels(0)->Text(), QStringLiteral("Label number: -1"));
        QCOMPARE(w->StatusBar1->FontSize(), 12);
        QCOMPARE(w->ProgressBar1->Position(), 0);
        QCOMPARE(shown(w->Image_Cur, width, height), before);
        QVERIFY(w->Image_Cur->Visible());
    }
};

QTEST_MAIN(SegmentWindowTest)
#include "test_segment_window.moc"
