// Open Recent, Save Steps, the zoom a new picture opens at, and the note a
// command with no picture leaves.
#include "WindowTestKit.h"

#include "shell/StepsDock.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

namespace {

kit::Pixel grey(int x, int y)
{
    const auto v = static_cast<std::uint8_t>(x * 7 + y * 3);
    return {v, v, v, 0xFF};
}

// The recent items' captions, top to bottom, without the numbers.
QStringList recentNames(kit::Window &w)
{
    QStringList names;
    for (QAction *action : w->OpenRecent1->actions())
        if (action->objectName().startsWith(QLatin1String("RecentFile")))
            names << action->text().section(QLatin1Char(' '), 1);
    return names;
}

} // namespace

class FileMenuTest : public QObject {
    Q_OBJECT

private slots:
    void openRecentKeepsTheLastTenNewestFirst()
    {
        kit::clearSettings();
        kit::Window w;
        QVERIFY(recentNames(w).isEmpty());
        QVERIFY(!w->ClearRecent1->isEnabled());
        for (int i = 1; i <= 12; ++i)
            w.open(w.write(QStringLiteral("p%1.bmp").arg(i), kit::makePicture(2, 2, grey)));
        QCOMPARE(recentNames(w), (QStringList{"p12.bmp", "p11.bmp", "p10.bmp", "p9.bmp", "p8.bmp", "p7.bmp",
                                              "p6.bmp", "p5.bmp", "p4.bmp", "p3.bmp"}));
        QCOMPARE(w->OpenRecent1->actions().first()->text(), QStringLiteral("&1 p12.bmp"));
        QCOMPARE(w->OpenRecent1->actions().first()->toolTip(), w.path("p12.bmp"));
        QCOMPARE(w->OpenRecent1->actions().last(), w->ClearRecent1);
        QVERIFY(w->OpenRecent1->actions()[10]->isSeparator());

        // Opening one again brings it to the top, and its picture back.
        w.trigger("RecentFile5");
        QCOMPARE(w->document().path(), w.path("p8.bmp"));
        QCOMPARE(recentNames(w).mid(0, 3), (QStringList{"p8.bmp", "p12.bmp", "p11.bmp"}));
        QCOMPARE(recentNames(w).size(), 10);

        // A new window finds the same list.
        kit::Window again;
        QCOMPARE(recentNames(again), recentNames(w));
        QVERIFY(w.takeMessages().isEmpty());

        w.trigger("ClearRecent1");
        QVERIFY(recentNames(w).isEmpty());
    }

    void aMissingRecentFileIsTakenOffWithAMessage()
    {
        kit::clearSettings();
        kit::Window w;
        const QString gone = w.write("gone.bmp", kit::makePicture(3, 2, grey));
        w.open(gone);
        w.open(w.write("kept.bmp", kit::makePicture(2, 3, grey)));
        QVERIFY(QFile::remove(gone));
        w.trigger("RecentFile2");
        QCOMPARE(w.takeMessages(),
                 QStringList{"Cannot open \"gone.bmp\": the file no longer exists. It was taken off Open Recent."});
        QCOMPARE(recentNames(w), QStringList{"kept.bmp"});
        QCOMPARE(w->document().path(), w.path("kept.bmp")); // the picture shown stays
    }

    // Two files of one name show where each is.
    void twoFilesOfOneNameShowTheirFolders()
    {
        kit::clearSettings();
        kit::Window w;
        QVERIFY(QDir(w.path(QString())).mkdir(QStringLiteral("sub")));
        w.open(w.write("a.bmp", kit::makePicture(2, 2, grey)));
        w.open(w.write("sub/a.bmp", kit::makePicture(2, 2, grey)));
        w.open(w.write("b.bmp", kit::makePicture(2, 2, grey)));
        QCOMPARE(recentNames(w), (QStringList{"b.bmp", w.path("sub/a.bmp"), w.path("a.bmp")}));
    }

    // The script has a comment per step, in the words of the Steps list.
    void savedStepsAreAScriptWithACommentPerStep()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(5, 4, grey)));
        w.trigger("Addnoise1");
        w.typeAndStart("3");
        w.trigger("Meanfilter1");
        w.answerNextSave(w.path("steps")); // no extension: the script's is added
        w.trigger("SaveSteps1");
        QFile file(w.path("steps.sh"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        QVERIFY(file.permissions() & QFile::ExeOwner);
        QCOMPARE(script.section(QLatin1Char('\n'), 3), QStringLiteral("set -- %1\n"
                                                                      "# 1. Add gausian noise 3: working → working (seed 12345)\n"
                                                                      "set -- \"$@\" seed=12345 noise=3\n"
                                                                      "# 2. Mean filter: working → shown\n"
                                                                      "set -- \"$@\" mean\n"
                                                                      "exec pixtarel-batch -- \"$@\" save=in-result.bmp\n")
                                                           .arg(w.path("in.bmp")));
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QStringLiteral("Saved the steps to steps.sh"));
        QVERIFY(w.takeMessages().isEmpty());
    }

    // 1:1 when both views fit, else zoomed out until they do; the zoom of
    // one picture never carries over to the next.
    void aNewPictureOpensAtActualSizeOrToFit()
    {
        kit::Window w;
        ViewArea *area = w->Views();
        w.open(w.write("small.bmp", kit::makePicture(40, 30, grey)));
        QCOMPARE(area->zoom().step, 0);
        w.trigger("ZoomIn1");
        w.trigger("ZoomIn1");
        QCOMPARE(area->zoom().step, 2);
        w.open(w.write("small2.bmp", kit::makePicture(30, 40, grey)));
        QCOMPARE(area->zoom().step, 0);

        const QSize room = area->viewport()->size();
        w.open(w.write("large.bmp", kit::makePicture(room.width(), 20, grey)));
        QVERIFY(area->zoom().step < 0);
        QCOMPARE(area->zoom(), area->fittingZoom());
        QVERIFY(area->sideBySide());
        QVERIFY(w->windowTitle().endsWith(QStringLiteral("1/%1×").arg(1 << -area->zoom().step)));

        // After a command, a dock taking room leaves the zoom alone, even
        // when the pictures no longer fit.
        w.open(w.write("small3.bmp", kit::makePicture(room.width() / 3, 30, grey)));
        QCOMPARE(area->zoom().step, 0);
        w.trigger("ZeroOrder1");
        w.typeAndStart("2");
        QVERIFY(!area->sideBySide());
        w->Steps->show();
        QTest::qWait(50);
        QCOMPARE(area->zoom().step, 0);
    }

    // Commands with nothing to work on say so; those that still show
    // something (an enlargement's square) show it.
    void aCommandWithNoPictureSaysSo()
    {
        kit::Window w;
        w.trigger("Meanfilter1");
        QCOMPARE(w->StatusBar1->Panels(2)->Text(),
                 QStringLiteral("There is no picture for Mean filter to work on: open one first."));
        w.trigger("Thresholding1");
        w.typeAndStart("100");
        QVERIFY(!w->Edit1->Visible());
        QCOMPARE(w->StatusBar1->Panels(2)->Text(),
                 QStringLiteral("There is no picture for Thresholding to work on: open one first."));
        QVERIFY(!w->Undo1->isEnabled());
        w.trigger("ZeroOrder1");
        w.typeAndStart("3");
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());
        QVERIFY(w.takeMessages().isEmpty());
    }
};

QTEST_MAIN(FileMenuTest)
#include "test_file_menu.moc"
