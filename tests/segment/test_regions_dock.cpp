// The Regions dock and File, Export Regions...: the rows after labeling,
// sorting, a row clicked and a pixel pointed at, undo, and the file written.
#include "WindowTestKit.h"

#include "ops/segment/RegionTable.h"
#include "shell/PixelInspector.h"
#include "shell/RegionsDock.h"

#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

#include <string>
#include <vector>

using pixtarel::Region;
using pixtarel::RegionModel;

namespace {

using Grid = std::vector<std::string>;

// The grid needs at least one row, since the first gives the width, and the other rows must be as
// long, or grid[y][x] reads past their end. A letter's character code is its grey level, so 'A'
// gives 65, 65, 65 with an opaque fourth byte.
PixelRows picture(const Grid &grid)
{
    return kit::makePicture(static_cast<int>(grid[0].size()), static_cast<int>(grid.size()),
                            [&](int x, int y) -> kit::Pixel {
                                const auto c = static_cast<std::uint8_t>(grid[y][x]);
                                return {c, c, c, 0xFF};
                            });
}

// Four regions: the frame A (24 pixels), the bar B (4), the block C (6) and
// the dot D (1), numbered in the order of their first pixels.
const Grid kShapes = {"AAAAAAA",
                      "ABBBBAA",
                      "AAAAAAA",
                      "ACCCADA",
                      "ACCCAAA"};

// Opened without QIODevice::Text, so line ends arrive as written. A file that will not open gives
// an empty array, which then fails the caller's comparison.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window with kShapes opened, the dock shown and the picture labeled. dock and model are
// borrowed from the window, so they must not be used after w is gone.
struct Labelled {
    kit::Window w;
    pixtarel::RegionsDock *dock;
    RegionModel *model;

    Labelled()
    {
        w.open(w.write("in.bmp", picture(kShapes)));
        // The action toggles the dock, which starts hidden. Showing it before labeling matters, as
        // rows are not made while it is hidden.
        w->findChild<QAction *>(QStringLiteral("Regions1"))->trigger();
        w.trigger("Labelingbinary1");
        dock = w->Regions;
        model = dock->model();
    }
    // For the whole-number columns: toInt() gives 0 for text such as "3.25", so centroids are
    // compared as strings. The row is the one displayed, which sorting changes.
    int column(int row, int column) const { return model->index(row, column).data().toInt(); }
};

} // namespace

class RegionsDockTest : public QObject {
    Q_OBJECT

private slots:
    void oneRowPerRegionInOrderOfFirstPixels()
    {
        Labelled l;
        QVERIFY(l.dock->isVisible());
        QCOMPARE(l.model->rowCount(), 4);
        struct Row {
            int number, area, left, top, right, bottom;
            const char *centroidX, *centroidY;
        };
        // The frame's centroid by hand: its x values sum to 21 + 11 + 21 + 10 + 15 = 78 and its y
        // values to 42, over 24 pixels, which gives 3.25 and 1.75. Right and bottom are inclusive,
        // so the one-pixel dot has left equal to right.
        const Row expected[] = {{1, 24, 0, 0, 6, 4, "3.25", "1.75"},
                                {2, 4, 1, 1, 4, 1, "2.50", "1.00"},
                                {3, 6, 1, 3, 3, 4, "2.00", "3.50"},
                                {4, 1, 5, 3, 5, 3, "5.00", "3.00"}};
        for (int row = 0; row < 4; ++row) {
            const Row &e = expected[row];
            QCOMPARE(l.column(row, RegionModel::Number), e.number);
            QCOMPARE(l.column(row, RegionModel::Area), e.area);
            QCOMPARE(l.column(row, RegionModel::Left), e.left);
            QCOMPARE(l.column(row, RegionModel::Top), e.top);
            QCOMPARE(l.column(row, RegionModel::Right), e.right);
            QCOMPARE(l.column(row, RegionModel::Bottom), e.bottom);
            QCOMPARE(l.model->index(row, RegionModel::CentroidX).data().toString(), QString::fromLatin1(e.centroidX));
            QCOMPARE(l.model->index(row, RegionModel::CentroidY).data().toString(), QString::fromLatin1(e.centroidY));
            // The colour is the one the right view shows at the first pixel.
            const Region &region = l.model->regionAt(row);
            const TColor painted = kit::Canvas(l.w->Image_Cur).Pixel(region.firstX, region.firstY);
            const QColor swatch = l.model->index(row, RegionModel::Colour).data(Qt::DecorationRole).value<QColor>();
            // TColor keeps red in the low byte while QColor takes red first: aqua, 0xFFFF00,
            // becomes QColor(0, 255, 255).
            QCOMPARE(swatch, QColor(painted & 0xFF, painted >> 8 & 0xFF, painted >> 16 & 0xFF));
        }
    }

    // Sorting moves whole rows; a selected row stays selected.
    void sortsByAnyColumn()
    {
        Labelled l;
        QTableView *table = l.dock->table();
        table->selectRow(2); // region 3
        table->sortByColumn(RegionModel::Area, Qt::DescendingOrder);
        QList<int> numbers, areas;
        for (int row = 0; row < 4; ++row) {
            numbers << l.column(row, RegionModel::Number);
            areas << l.column(row, RegionModel::Area);
        }
        QCOMPARE(areas, (QList<int>{24, 6, 4, 1}));
        QCOMPARE(numbers, (QList<int>{1, 3, 2, 4}));
        // Region 3, with 6 pixels, comes second by falling area, so the selection has to move from
        // row 2 to row 1.
        QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 1);
        table->sortByColumn(RegionModel::Left, Qt::AscendingOrder);
        // Left edges are 0, 1, 1 and 5. Regions 2 and 3 tie, so just the two ends of the order are
        // checked.
        QCOMPARE(l.column(0, RegionModel::Number), 1); // left 0
        QCOMPARE(l.column(3, RegionModel::Number), 4); // left 5
        // A new labeling keeps the chosen order.
        l.w.trigger("Labelingbinary1");
        QCOMPARE(l.column(3, RegionModel::Number), 4);
    }

    // A click pins the region's first pixel and outlines exactly its pixels.
    void aClickedRowPinsAndOutlines()
    {
        Labelled l;
        l.w->findChild<QAction *>(QStringLiteral("PixelInspector1"))->trigger();
        QTableView *table = l.dock->table();
        // visualRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the table. Row 2 is the block C, whose first pixel is (1, 3).
        const QRect cell = table->visualRect(l.model->index(2, RegionModel::Area));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(l.w->Inspector->pinned(), std::optional<QPoint>(QPoint(1, 3)));
        const QPainterPath outline = l.w->Image_Cur->outline();
        // The outline runs along pixel edges, in picture units: columns 1 to 3 and rows 3 to 4
        // make a box 3 wide and 2 high.
        QCOMPARE(outline.boundingRect(), QRectF(1, 3, 3, 2));
        const QPainterPath bar = pixtarel::regionOutline(l.w->document().regions()->labels, l.model->regionAt(1));
        QCOMPARE(bar.boundingRect(), QRectF(1, 1, 4, 1));
        QCOMPARE(bar.length(), 10.0); // its perimeter: 4 + 1 + 4 + 1

        // A frame's outline has its inner borders as well: 21 along the
        // picture's edges (the block has the other 3 of the bottom), 10
        // around the bar, 7 along the block and 4 around the dot.
        const QPainterPath frame = pixtarel::regionOutline(l.w->document().regions()->labels, l.model->regionAt(0));
        QCOMPARE(frame.length(), 21.0 + 10.0 + 7.0 + 4.0);
    }

    void pointingAtAPixelSelectsItsRow_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("number");
        QTest::newRow("the frame") << QPoint(6, 4) << 1;
        QTest::newRow("the bar's last pixel") << QPoint(4, 1) << 2;
        QTest::newRow("the dot") << QPoint(5, 3) << 4;
    }

    void pointingAtAPixelSelectsItsRow()
    {
        QFETCH(QPoint, pixel);
        QFETCH(int, number);
        Labelled l;
        // By rising area the rows hold regions 4, 2, 3, 1, so the row index no longer follows the
        // region number: the frame, region 1, is in row 3.
        l.dock->table()->sortByColumn(RegionModel::Area, Qt::AscendingOrder);
        for (PictureView *view : {l.w->Image_Org, l.w->Image_Cur}) {
            // Otherwise the row selected through the first view would still be selected, and the
            // second view's turn would pass without doing anything.
            l.dock->table()->clearSelection();
            const QPoint at = view->cellOf(pixel).center();
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            // sendEvent() delivers the move before it returns, so the selection can be read at
            // once and the real mouse pointer plays no part.
            QCoreApplication::sendEvent(view, &move);
            const QModelIndexList selected = l.dock->table()->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(l.column(selected[0].row(), RegionModel::Number), number);
        }
    }

    // The rows follow what the right view shows.
    void rowsFollowUndoAndLaterCommands()
    {
        Labelled l;
        l.w->undo();
        QCOMPARE(l.model->rowCount(), 0);
        l.w->redo();
        QCOMPARE(l.model->rowCount(), 4);
        l.w.trigger("Complement1");
        QCOMPARE(l.model->rowCount(), 0);
    }

    void exportWritesTheRows()
    {
        Labelled l;
        const QString path = l.w.path("regions.csv");
        l.w->chooseRegionsFile = [&] { return path; };
        l.w.trigger("ExportRegions1");
        QVERIFY(l.w.takeMessages().isEmpty());
        const QByteArray written = bytesOf(path);
        QCOMPARE(written, QByteArray::fromStdString(pixtarel::regionsCsv(l.w->document().regions()->table())));
        // The heading line and four regions, each ended by a newline: 1 + 4 = 5.
        QCOMPARE(written.count('\n'), 5);
        QVERIFY(written.contains("\n3,"));
    }

    // Labeled while the dock is hidden: no rows are made until it shows.
    void aHiddenDockFillsWhenShown()
    {
        kit::Window w;
        w.open(w.write("in.bmp", picture(kShapes)));
        w.trigger("Labelingbinary1");
        QCOMPARE(w->Regions->model()->rowCount(), 0);
        // Zero bytes means the table itself has not been built, not merely that the model has no
        // rows.
        QCOMPARE(w->document().regions()->tableBytes(), std::size_t{0});
        w->findChild<QAction *>(QStringLiteral("Regions1"))->trigger();
        QTRY_VERIFY(w->Regions->isVisible());
        QCOMPARE(w->Regions->model()->rowCount(), 4);
        w->findChild<QAction *>(QStringLiteral("Regions1"))->trigger(); // hidden again
        w.trigger("Complement1");
        w.trigger("Labelingbinary1");
        QCOMPARE(w->document().regions()->tableBytes(), std::size_t{0});
        w->findChild<QAction *>(QStringLiteral("Regions1"))->trigger();
        // Both labelings give four rows, so the count alone could not tell old rows from new.
        // Comparing the regions shows that the model has taken up the second labeling.
        QTRY_COMPARE(w->Regions->model()->regions(), w->document().regions());
        QCOMPARE(w->Regions->model()->rowCount(), 4);
    }

    // Nothing to export, or nowhere to write: a message, and the program goes on.
    void exportRefusesClearly()
    {
        kit::Window w;
        w.open(w.write("in.bmp", picture(kShapes)));
        const QString path = w.path("none.csv");
        w->chooseRegionsFile = [&] { return path; };
        w.trigger("ExportRegions1");
        QVERIFY(w.takeMessages().join('\n').contains(QStringLiteral("no regions")));
        QVERIFY(!QFile::exists(path));

        w.trigger("Labelingbinary1");
        // missing-folder is never created, so opening the file fails. The four regions must still
        // be in the document afterwards.
        w->chooseRegionsFile = [&] { return w.path("missing-folder/regions.csv"); };
        w.trigger("ExportRegions1");
        QVERIFY(w.takeMessages().join('\n').contains(QStringLiteral("Cannot write")));
        QCOMPARE(w->document().regions()->table().size(), std::size_t{4});
    }
};

QTEST_MAIN(RegionsDockTest)
#include "test_regions_dock.moc"
