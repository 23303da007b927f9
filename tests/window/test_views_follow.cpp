// Every view follows the document: after each action of a student's session
// (commands, Undo, Redo, the Difference view, another Open), both views, the
// count, the title, the Edit menu and every dock show what the document holds.
#include "WindowTestKit.h"

#include "core/Explanation.h"
#include "ops/histogram/ChannelHistogram.h"
#include "ops/measure/AbsDifference.h"
#include "ops/measure/LineProfile.h"
#include "ops/point/Threshold.h"
#include "fileio/ImageFile.h"
#include "shell/HistogramDock.h"
#include "shell/ProfileDock.h"
#include "shell/RegionsDock.h"
#include "shell/StepsDock.h"

#include <QAccessible>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

using namespace pixtarel;

namespace {

kit::Pixel stripes(int x, int y)
{
    const std::uint8_t v = (x / 2 + y) % 3 == 0 ? 200 : static_cast<std::uint8_t>(20 * x + 7 * y);
    return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2), 0xFF};
}

kit::Pixel blocks(int x, int y)
{
    const std::uint8_t v = ((x / 3) + (y / 2)) % 2 ? 240 : 10;
    return {v, v, v, 0xFF};
}

QString rgb(const PixelRows &table, QPoint p)
{
    if (p.x() < 0 || p.y() < 0 || p.x() >= table.width() || p.y() >= table.height())
        return QStringLiteral("–");
    const std::array<int, 3> v = rgbAt(table, p.x(), p.y());
    return QStringLiteral("%1 %2 %3").arg(v[0], 3).arg(v[1], 3).arg(v[2], 3);
}

QString labelText(kit::Window &w, const char *name)
{
    return w->Inspector->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

bool sameProfile(const LineProfile &a, const LineProfile &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Checks every view against the session's document; `after` names the action.
void expectViewsFollow(kit::Window &w, const QString &after)
{
    const QByteArray why = after.toUtf8();
    const DocumentSession &session = w->session();
    const Document &document = session.document();

    // Both views.
    QVERIFY2(kit::sameColours(kit::viewPixels(w->Image_Org), document.loaded()), why);
    QVERIFY2(kit::sameColours(kit::viewPixels(w->Image_Cur), session.shownRight()), why);

    // The count: the classic text, greyed with its origin once it no longer
    // counts the picture shown; the same to a screen reader.
    TStatusPanel *count = w->StatusBar1->Panels(0);
    QCOMPARE(count->Text(), document.count() ? labelNumberText(*document.count()) : QString());
    QCOMPARE(count->Dimmed(), document.count() && !document.countIsCurrent());
    QCOMPARE(count->Note(), document.countOrigin());
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w->StatusBar1);
    QVERIFY2(bar->text(QAccessible::Name).contains(count->Text()), why);
    QCOMPARE(bar->text(QAccessible::Description).contains(document.countOrigin()), true);

    // The title and the Edit menu.
    if (document.loaded().present())
        QVERIFY2(w->windowTitle().startsWith(QFileInfo(document.path()).fileName() + QStringLiteral("[*]")), why);
    QCOMPARE(w->isWindowModified(), document.unsaved());
    QCOMPARE(w->Undo1->isEnabled(), document.canUndo());
    QCOMPARE(w->Redo1->isEnabled(), document.canRedo());

    // The Steps list: the Open, then one enabled line per step of the state shown.
    auto *list = w->Steps->findChild<QListWidget *>(QStringLiteral("StepsList"));
    QStringList done;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsEnabled)
            done << list->item(i)->text();
    QVERIFY2(!done.isEmpty(), why);
    done.removeFirst();
    QCOMPARE(done.size(), static_cast<qsizetype>(document.steps().size()));
    for (std::size_t i = 0; i < document.steps().size(); ++i)
        QVERIFY2(done[static_cast<qsizetype>(i)].contains(document.steps()[i].line()), why);

    // The histograms count the document's tables.
    const auto countsOf = [](const PixelRows &table) {
        return table.empty() ? std::optional<ChannelHistograms>() : channelHistogramsPlain(table);
    };
    QVERIFY2(w->Histograms->leftPlot()->counts() == countsOf(document.loaded()), why);
    QVERIFY2(w->Histograms->rightPlot()->counts() == countsOf(session.shownRight()), why);
    QCOMPARE(w->Histograms->rightPlot()->title(),
             session.differenceShown() ? QStringLiteral("Difference shown") : QStringLiteral("Result"));

    // The regions: the labeling's the right view shows, or none.
    const std::span<const Step> steps = document.steps();
    const LabeledRegions *regions = steps.empty() ? nullptr : steps.back().regions.get();
    QCOMPARE(w->Regions->model()->rowCount(), regions ? static_cast<int>(regions->table().size()) : 0);

    // The pinned pixel: the profile's rows and the inspector's values.
    const std::optional<QPoint> pin = w->Inspector->pinned();
    QCOMPARE(session.pinned(), pin);
    QCOMPARE(w->Profile->followed(), pin);
    if (!pin)
        return;
    const QPoint p = *pin;
    QVERIFY2(p.x() < std::max(document.loaded().width(), 1) && p.y() < std::max(document.loaded().height(), 1), why);
    const QPoint q = session.rightPixelOf(p);
    QVERIFY2(sameProfile(w->Profile->leftPlot()->profile(), rowProfile(document.loaded(), p.y())), why);
    QVERIFY2(sameProfile(w->Profile->rightPlot()->profile(), rowProfile(session.rightValues(), q.y())), why);
    QCOMPARE(labelText(w, "InspectorLoaded"), rgb(document.loaded(), p));
    QCOMPARE(labelText(w, "InspectorWorking"), rgb(document.working(), p));
    QCOMPARE(labelText(w, "InspectorRight"), rgb(document.rightView(), q));
    // The explanation ends in the value the right view's row shows.
    const QString explained = w->Inspector->explanationText();
    if (q.x() < document.rightView().width() && q.y() < document.rightView().height() && !steps.empty()) {
        const std::array<int, 3> v = rgbAt(document.rightView(), q.x(), q.y());
        QVERIFY2(explained.endsWith(QStringLiteral("Result: R %1, G %2, B %3\n").arg(v[0]).arg(v[1]).arg(v[2])),
                 qPrintable(after + QStringLiteral(": ") + explained));
    }
    // Over the difference: the difference, the grey shown, and both explained.
    QCOMPARE(w->Inspector->findChild<QLabel *>(QStringLiteral("InspectorDifference"))->isVisibleTo(w->Inspector),
             session.differenceShown());
    if (session.differenceShown()) {
        QCOMPARE(labelText(w, "InspectorDifference"), rgb(session.difference(), q));
        QCOMPARE(labelText(w, "InspectorShown"), rgb(session.shownRight(), q));
        const std::array<int, 3> d = rgbAt(session.difference(), q.x(), q.y());
        const std::array<int, 3> r = rgbAt(document.rightView(), q.x(), q.y());
        const std::array<int, 3> l = rgbAt(document.loaded(), q.x(), q.y());
        QVERIFY2(explained.contains(QStringLiteral("|%1 − %2| (right view, as loaded) = %3").arg(r[0]).arg(l[0]).arg(d[0])),
                 qPrintable(explained));
        QVERIFY2(explained.contains(QStringLiteral("How the right view's value was computed")), qPrintable(explained));
    }
}

} // namespace

class ViewsFollowTest : public QObject {
    Q_OBJECT

private slots:
    void everyViewFollowsTheDocument()
    {
        kit::Window w;
        const QString a = w.write("stripes.bmp", kit::makePicture(9, 7, stripes));
        const QString b = w.write("blocks.bmp", kit::makePicture(12, 8, blocks));
        for (const char *dock : {"PixelInspector1", "Histogram1", "Profile1", "Regions1", "Steps1"})
            w->findChild<QAction *>(QString::fromLatin1(dock))->trigger();
        expectViewsFollow(w, QStringLiteral("a fresh window"));

        struct Action {
            const char *name;
            std::function<void()> act;
        };
        const auto trigger = [&w](const char *item) { return [&w, item] { w.trigger(item); }; };
        const auto prompted = [&w](const char *item, const char *value) {
            return [&w, item, value] {
                w.trigger(item);
                w.typeAndStart(QString::fromLatin1(value));
            };
        };
        const auto difference = [&w] { w->Difference1->trigger(); };
        const Action actions[] = {
            {"Open A", [&] { w.open(a); }},
            {"pin (4, 3)", [&] { w->Inspector->pin(QPoint(4, 3)); }},
            {"Histogram equalization", trigger("Histogramequalization1")},
            {"Difference on", difference},
            {"Stretch off", [&] { w->StretchDifference1->trigger(); }},
            {"Stretch on", [&] { w->StretchDifference1->trigger(); }},
            {"Undo under the difference", trigger("Undo1")},
            {"Redo under the difference", trigger("Redo1")},
            {"Difference off", difference},
            {"Thresholding 120", prompted("Thresholding1", "120")},
            {"Complement", trigger("Complement1")},
            {"Mean filter", trigger("Meanfilter1")},
            {"Median filter", trigger("Mediamfilter1")},
            {"Prewitt", trigger("Prewitt1")},
            {"IGS quantization", trigger("IGSquantization1")},
            {"Zero order 2", prompted("ZeroOrder1", "2")},
            {"First order 2", prompted("FirstOrder1", "2")},
            {"Labeling", trigger("Labelingbinary1")},
            {"Undo the labeling", trigger("Undo1")},
            {"Redo the labeling", trigger("Redo1")},
            {"Complement after labeling", trigger("Complement1")},
            {"Undo to the labeling", trigger("Undo1")},
            {"Open B after labeling", [&] { w.open(b); }},
            {"pin (10, 6), beyond A", [&] { w->Inspector->pin(QPoint(10, 6)); }},
            {"Histogram equalization of B", trigger("Histogramequalization1")},
            {"Difference on over B", difference},
            {"Undo the equalization under the difference", trigger("Undo1")},
            {"Difference off over B", difference},
            {"Undo past the Open", trigger("Undo1")},
            {"Redo the Open", trigger("Redo1")},
            {"Labeling B", trigger("Labelingbinary1")},
            {"Open A again", [&] { w.open(a); }},
        };
        for (const Action &action : actions) {
            action.act();
            expectViewsFollow(w, QString::fromLatin1(action.name));
        }
        QVERIFY(w.takeMessages().isEmpty());
    }

    // Undo and Redo change no table: however far they go, the Histogram dock
    // shows the counts made when each table was first shown, not a recount.
    void undoAndRedoCountNoTableAgain()
    {
        kit::Window w;
        w.open(w.write("stripes.bmp", kit::makePicture(9, 7, stripes)));
        w->findChild<QAction *>(QStringLiteral("Histogram1"))->trigger();
        const DocumentSession &session = w->session();
        // Held here, so that no recount can come back at the same address.
        using Counts = std::shared_ptr<const ChannelHistograms>;
        const auto shown = [&] {
            return std::pair{session.countsOf(session.document().loaded()), session.countsOf(session.shownRight())};
        };
        std::vector<std::pair<Counts, Counts>> counted{shown()};
        for (const char *item : {"Complement1", "Meanfilter1", "Histogramequalization1", "Complement1", "Prewitt1",
                                 "Meanfilter1", "Complement1"}) {
            w.trigger(item);
            counted.push_back(shown());
        }
        for (std::size_t i = counted.size() - 1; i-- > 0;) {
            w.trigger("Undo1");
            QVERIFY(shown() == counted[i]);
        }
        for (std::size_t i = 1; i < counted.size(); ++i) {
            w.trigger("Redo1");
            QVERIFY(shown() == counted[i]);
        }
        QVERIFY(w->Histograms->rightPlot()->counts() == *counted.back().second);
    }

    // Counted beside the window, each plot shows the counts of the table it
    // stands for, or says they are being counted: while a count is held up,
    // a command, an Undo and an Open of another picture go ahead, and no
    // count made for a table shown before ever shows for the one shown now.
    void countsBesideTheWindowShowOnlyForTheirTable()
    {
        kit::Window w;
        const QString a = w.write("stripes.bmp", kit::makePicture(9, 7, stripes));
        const QString b = w.write("blocks.bmp", kit::makePicture(12, 8, blocks));
        TableCounts &counts = FormInspector::tableCounts(w.form());
        counts.countHereUpTo = 0; // every table beside the window, as a large one is
        QSemaphore gate;
        counts.beforeCount = [&gate] { gate.acquire(); };
        const auto release = qScopeGuard([&] { gate.release(1000); }); // nothing left waiting, even on a failure
        const DocumentSession &session = w->session();
        const auto honest = [&](const QString &when) {
            const QByteArray why = when.toUtf8();
            const std::pair<HistogramPlot *, const PixelRows *> plots[] = {
                {w->Histograms->leftPlot(), &session.document().loaded()},
                {w->Histograms->rightPlot(), &session.shownRight()}};
            for (const auto &[plot, table] : plots) {
                if (table->empty())
                    QVERIFY2(!plot->counts() && !plot->counting(), why);
                else if (plot->counting())
                    QVERIFY2(!plot->counts(), why);
                else
                    QVERIFY2(plot->counts() == channelHistogramsPlain(*table), why);
            }
        };
        int landed = 0;
        connect(&session, &DocumentSession::countsMade, this, [&] {
            ++landed;
            honest(QStringLiteral("a count landed"));
        });
        w->findChild<QAction *>(QStringLiteral("Histogram1"))->trigger();

        // Raw actions: the kit's would wait for the counts held up here.
        const auto act = [&](const char *item) { w->findChild<QAction *>(QString::fromLatin1(item))->trigger(); };
        w.answerNextOpen(a);
        act("Nopen");
        QVERIFY(w->Histograms->leftPlot()->counting());
        honest(QStringLiteral("Open A, its count held up"));
        act("Complement1");
        QVERIFY(w->Histograms->rightPlot()->counting());
        honest(QStringLiteral("Complement"));
        act("Undo1");
        honest(QStringLiteral("Undo"));
        act("Redo1");
        honest(QStringLiteral("Redo"));
        w.answerNextOpen(b);
        act("Nopen");
        honest(QStringLiteral("Open B while A's counts are held up"));
        QCOMPARE(landed, 0);

        gate.release(1000);
        w.settle();
        QVERIFY(landed > 0);
        honest(QStringLiteral("every count landed"));
        QVERIFY(w->Histograms->leftPlot()->counts() == channelHistogramsPlain(session.document().loaded()));
        QVERIFY(w->Histograms->rightPlot()->counts() == channelHistogramsPlain(session.shownRight()));
        QVERIFY(w->Histograms->statisticsText().contains(statisticsLines(*w->Histograms->rightPlot()->counts())));

        // Back to A: the counts given up when B opened are made now.
        w.trigger("Undo1");
        honest(QStringLiteral("Undo to A"));
        QVERIFY(!w->Histograms->rightPlot()->counting());
        QCOMPARE(session.document().pictureName(), QStringLiteral("stripes.bmp"));
    }

    // The count after an Open belongs to the picture labeled, and says so;
    // Undo across the Open gives it back as the count of what is shown.
    void aCountSaysWhichPictureItCounts()
    {
        kit::Window w;
        const QString a = w.write("camb.bmp", kit::makePicture(9, 7, blocks));
        const QString b = w.write("camera.bmp", kit::makePicture(6, 6, stripes));
        w.open(a);
        w.trigger("Labelingbinary1");
        TStatusPanel *count = w->StatusBar1->Panels(0);
        const QString counted = count->Text();
        QVERIFY(counted.startsWith(QStringLiteral("Label number: ")));
        QVERIFY(!count->Dimmed());

        w.open(b);
        QCOMPARE(count->Text(), counted); // the classic text stays
        QVERIFY(count->Dimmed());
        QCOMPARE(count->Note(), QStringLiteral("Counted on camb.bmp, before camera.bmp was opened."));
        QVERIFY(QAccessible::queryAccessibleInterface(w->StatusBar1)
                    ->text(QAccessible::Description)
                    .contains(QStringLiteral("before camera.bmp was opened")));

        w.trigger("Undo1");
        QCOMPARE(count->Text(), counted);
        QVERIFY(!count->Dimmed());
        QCOMPARE(count->Note(), QString());

        w.trigger("Complement1");
        QVERIFY(count->Dimmed());
        QCOMPARE(count->Note(), QStringLiteral("Counted on camb.bmp, before Complement changed the right view."));
    }

    // Over the difference, the inspector explains the grey shown and the
    // value under it, each number once.
    void theDifferenceIsExplained()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(9, 7, stripes)));
        w->findChild<QAction *>(QStringLiteral("PixelInspector1"))->trigger();
        w.trigger("Complement1");
        w->Difference1->trigger();
        w->Inspector->pin(QPoint(3, 2));
        const Document &document = w->document();
        const std::array<int, 3> r = rgbAt(document.rightView(), 3, 2);
        const std::array<int, 3> l = rgbAt(document.loaded(), 3, 2);
        const int largest = largestChannel(w->session().difference());
        const QString text = w->Inspector->explanationText();
        const int d = std::abs(r[0] - l[0]);
        QVERIFY2(text.contains(QStringLiteral("largest difference in the picture, %1, shows as 255").arg(largest))
                     || largest == 255,
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("= %1\n").arg(stretchedValue(d, largest))), qPrintable(text));
        QCOMPARE(labelText(w, "InspectorShown").split(QLatin1Char(' '), Qt::SkipEmptyParts).first().toInt(),
                 stretchedValue(d, largest));
        QVERIFY(text.endsWith(QStringLiteral("Result: R %1, G %2, B %3\n").arg(r[0]).arg(r[1]).arg(r[2])));
    }

    // While the Thresholding prompt is open the right view previews the value
    // typed (Up, Down and the wheel step it), with its white pixels counted;
    // the preview is never recorded or saved; Escape restores the view and
    // Start runs the command exactly.
    void theThresholdIsPreviewedAsItIsTyped()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(23, 17, stripes)));
        w.trigger("Complement1");
        const PixelRows before = kit::viewPixels(w->Image_Cur);
        const PixelRows working = w->document().working().clone();
        const auto thresholded = [&](int t) {
            PixelRows expected = working.clone();
            threshold(expected, t);
            return expected;
        };
        const auto whiteOf = [](const PixelRows &table) {
            int white = 0;
            for (int y = 0; y < table.height(); ++y)
                for (int x = 0; x < table.width(); ++x)
                    white += table[y][4 * x + kRed] == 255;
            return white;
        };
        auto *count = w->findChild<QLabel *>("PreviewCount1");

        w.trigger("Thresholding1");
        for (const auto &[step, t] : {std::pair{0, 120}, std::pair{1, 121}, std::pair{-3, 118}}) {
            if (step == 0)
                QTest::keyClicks(w->Edit1, "120");
            else if (step > 0)
                QTest::keyClick(w->Edit1, Qt::Key_Up);
            else {
                QWheelEvent wheel(QPointF(5, 5), w->Edit1->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -360),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(w->Edit1, &wheel);
            }
            QCOMPARE(w->Edit1->Text(), QString::number(t));
            QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), thresholded(t)));
            QVERIFY2(count->isVisible() && count->text().contains(QStringLiteral(" %L1 of %L2 ").arg(whiteOf(thresholded(t))).arg(23 * 17)),
                     qPrintable(count->text()));
            QCOMPARE(w->document().steps().size(), std::size_t{1}); // nothing recorded
        }
        w.save(w.path("during.bmp"));
        QVERIFY(kit::sameColours(pixtarel::loadPicture(w.path("during.bmp")), before));

        QTest::keyClick(w->Edit1, Qt::Key_Escape);
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), before));
        QVERIFY(!count->isVisible());

        w.trigger("Thresholding1");
        w.typeAndStart("118");
        QCOMPARE(w->document().steps().size(), std::size_t{2});
        QVERIFY(kit::sameBytes(w->document().working(), thresholded(118)));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), thresholded(118)));
        QVERIFY(!count->isVisible());
    }
};

QTEST_MAIN(ViewsFollowTest)
#include "test_views_follow.moc"
