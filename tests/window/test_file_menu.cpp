// Open Recent, Save Steps, the zoom a new picture opens at, and the note a
// command with no picture leaves.
#include "WindowTestKit.h"

#include "core/SafeFile.h"
#include "shell/StepsDock.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

// Freed memory is filled, so that a use after free inside Qt's own code,
// which the sanitizer does not see, crashes here as it does for a user.
extern "C" const char *__asan_default_options()
{
    return "max_free_fill_size=4096:free_fill_byte=190";
}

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

    // Chosen in the menu as a user chooses it: the menu rebuilt while the
    // item's own handler still runs must leave it whole.
    void aMissingRecentFileChosenInTheMenuIsTakenOff()
    {
        kit::clearSettings();
        kit::Window w;
        const QString gone = w.write("gone.bmp", kit::makePicture(3, 2, grey));
        w.open(gone);
        w.open(w.write("kept.bmp", kit::makePicture(2, 3, grey)));
        w.trigger("Complement1"); // an unsaved result, which must survive
        QVERIFY(QFile::remove(gone));
        QMenu *menu = w->OpenRecent1;
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        auto *item = menu->findChild<QAction *>(QStringLiteral("RecentFile2"));
        QVERIFY(item);
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
        QCoreApplication::processEvents(); // the old items are let go here
        QCOMPARE(w.takeMessages(),
                 QStringList{"Cannot open \"gone.bmp\": the file no longer exists. It was taken off Open Recent."});
        QCOMPARE(recentNames(w), QStringList{"kept.bmp"});
        QVERIFY(w->document().unsaved());
        QCOMPARE(w->document().path(), w.path("kept.bmp"));
    }

    // A disk that fills up while Save, Save Steps or Export Regions writes:
    // the old file stays, no temporary file is left, and the message says why.
    void aFullDiskKeepsEveryOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("item");
        QTest::newRow("picture") << "out.bmp" << "Save1";
        QTest::newRow("steps") << "steps.sh" << "SaveSteps1";
        QTest::newRow("regions") << "regions.csv" << "ExportRegions1";
    }

    void aFullDiskKeepsEveryOldFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, item);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(300, 200, grey)));
        w.trigger("Labelingbinary1");
        const QString path = w.path(name);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("kept as it was");
        }
        w.answerNextSave(path);
        w->chooseRegionsFile = [&] { return path; };
        pixtarel::fillDiskAfterForTests(100);
        w.trigger(qPrintable(item));
        pixtarel::fillDiskAfterForTests(std::nullopt);
        const QStringList messages = w.takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].endsWith(QStringLiteral("\"%1\": the disk is full.").arg(name)), qPrintable(messages[0]));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept as it was"));
        QCOMPARE(QDir(w.path(QString())).entryList(QDir::Files | QDir::Hidden), (QStringList{"in.bmp", name}));
        QVERIFY(w->StatusBar1->Panels(2)->Text().isEmpty()); // no "Saved" note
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
        QCOMPARE(w->SaveStepsDialog1->Title(), QStringLiteral("Save Steps")); // not the picture's "Save As"
        QFile file(w.path("steps.sh"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        QVERIFY(file.permissions() & QFile::ExeOwner);
        QCOMPARE(script.section(QLatin1Char('\n'), 3), QStringLiteral("set -- %1\n"
                                                                      "# 1. Impulse noise, 3 points: working → working (seed 12345)\n"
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
