// The Line Profile dock and View, Difference in the window: what they show
// against the document's tables, following the pin, a dragged line and every
// command, and a difference of pictures of different sizes refused.
#include "WindowTestKit.h"

#include "fileio/ImageFile.h"
#include "ops/measure/LineProfile.h"
#include "shell/PixelInspector.h"
#include "shell/ProfileDock.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <cstdlib>
#include <utility>
#include <vector>

using pixtarel::ProfilePlot;

namespace {

kit::Pixel ramp(int x, int y)
{
    // Blue differs at each pixel of the sizes used below, so a profile read from a wrong row or
    // column cannot match. Red may wrap in its byte: at (8, 5) it is 255 - 360 = -105, stored as
    // 151.
    return {static_cast<std::uint8_t>(20 * x + y), static_cast<std::uint8_t>(90 + 7 * y), static_cast<std::uint8_t>(255 - 9 * x * y),
            0xFF};
}

// A failed QCOMPARE returns from this helper only. The test is marked as failed but goes on with
// its next line.
void expectProfile(const pixtarel::LineProfile &shown, const pixtarel::LineProfile &wanted)
{
    QCOMPARE(shown.red, wanted.red);
    QCOMPARE(shown.green, wanted.green);
    QCOMPARE(shown.blue, wanted.blue);
}

// `position` counts along the plotted line, so it is an x for a row and a y for a column.
// sendEvent() delivers the move before it returns, so the readout can be checked at once, with no
// real cursor needed.
void moveTo(ProfilePlot &plot, int position)
{
    const QPoint at(static_cast<int>(plot.centreOf(position)), static_cast<int>(plot.chartArea().center().y()));
    QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plot, &move);
}

} // namespace

// Each test builds its own Window and so starts without a picture or a pin, but the settings
// folder is shared by the whole run. Expected profiles are computed from the document's tables at
// the moment of the check, as a command may have replaced the right view.
class CompareViewsTest : public QObject {
    Q_OBJECT

private slots:
    void theProfileFollowsThePinAndEveryCommand()
    {
        kit::Window w;
        w->findChild<QAction *>(QStringLiteral("Profile1"))->trigger();
        w.open(w.write("in.bmp", kit::makePicture(9, 6, ramp)));
        pixtarel::ProfileDock *dock = w->Profile;
        QVERIFY(dock->isVisible());
        QCOMPARE(dock->leftPlot()->profile().size(), std::size_t{0}); // nothing pinned yet

        w->Inspector->pin(QPoint(4, 2));
        expectProfile(dock->leftPlot()->profile(), pixtarel::rowProfile(w->document().loaded(), 2));
        QCOMPARE(dock->leftPlot()->marked(), std::optional<int>(4));

        w.trigger("Complement1");
        expectProfile(dock->rightPlot()->profile(), pixtarel::rowProfile(w->document().rightView(), 2));
        // Index 4 is the pinned pixel (4, 2). Its loaded red is 255 - 9 * 4 * 2 = 183, so the
        // right view must hold 72.
        QCOMPARE(int(dock->rightPlot()->profile().red[4]), 255 - dock->leftPlot()->profile().red[4]);

        // Index 1 profiles the column through the pin. The pin stays at (4, 2), but the mark moves
        // from its x, 4, to its y, 2.
        dock->findChild<QComboBox *>(QStringLiteral("ProfileLine"))->setCurrentIndex(1);
        expectProfile(dock->leftPlot()->profile(), pixtarel::columnProfile(w->document().loaded(), 4));
        QCOMPARE(dock->leftPlot()->marked(), std::optional<int>(2));

        // The values under the cursor, from the table itself.
        moveTo(*dock->rightPlot(), 5);
        // Row 5, then 4 bytes for each of 4 columns. The loaded pixel is red 75, green 125, blue
        // 85; with each byte taken from 255 the readout is R 180, G 130, B 170, mean 160.0.
        const std::uint8_t *p = w->document().rightView()[5] + 4 * 4;
        QCOMPARE(dock->readout(), QStringLiteral("Right view, column 4, y 5: R %1  G %2  B %3  mean %4")
                                      .arg(p[2])
                                      .arg(p[1])
                                      .arg(p[0])
                                      .arg(QString::number((p[0] + p[1] + p[2]) / 3.0, 'f', 1)));

        // Without a pin there is no row or column to read, so the profile must become empty and
        // not keep its last values.
        w->Inspector->pin(std::nullopt);
        QCOMPARE(dock->leftPlot()->profile().size(), std::size_t{0});
    }

    // Pins made with the mouse in either view, and moved with the keys.
    void aClickInEitherViewPinsTheProfile()
    {
        kit::Window w;
        w->findChild<QAction *>(QStringLiteral("Profile1"))->trigger();
        w->findChild<QAction *>(QStringLiteral("PixelInspector1"))->trigger();
        w.open(w.write("in.bmp", kit::makePicture(9, 6, ramp)));
        w.trigger("Complement1");
        ProfilePlot &left = *w->Profile->leftPlot();
        // The complement has the size of the loaded picture, so cell (5, 3) of the right view
        // stands for the same pixel in both tables, and one click must move both plots.
        QTest::mouseClick(w->Image_Cur, Qt::LeftButton, {}, w->Image_Cur->cellOf(QPoint(5, 3)).center());
        expectProfile(left.profile(), pixtarel::rowProfile(w->document().loaded(), 3));
        QCOMPARE(left.marked(), std::optional<int>(5));
        expectProfile(w->Profile->rightPlot()->profile(), pixtarel::rowProfile(w->document().rightView(), 3));

        QTest::mouseClick(w->Image_Org, Qt::LeftButton, {}, w->Image_Org->cellOf(QPoint(2, 1)).center());
        expectProfile(left.profile(), pixtarel::rowProfile(w->document().loaded(), 1));
        // One press moves the pin from (2, 1) to (2, 2): the profile changes its row while the
        // mark stays at x 2.
        QTest::keyClick(w->Image_Org, Qt::Key_Down);
        expectProfile(left.profile(), pixtarel::rowProfile(w->document().loaded(), 2));
        QCOMPARE(left.marked(), std::optional<int>(2));
    }

    // An enlargement: the right plot reads the row of the enlarged view that
    // shows the pinned pixel.
    void theRightProfileFollowsAnEnlargement()
    {
        kit::Window w;
        w->findChild<QAction *>(QStringLiteral("Profile1"))->trigger();
        w.open(w.write("in.bmp", kit::makePicture(5, 4, ramp)));
        w.trigger("ZeroOrder1");
        // ZeroOrder1 only arms the command; the value typed here runs it.
        w.typeAndStart("3");
        w->Inspector->pin(QPoint(2, 1));
        // The place is asked of the inspector, so what is checked is that the dock agrees with it,
        // not the mapping itself. The left plot must stay on row 1 of the loaded picture whatever
        // row this gives.
        const QPoint shown = w->Inspector->rightPixelOf(QPoint(2, 1));
        expectProfile(w->Profile->rightPlot()->profile(), pixtarel::rowProfile(w->document().rightView(), shown.y()));
        QCOMPARE(w->Profile->rightPlot()->profile().size(), static_cast<std::size_t>(w->document().rightView().width()));
        QCOMPARE(w->Profile->rightPlot()->marked(), std::optional<int>(shown.x()));
        expectProfile(w->Profile->leftPlot()->profile(), pixtarel::rowProfile(w->document().loaded(), 1));
    }

    // Shift and a drag across a view: both plots read the pixels of the line
    // between its ends from their tables, the inspector pins nothing, and
    // choosing a row again goes back to it.
    void aLineDraggedWithShiftIsProfiled()
    {
        kit::Window w;
        w->findChild<QAction *>(QStringLiteral("Profile1"))->trigger();
        w.trigger("PixelInspector1");
        w.open(w.write("in.bmp", kit::makePicture(9, 6, ramp)));
        w.trigger("Complement1");
        pixtarel::ProfileDock *dock = w->Profile;
        PictureView *left = w->Image_Org;
        QTest::mousePress(left, Qt::LeftButton, Qt::ShiftModifier, left->cellOf(QPoint(1, 4)).center());
        QTest::mouseMove(left, left->cellOf(QPoint(5, 2)).center());
        // The end comes from the release: (7, 1) replaces (5, 2), where the pointer was on the
        // way.
        QTest::mouseRelease(left, Qt::LeftButton, Qt::ShiftModifier, left->cellOf(QPoint(7, 1)).center());
        QVERIFY(dock->showsLine());
        QCOMPARE(dock->line(), std::optional(std::pair(QPoint(1, 4), QPoint(7, 1))));
        // The same button without Shift would pin a pixel, so this shows that the drag was not
        // also taken as a click.
        QCOMPARE(w->Inspector->pinned(), std::optional<QPoint>());
        QVERIFY(!left->outline().isEmpty());

        const std::vector<pixtarel::LinePixel> pixels = pixtarel::linePixels(1, 4, 7, 1);
        // A reference to the document's table, good for the rest of the test because no other
        // picture is opened.
        const PixelRows &loaded = w->document().loaded();
        expectProfile(dock->leftPlot()->profile(), pixtarel::segmentProfile(loaded, pixels));
        expectProfile(dock->rightPlot()->profile(), pixtarel::segmentProfile(w->document().rightView(), pixels));
        // Its last pixel, read from the table itself, 6.7 pixels from the start.
        moveTo(*dock->leftPlot(), static_cast<int>(pixels.size()) - 1);
        // Pixel (7, 1) is red 192, green 97, blue 141, with a mean of 430 / 3 = 143.3. The line
        // runs 6 across and 3 up, and the square root of 45 gives the 6.7 px.
        const std::uint8_t *p = loaded[1] + 4 * 7;
        QCOMPARE(dock->readout(), QStringLiteral("As loaded, line at x 7, y 1, 6.7 px along: R %1  G %2  B %3  mean %4")
                                      .arg(p[2])
                                      .arg(p[1])
                                      .arg(p[0])
                                      .arg(QString::number((p[0] + p[1] + p[2]) / 3.0, 'f', 1)));

        // Dragged across the right view, the ends are the tables' pixels it shows.
        PictureView *right = w->Image_Cur;
        // No move is sent between press and release, so the release alone must set the end. The
        // line runs right to left, and its ends must keep the order in which they were drawn.
        QTest::mousePress(right, Qt::LeftButton, Qt::ShiftModifier, right->cellOf(QPoint(8, 0)).center());
        QTest::mouseRelease(right, Qt::LeftButton, Qt::ShiftModifier, right->cellOf(QPoint(0, 5)).center());
        QCOMPARE(dock->line(), std::optional(std::pair(QPoint(8, 0), QPoint(0, 5))));
        expectProfile(dock->leftPlot()->profile(), pixtarel::segmentProfile(loaded, pixtarel::linePixels(8, 0, 0, 5)));

        // The drag left nothing pinned, so a pin is needed before index 0 can show a row. Going
        // back to the row must also remove the line's outline from the view.
        w->Inspector->pin(QPoint(4, 2));
        dock->findChild<QComboBox *>(QStringLiteral("ProfileLine"))->setCurrentIndex(0);
        expectProfile(dock->leftPlot()->profile(), pixtarel::rowProfile(loaded, 2));
        QVERIFY(left->outline().isEmpty());
    }

    void differenceShowsWithoutChangingTheDocument()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(7, 5, ramp)));
        w.trigger("Meanfilter1"); // close to the picture: differences well below 255
        // A copy, so that the checks at the end compare with the filter's result even if the
        // document's table were changed in between.
        const PixelRows result = w->document().rightView().clone();
        const int steps = static_cast<int>(w->document().steps().size());
        w->findChild<QAction *>(QStringLiteral("PixelInspector1"))->trigger();
        // The item toggles, so this counts on stretching being on at the start; the next check
        // fails if it was not.
        w.trigger("StretchDifference1"); // off: the view shows the true differences
        QVERIFY(!w->StretchDifference1->isChecked());
        w.trigger("Difference1");
        QVERIFY(w->Difference1->isChecked());
        const PixelRows shown = kit::viewPixels(w->Image_Cur);
        int largest = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Taken for each channel by itself and without sign: 90 against 100 and 100
                    // against 90 both show as 10.
                    const int d = std::abs(result[y][4 * x + c] - w->document().loaded()[y][4 * x + c]);
                    largest = std::max(largest, d);
                    QCOMPARE(int(shown[y][4 * x + c]), d);
                }
        // With a largest difference of 0 the loop would pass on two equal pictures, and with 255
        // stretching would have nothing to raise.
        QVERIFY(largest > 0 && largest < 255);

        // Stretched, the largest difference turns white; the inspector still
        // reads the true one in its Difference row.
        w.trigger("StretchDifference1");
        const PixelRows stretched = kit::viewPixels(w->Image_Cur);
        int brightest = 0;
        QPoint where;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                for (int c = 0; c < 3; ++c)
                    if (stretched[y][4 * x + c] > brightest) {
                        // The strict comparison keeps the first pixel in reading order among
                        // equals. Its true difference is then looked up in the unstretched copy,
                        // which the inspector must match although the view shows 255.
                        brightest = stretched[y][4 * x + c];
                        where = QPoint(x, y);
                    }
        QCOMPARE(brightest, 255);
        w->Inspector->inspect(where);
        const std::uint8_t *truth = shown[where.y()] + 4 * where.x();
        QCOMPARE(w->Inspector->findChild<QLabel *>(QStringLiteral("InspectorDifference"))->text(),
                 QStringLiteral("%1 %2 %3").arg(truth[2], 3).arg(truth[1], 3).arg(truth[0], 3));

        // Only shown: the document is as the filter left it.
        QVERIFY(kit::sameBytes(w->document().rightView(), result));
        QCOMPARE(static_cast<int>(w->document().steps().size()), steps);
        w.trigger("Difference1");
        // Colours only, because viewPixels() sets the fourth byte to 0 while the result may hold
        // another value there.
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), result));
        QVERIFY(w.takeMessages().isEmpty());
    }

    // Save writes what the right view shows, and its title says which.
    void saveWritesTheDifferenceOnlyWhileItIsShown()
    {
        // Three saves in a row: the stretched difference, the true one and the result. Each file
        // is read back and compared with what the view or the document held, and only the last
        // save may clear the unsaved mark.
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(7, 5, ramp)));
        w.trigger("Meanfilter1");
        const PixelRows result = w->document().rightView().clone();
        w.trigger("Difference1");
        // Taken before saving, so the file is checked against what was on the screen when Save was
        // chosen.
        const PixelRows stretched = kit::viewPixels(w->Image_Cur);
        w.save(w.path("diff.bmp"));
        QCOMPARE(w->SaveDialog1->Title(), QStringLiteral("Save the Difference Shown (Stretched)"));
        QVERIFY(kit::sameColours(pixtarel::loadPicture(w.path("diff.bmp")), stretched));
        QVERIFY(w->document().unsaved()); // the result itself is not saved

        w.trigger("StretchDifference1");
        w.save(w.path("true.bmp"));
        QCOMPARE(w->SaveDialog1->Title(), QStringLiteral("Save the Difference Shown"));
        QVERIFY(kit::sameColours(pixtarel::loadPicture(w.path("true.bmp")), kit::viewPixels(w->Image_Cur)));

        w.trigger("Difference1");
        w.save(w.path("result.bmp"));
        QCOMPARE(w->SaveDialog1->Title(), QStringLiteral("Save the Result"));
        QVERIFY(kit::sameColours(pixtarel::loadPicture(w.path("result.bmp")), result));
        QVERIFY(!w->document().unsaved());
        QVERIFY(w.takeMessages().isEmpty());
    }

    void differenceOfPicturesOfDifferentSizesIsRefused()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(4, 3, ramp)));
        w.trigger("ZeroOrder1");
        w.typeAndStart("2");
        // Compared again after the refusal, to show that the view was left alone and not cleared
        // or half redrawn.
        const PixelRows before = kit::viewPixels(w->Image_Cur);
        w.trigger("Difference1");
        // Triggering a checkable item turns it on, so a refusal has to turn it off again.
        QVERIFY(!w->Difference1->isChecked());
        QVERIFY(w.takeMessages().join('\n').contains(QStringLiteral("two pictures of one size")));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), before));
    }
};

// Makes the main() that creates the application and runs the private slots in the order they are
// declared. The class has Q_OBJECT in a .cpp, so its moc code is included after it.
QTEST_MAIN(CompareViewsTest)
#include "test_compare_views.moc"
