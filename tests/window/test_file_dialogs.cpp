// The file habits of a desktop program: what the dialogs offer and where
// they open, dropped files, and the note a save leaves in the status bar.
#include "WindowTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>

namespace {

// A checkerboard whose second and third bytes also carry the position: (1, 0) gives 220, 10, 0, 0
// and (0, 1) gives 220, 0, 10, 0. Pixels that are moved or swapped therefore fail a comparison.
// The products fit a byte up to a coordinate of 25, well above the sizes used here.
kit::Pixel checks(int x, int y)
{
    const std::uint8_t v = (x + y) % 2 ? 220 : 30;
    return {v, static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(10 * y), 0};
}

// What a dialog showed when it opened.
struct Seen {
    QStringList filters;
    QString selectedFilter;
    QString folder;
    QStringList files; // what it would give, as it opened
};

Seen look(QFileDialog &dialog)
{
    // Everything is copied out while the dialog is still open, so the tests can compare it after
    // the dialog has been closed.
    return {dialog.nameFilters(), dialog.selectedNameFilter(), dialog.directory().absolutePath(),
            dialog.selectedFiles()};
}

// Runs a menu command whose real dialog is looked at, then cancelled.
Seen lookAndCancel(kit::Window &w, const char *item)
{
    Seen seen;
    // The handler must be set before the command is triggered: it fills seen through a reference,
    // and seen is returned as soon as trigger comes back.
    kit::answerDialog([&seen](QFileDialog &dialog) {
        seen = look(dialog);
        dialog.reject();
    });
    w.trigger(item);
    return seen;
}

// Runs a menu command whose real dialog is answered with a file.
void choose(kit::Window &w, const char *item, const QString &file, const QString &filter = {})
{
    // File and filter are captured by value. An empty filter leaves the dialog's own preselected
    // one in force, which is how a test asks for the default format.
    kit::answerDialog([file, filter](QFileDialog &dialog) {
        if (!filter.isEmpty())
            dialog.selectNameFilter(filter);
        // selectFile leaves the name field alone while it has the focus, which
        // it gets once the dialog is activated: sooner or later than this.
        if (QWidget *focused = dialog.focusWidget())
            focused->clearFocus();
        dialog.selectFile(file);
        static_cast<QDialog &>(dialog).accept(); // QFileDialog hides it; it checks the name as OK does
    });
    w.trigger(item);
}

QByteArray head(const QString &path, int bytes)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array and a short one gives fewer bytes, so
    // either fails the comparison with an expected signature.
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

// Plays a drag onto the form in the order Qt delivers it: first the enter event, then the drop.
// Both are sent synchronously, so the events and the caller's data may live on the stack.
void drop(TForm1 &form, QMimeData &data, bool expectAccepted)
{
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so finding it accepted below can only come from the form's
    // handling.
    enter.setAccepted(false);
    QApplication::sendEvent(&form, &enter);
    QCOMPARE(enter.isAccepted(), expectAccepted);
    // Qt delivers no drop to a widget that refused the drag, so none is sent here either.
    if (!expectAccepted)
        return;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &dropped);
}

} // namespace

// Each test builds its own window on cleared settings. Dialogs are answered by script until
// useRealDialogs is called; from then on lookAndCancel and choose work on a real QFileDialog.
class FileDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so a folder remembered in one
    // cannot reach the next.
    void init() { kit::clearSettings(); }

    void openListsThePicturesTheProgramReads()
    {
        kit::Window w;
        w.useRealDialogs();
        const Seen seen = lookAndCancel(w, "Nopen");
        QCOMPARE(seen.filters.size(), 2);
        QCOMPARE(seen.selectedFilter, seen.filters[0]);
        QVERIFY(seen.filters[0].startsWith(QLatin1String("Pictures (")));
        // These two are expected whatever image formats Qt reports on the machine.
        QStringList expected{"*.bmp", "*.dib"};
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            expected << "*." + QString::fromLatin1(format);
        // The character after the pattern is checked too, so that "*.tif" is not taken as present
        // merely because "*.tiff" is.
        for (const QString &pattern : expected)
            QVERIFY2(seen.filters[0].contains(pattern + ' ') || seen.filters[0].contains(pattern + ')'),
                     qPrintable(pattern));
        QCOMPARE(seen.filters[1], QStringLiteral("All files (*)"));
        QVERIFY(!FormInspector::loaded(w.form()));
    }

    void saveOffersBitmapsFirstAndEveryWrittenFormat()
    {
        kit::Window w;
        w.open(w.write("holiday.photo.bmp", kit::makePicture(3, 3, checks)));
        // Called only after the picture is open, because w.open relies on a scripted answer.
        w.useRealDialogs();
        const Seen seen = lookAndCancel(w, "Save1");
        // value(0) gives an empty string for an empty list, so a missing filter fails here before
        // the next line indexes the list.
        QCOMPARE(seen.filters.value(0), QStringLiteral("BMP (*.bmp)"));
        QCOMPARE(seen.selectedFilter, seen.filters[0]);
        QVERIFY(seen.filters.contains(QStringLiteral("PNG (*.png)")));
        QVERIFY(seen.filters.contains(QStringLiteral("JPEG (*.jpg *.jpeg)")));
        const QString all = seen.filters.join(' ');
        for (const QByteArray &format : QImageWriter::supportedImageFormats())
            QVERIFY2(all.contains("*." + QString::fromLatin1(format)), format.constData());
        // The opened picture's name without its extension, to become a bitmap.
        QCOMPARE(seen.files.size(), 1);
        // Only the last extension is taken off; the dot inside the name stays.
        QCOMPARE(QFileInfo(seen.files[0]).fileName(), QStringLiteral("holiday.photo"));
        // The pattern also matches the input holiday.photo.bmp, so a count of one means that the
        // input is the only such file.
        QVERIFY(QDir(w.path(".")).entryList({"holiday.photo*"}, QDir::Files).size() == 1); // nothing written
    }

    void aChosenFormatNamesAnUnfinishedName_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The first bytes of the written file show which format was really encoded, whatever its
        // extension says.
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("bitmap, as at the start") << "" << "out" << "out.bmp" << QByteArray("BM");
        QTest::newRow("PNG chosen") << "PNG (*.png)" << "out" << "out.png" << QByteArray("\x89PNG", 4);
        QTest::newRow("JPEG chosen") << "JPEG (*.jpg *.jpeg)" << "out" << "out.jpg" << QByteArray("\xff\xd8\xff", 3);
        QTest::newRow("the typed extension wins") << "PNG (*.png)" << "out.bmp" << "out.bmp" << QByteArray("BM");
    }

    void aChosenFormatNamesAnUnfinishedName()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(3, 3, checks)));
        w.useRealDialogs();
        choose(w, "Save1", w.path(typed), filter);
        QVERIFY(w.takeMessages().isEmpty());
        // The whole list is compared, so a second file under the typed name would fail too. With
        // PNG chosen, "out" must leave out.png alone, and its first four bytes are then checked.
        QCOMPARE(QDir(w.path(".")).entryList({"out*"}, QDir::Files), QStringList{written});
        QCOMPARE(head(w.path(written), magic.size()), magic);
    }

    // Each dialog opens where it was last confirmed, in a later run too;
    // scripted answers (tests, the command line) leave that alone.
    void foldersAreRememberedAcrossRuns()
    {
        // Separate folders for opening and saving, so that mixing up the two settings would show.
        // They are declared outside the block because the second window needs them to exist still.
        QTemporaryDir pictures;
        QTemporaryDir results;
        const QString input = kit::writeBmp(pictures.filePath("in.bmp"), kit::makePicture(4, 2, checks));
        {
            // This window stands for the first run; the block ends it before the stored settings
            // are read.
            kit::Window w;
            QCOMPARE(w->OpenDialog1->InitialDir(), QString());
            w.useRealDialogs();
            choose(w, "Nopen", input);
            QCOMPARE(FormInspector::width(w.form()), 4);
            choose(w, "Save1", results.filePath("out.png"));
            QVERIFY(QFile::exists(results.filePath("out.png")));
        }
        // sync writes pending changes out, so the settings file read next as INI holds both
        // folders.
        QSettings().sync();
        QSettings onDisk(QSettings().fileName(), QSettings::IniFormat);
        QCOMPARE(onDisk.value("Folders/Open").toString(), pictures.path());
        QCOMPARE(onDisk.value("Folders/Save").toString(), results.path());

        kit::Window later;
        later.open(later.write("elsewhere.bmp", kit::makePicture(2, 2, checks))); // scripted
        later.save(later.path("scripted.bmp"));
        // The scripted open and save just above used the later window's own folder, so finding the
        // first run's folders here shows that they changed nothing.
        QCOMPARE(later->OpenDialog1->InitialDir(), pictures.path());
        QCOMPARE(later->SaveDialog1->InitialDir(), results.path());
        later.useRealDialogs();
        QCOMPARE(lookAndCancel(later, "Nopen").folder, pictures.path());
        QCOMPARE(lookAndCancel(later, "Save1").folder, results.path());
    }

    void aRememberedFolderThatIsGoneIsForgotten()
    {
        QString gone;
        {
            // QTemporaryDir deletes its folder at the end of this block, which leaves a path that
            // was real but no longer exists.
            QTemporaryDir folder;
            gone = folder.path();
        }
        QSettings().setValue("Folders/Open", gone);
        kit::Window w;
        QCOMPARE(w->OpenDialog1->InitialDir(), QString());
        w.useRealDialogs();
        QVERIFY(lookAndCancel(w, "Nopen").folder != gone);
    }

    void droppedFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("accepted");
        // The two pictures differ in width, 6 and 2, so the width alone tells which file was
        // opened.
        QTest::addColumn<int>("opensWidth"); // 0: nothing opens
        QTest::newRow("one picture") << QStringList{"wide.bmp"} << QStringList{} << true << 6;
        QTest::newRow("the first of several") << QStringList{"narrow.bmp", "wide.bmp"} << QStringList{} << true << 2;
        QTest::newRow("the first local one") << QStringList{"narrow.bmp"} << QStringList{"https://example.com/a.bmp"}
                                             << true << 2;
        QTest::newRow("only remote files") << QStringList{} << QStringList{"https://example.com/a.bmp"} << false << 0;
    }

    void droppedFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, urls);
        QFETCH(bool, accepted);
        QFETCH(int, opensWidth);
        kit::Window w;
        w.write("wide.bmp", kit::makePicture(6, 2, checks));
        w.write("narrow.bmp", kit::makePicture(2, 5, checks));
        QList<QUrl> list;
        // Remote addresses go in ahead of the local files, so the mixed row shows that a remote
        // entry in first place is passed over.
        for (const QString &url : urls)
            list << QUrl(url);
        for (const QString &file : files)
            list << QUrl::fromLocalFile(w.path(file));
        QMimeData data;
        data.setUrls(list);
        drop(w.form(), data, accepted);
        QVERIFY(w.takeMessages().isEmpty());
        QCOMPARE(FormInspector::loaded(w.form()), opensWidth != 0);
        QCOMPARE(FormInspector::width(w.form()), opensWidth);
        QCOMPARE(w.openDialogRuns(), 0);
    }

    void droppedTextIsRefused()
    {
        kit::Window w;
        QMimeData data;
        // The text is the path of a readable picture, so the refusal is due to its coming as text
        // and not as a URL.
        data.setText(w.write("in.bmp", kit::makePicture(2, 2, checks)));
        drop(w.form(), data, false);
        QVERIFY(!FormInspector::loaded(w.form()));
    }

    void aRefusedDropKeepsThePicture()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(3, 2, checks);
        w.open(w.write("in.bmp", picture));
        QFile bad(w.path("bad.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A valid PNG signature with no image after it: the file looks like a picture by name and
        // first bytes, but cannot be decoded.
        bad.write("\x89PNG\r\n\x1a\n but nothing more");
        bad.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(bad.fileName())});
        // The drag itself is accepted, since it holds a local file; the failure appears only at
        // the drop, as a message.
        drop(w.form(), data, true);
        const QStringList messages = w.takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("Cannot open \"bad.png\""), qPrintable(messages[0]));
        // Both the stored picture and what the view shows must be unchanged.
        QVERIFY(kit::sameBytes(FormInspector::org(w.form()), picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), picture));
    }

    void aSaveIsNotedUntilTheNextCommand()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(3, 2, checks)));
        w.save(w.path("result.png"));
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QStringLiteral("Saved result.png"));
        w.trigger("Complement1");
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());

        // The name is given without an extension, and the note must show the name actually
        // written.
        w.save(w.path("again"));
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QStringLiteral("Saved again.bmp"));
        w.trigger("Thresholding1"); // the prompt takes the panel
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), kit::promptText("Thresholding1"));
    }

    // An armed prompt keeps its text beside the edit box; a save does not
    // cover it, and Start then runs and closes the prompt as ever.
    void anArmedPromptKeepsThePanel()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(3, 2, checks)));
        w.trigger("Addnoise1");
        w.save(w.path("during.bmp"));
        // Proves that the save took place, so the unchanged prompt text below is not just the
        // result of a failed save.
        QVERIFY(QFile::exists(w.path("during.bmp")));
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), kit::promptText("Addnoise1"));
        w.typeAndStart("2");
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());
        QVERIFY(!w->Edit1->Visible());
    }

    void nothingSavedNothingNoted()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(3, 2, checks)));
        w.trigger("Save1"); // cancelled
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());
        w.save(w.path("no-such-folder/out.png"));
        // Messages are not taken after the cancelled save, so a count of one also shows that
        // cancelling reported nothing.
        QCOMPARE(w.takeMessages().size(), 1);
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), QString());
    }
};

QTEST_MAIN(FileDialogTest)
#include "test_file_dialogs.moc"
