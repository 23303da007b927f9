// File, Open and File, Save: what reaches the buffers and views, what is
// refused, and how results are written.
#include "WindowTestKit.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <utility>

namespace {

// Gives neighbouring pixels different bytes; the casts keep the low 8 bits, so x = 39 gives 273 -
// 256 = 17 in the first byte. Pixel (6, 2) is 42, 26, 12, 206. The fourth byte is 0 at (0, 0), so
// these pictures never have 0xFF in all fourth bytes, which the sharing test depends on.
kit::Pixel gradient(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13),
            static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(x + 100 * y)};
}

// Every colour byte's complement.
PixelRows complemented(const PixelRows &picture)
{
    // The clone gives out its own bytes, so writing them leaves picture as it was. The loop passes
    // over indices 3, 7, 11 and so on, where the fourth bytes keep their cloned value; a colour
    // byte of 30 becomes 225.
    PixelRows out = picture.clone();
    for (int y = 0; y < out.height(); ++y)
        for (std::size_t i = 0; i < out.rowBytes(); ++i)
            if (i % 4 != 3)
                out[y][i] = static_cast<std::uint8_t>(255 - picture[y][i]);
    return out;
}

// A file that cannot be opened gives the same empty array as an empty one. Callers compare with
// non-empty content, so a missing file still fails their check.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from this helper only: if the file cannot be opened the test is marked as
// failed, but the caller carries on. The file is closed on return, so the bytes are written out
// before the caller opens it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Follows a picture from file to buffers to views and back to a file. Each test writes its input
// into the folder of a kit::Window, runs File, Open or File, Save through the kit, and compares
// the loaded table (org), the working image (cur) and the pixels of the two views. The refusal
// tests open a good picture first, or none, and then check that a failure gives one message and
// leaves the state described. Messages are taken from the window after the action that should
// cause them.
class OpenSaveTest : public QObject {
    Q_OBJECT

private slots:
    void openFillsBothTablesAndBothViews_data()
    {
        QTest::addColumn<int>("bitsPerPixel");
        QTest::newRow("32-bit keeps the fourth byte") << 32;
        QTest::newRow("24-bit") << 24;
    }

    void openFillsBothTablesAndBothViews()
    {
        QFETCH(int, bitsPerPixel);
        kit::Window w;
        const PixelRows picture = kit::makePicture(5, 3, gradient);
        w.open(w.write("in.bmp", picture, bitsPerPixel));

        QVERIFY(w.takeMessages().isEmpty());
        TForm1 &form = w.form();
        QVERIFY(FormInspector::loaded(form));
        QCOMPARE(FormInspector::width(form), 5);
        QCOMPARE(FormInspector::height(form), 3);
        // Colours must match at both depths, but the fourth byte comes back from the file only at
        // 32 bits, so the full byte comparison with the source is made for that row alone.
        QVERIFY(kit::sameColours(FormInspector::org(form), picture));
        QVERIFY(kit::sameBytes(FormInspector::org(form), FormInspector::cur(form)));
        if (bitsPerPixel == 32)
            QVERIFY(kit::sameBytes(FormInspector::org(form), picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Org), picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), picture));
        QCOMPARE(w->Image_Org->Width(), 5);
        // The right view starts 20 pixels after the left one ends, so its place depends on the
        // picture's width, here 5.
        QCOMPARE(w->Image_Cur->Left(), w->Image_Org->Left() + 5 + 20);
        QVERIFY(w->Image_Cur->Visible());
        // The progress range is one step per pixel: 5 * 3 = 15.
        QCOMPARE(w->ProgressBar1->Max(), 15);
    }

    // Open holds the picture once: the working image and both views share
    // the loaded table (the views their own opaque copy when the file's
    // fourth bytes are not all 0xFF), and whatever is written first gets a
    // copy of its own, leaving the rest as they were.
    void aPictureIsHeldOnceUntilWritten_data()
    {
        QTest::addColumn<int>("bitsPerPixel");
        QTest::newRow("24-bit: the views show the table") << 24;
        QTest::newRow("32-bit, fourth bytes not 0xFF: the views share a copy") << 32;
    }

    void aPictureIsHeldOnceUntilWritten()
    {
        QFETCH(int, bitsPerPixel);
        kit::Window w;
        const PixelRows picture = kit::makePicture(7, 5, gradient);
        w.open(w.write("in.bmp", picture, bitsPerPixel));
        TForm1 &form = w.form();
        const PixelRows &org = FormInspector::org(form);
        // Read through a const reference so that cur[0] below counts as a read. Access through the
        // non-const table could give it a copy of its own and upset the address comparisons.
        const PixelRows &cur = std::as_const(FormInspector::cur(form));
        // These references are taken once and used after both commands, so the test relies on the
        // views keeping the same bitmap objects while their pixels change.
        const TBitmap &left = *w->Image_Org->Picture()->Bitmap();
        const TBitmap &right = *w->Image_Cur->Picture()->Bitmap();
        QVERIFY(org.sharesWith(cur));
        // Equal row addresses mean shared storage, which comparing pixel values could not show.
        QCOMPARE(right.ScanLine(0), left.ScanLine(0));
        // One line covers both rows: at 24 bits the view must use the table's own memory, and at
        // 32 bits it must not, because gradient's fourth bytes are not all 0xFF.
        QCOMPARE(left.ScanLine(0) == org[0], bitsPerPixel == 24);

        w.trigger("Complement1"); // rewrites the working image
        QVERIFY(!org.sharesWith(cur));
        QVERIFY(kit::sameColours(org, picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Org), picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), complemented(picture)));
        // The view goes through the same choice again after the rewrite: it shares the new working
        // image at 24 bits and has an opaque copy at 32.
        QCOMPARE(right.ScanLine(0) == cur[0], bitsPerPixel == 24);

        w.trigger("Mediamfilter1"); // reads the image as loaded, shows its own result
        QVERIFY(kit::sameColours(org, picture));
        QVERIFY(kit::sameColours(cur, complemented(picture)));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Org), picture));
        // The filter's result is only shown, so the right view must stand on memory of its own,
        // apart from both tables. Otherwise painting it would have changed one of them.
        QVERIFY(right.ScanLine(0) != cur[0] && right.ScanLine(0) != org[0]);
    }

    void openTakesOtherFormatsThroughQt()
    {
        kit::Window w;
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        // One pixel differs from the fill and sits at the end of the last row, so a flipped or
        // shifted picture would be noticed.
        image.setPixel(3, 1, qRgb(200, 100, 50));
        const QString png = w.path("in.png");
        QVERIFY(image.save(png));
        w.open(png);
        QVERIFY(w.takeMessages().isEmpty());
        const PixelRows &org = FormInspector::org(w.form());
        QCOMPARE(org.width(), 4);
        QCOMPARE(org[0][0], 30); // blue
        QCOMPARE(org[0][2], 10); // red
        // Pixels take 4 bytes, so pixel 3 starts at byte 12 and its red is byte 14.
        QCOMPARE(org[1][12 + 2], 200);
    }

    void aSmallerImageShrinksAndMovesTheRightView()
    {
        kit::Window w;
        // The larger picture comes first so that leftovers would show: the right view would stay
        // at 40 + 20 = 60 instead of moving to 26.
        w.open(w.write("big.bmp", kit::makePicture(40, 30, gradient)));
        w.open(w.write("small.bmp", kit::makePicture(6, 4, gradient)));
        QCOMPARE(w->Image_Cur->Picture()->Bitmap()->Width(), 6);
        QCOMPARE(w->Image_Cur->Picture()->Bitmap()->Height(), 4);
        QCOMPARE(w->Image_Cur->Left(), 6 + 20);
        QCOMPARE(w->ProgressBar1->Max(), 24);
    }

    void cancellingChangesNothing()
    {
        kit::Window w;
        // The answer has to be set before the trigger, because the dialog runs while the item is
        // being handled.
        w.cancelNextOpen();
        w.trigger("Nopen");
        // Cancelling must leave the form unloaded, unlike a failed open, which counts as loaded.
        QVERIFY(!FormInspector::loaded(w.form()));
        QVERIFY(!FormInspector::org(w.form()).present());
    }

    void refusedFilesLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // A bitmap's 14-byte file header followed by a 40-byte info header, with numbers stored
        // low byte first. The rows below each break this valid 4 by 4, 24-bit header in one way,
        // so the reason reported can be tied to that change.
        QByteArray header(54, '\0');
        header[0] = 'B';
        header[1] = 'M';
        header[10] = 54;
        header[14] = 40;
        header[18] = 4;  // width 4
        header[22] = 4;  // height 4
        header[26] = 1;
        header[28] = 24;
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("text") << QByteArray("hello, this is not a picture") << "not a picture";
        QTest::newRow("header only") << header.left(20) << "ends before its picture does";
        QTest::newRow("pixels missing") << header + QByteArray(20, '\x7f') << "ends before its picture does";
        // A row of 4 pixels at 3 bytes is 12 bytes, already a multiple of 4 and so without
        // padding; 4 rows make 48. That is the full pixel data, while the 20 bytes of the row
        // above fall short.
        QByteArray inside = header + QByteArray(48, '\x7f');
        inside[10] = 23; // pixel data said to start inside the header
        QTest::newRow("pixels inside the header") << inside << "damaged";
        QByteArray deep = header + QByteArray(48, '\x7f');
        deep[28] = 64;
        QTest::newRow("64 bits per pixel") << deep << "64-bit bitmaps are not supported";
        QByteArray huge = header;
        // Byte 20 is the third byte of the width, so a 1 there adds 65536 to the 4 already
        // present. Byte 24 does the same for the height.
        huge[20] = 1;    // width 65540
        huge[24] = 1;    // height 65540
        QTest::newRow("beyond the size limit") << huge << "larger than the program can hold";
        QByteArray none = header;
        none[18] = 0;
        QTest::newRow("no pixels") << none << "no pixels";
    }

    void refusedFilesLeaveEverythingAsItWas()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        kit::Window w;
        const PixelRows picture = kit::makePicture(3, 2, gradient);
        // A good picture has to be open first, or there would be nothing for the refused file to
        // disturb.
        w.open(w.write("good.bmp", picture));
        const QString bad = w.path("bad.bmp");
        writeBytes(bad, content);
        w.open(bad);

        const QStringList messages = w.takeMessages();
        // Must come before messages[0] is read: QCOMPARE leaves the function when the list does
        // not hold exactly one message.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("bad.bmp")), qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(reason), qPrintable(messages[0]));
        QCOMPARE(FormInspector::width(w.form()), 3);
        QVERIFY(kit::sameBytes(FormInspector::org(w.form()), picture));
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Org), picture));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), picture));
        // Still 3 * 2 from the good picture, so the progress range is not touched by a refused
        // file either.
        QCOMPARE(w->ProgressBar1->Max(), 6);
    }

    void aFailedFirstOpenStillCountsAsLoaded()
    {
        kit::Window w;
        w.open(w.path("missing.bmp"));
        QCOMPARE(w.takeMessages().size(), 1);
        // Loaded means that an open was attempted, not that a picture is there: the width stays 0.
        // Code that needs pixels cannot go by this flag alone.
        QVERIFY(FormInspector::loaded(w.form()));
        QCOMPARE(FormInspector::width(w.form()), 0);
    }

    // A name in a format Qt writes is written in that format, any other as a
    // bitmap with ".bmp" added; the file's own bytes say which it became.
    void saveNamesTheFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("magic");
        const QByteArray bmp("BM");
        const QByteArray png("\x89PNG\r\n\x1a\n", 8);
        QTest::newRow("no extension") << "result" << "result.bmp" << bmp;
        QTest::newRow("already .bmp") << "result.bmp" << "result.bmp" << bmp;
        QTest::newRow("any case") << "RESULT.BMP" << "RESULT.BMP" << bmp;
        QTest::newRow("a written format") << "result.png" << "result.png" << png;
        QTest::newRow("a written format in capitals") << "RESULT.PNG" << "RESULT.PNG" << png;
        QTest::newRow("JPEG") << "result.jpg" << "result.jpg" << QByteArray("\xff\xd8\xff", 3);
        QTest::newRow("an extension of no written format") << "result.txt" << "result.txt.bmp" << bmp;
        QTest::newRow("a dot inside the name") << "result.v2" << "result.v2.bmp" << bmp;
    }

    void saveNamesTheFile()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        kit::Window w;
        const PixelRows picture = kit::makePicture(3, 2, gradient);
        w.open(w.write("in.bmp", picture));
        w.save(w.path(typed));
        QVERIFY(w.takeMessages().isEmpty());
        // The input in.bmp does not match the patterns, so the list must hold the one result; a
        // second file under the typed name or a leftover would fail here.
        QCOMPARE(QDir(w.path(".")).entryList({"result*", "RESULT*"}, QDir::Files), QStringList{written});
        QVERIFY(readAll(w.path(written)).startsWith(magic));
        if (written.endsWith(QLatin1String(".jpg")))
            return; // lossy: its colours are not the picture's
        // Reading back in a second window makes sure that the pixels come from the file and not
        // from the first window's buffers.
        kit::Window reader;
        reader.open(w.path(written));
        QVERIFY(kit::sameColours(FormInspector::org(reader.form()), picture));
    }

    void saveAsksBeforeReplacing()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(3, 2, gradient)));
        const QString target = w.path("keep.bmp");
        // The old content does not start with BM, so the first bytes tell whether the file was
        // replaced.
        writeBytes(target, "precious");
        w.save(target, false);
        QCOMPARE(readAll(target), QByteArray("precious"));
        QCOMPARE(w.saveDialogRuns(), 2); // No brings the dialog back (here cancelled)
        w.save(target, true);
        QVERIFY(readAll(target).startsWith("BM"));
        // The two files are in.bmp and keep.bmp.
        QCOMPARE(QDir(w.path(".")).entryList(QDir::Files).size(), 2); // no stray temporary file
    }

    void aFailedSaveSaysSoAndWritesNothing()
    {
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(3, 2, gradient)));
        w.save(w.path("no-such-folder/out"));
        const QStringList messages = w.takeMessages();
        QCOMPARE(messages.size(), 1);
        // The typed name was out: the message already has the added extension, so it names the
        // file that would have been written.
        QVERIFY2(messages[0].startsWith(QStringLiteral("Cannot save \"out.bmp\"")), qPrintable(messages[0]));
        QVERIFY(!QFile::exists(w.path("no-such-folder/out.bmp")));
    }

    void saveBeforeAnyPictureWritesNothing()
    {
        kit::Window w;
        w.save(w.path("empty"));
        QCOMPARE(w.takeMessages(), QStringList{"There is nothing to save yet: open a picture first."});
        // The refusal comes before the dialog, so the user is not asked for a name that cannot be
        // used.
        QCOMPARE(w.saveDialogRuns(), 0);
        QVERIFY(!QFile::exists(w.path("empty.bmp")));
    }
};

QTEST_MAIN(OpenSaveTest)
#include "test_open_save.moc"
