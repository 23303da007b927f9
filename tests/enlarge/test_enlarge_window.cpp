// Preprocess, Enlargement in the window: the prompt, the right view's size and
// pixels, what stays as it was, and refused factors.
#include "WindowTestKit.h"

#include <QTest>

#include <cstring>

namespace {

// Both commands are held to this one text, although it is asked for under ZeroOrder1: promptIsOpen
// compares panel 2 with it after FirstOrder1 as well.
const QString kFactorPrompt = kit::promptText("ZeroOrder1");

// Blue grows with the column and green with the row, so a shifted or swapped pixel shows up as a
// wrong colour. Up to 6 x 4, the largest picture made from it here, neither wraps: blue ends at 40
// * 5 + 3 = 203 and green at 70 * 3 + 5 = 215. From column 7 or row 4 on, the casts would cut them
// to eight bits.
kit::Pixel gradient(int x, int y)
{
    return {static_cast<std::uint8_t>(40 * x + 3), static_cast<std::uint8_t>(70 * y + 5),
            static_cast<std::uint8_t>(x * y * 9 + 11), static_cast<std::uint8_t>(x + 10 * y)};
}

kit::Pixel pixelAt(const PixelRows &rows, int x, int y)
{
    kit::Pixel p;
    std::memcpy(p.data(), rows[y] + 4 * x, 4);
    return p;
}

// The fourth byte is left out, so a view may differ from its source there and still pass.
bool sameColour(const kit::Pixel &a, const kit::Pixel &b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Zero-order enlargement from each result pixel's own coordinates.
PixelRows plainZeroOrder(const PixelRows &in, int a)
{
    // With a = 3 a picture 5 wide becomes 17 wide: columns 0 and 1 are margin, 2 to 4 show source
    // column 0, and 14 to 16 show source column 4.
    return kit::makePicture(a * (in.width() + 1) - 1, a * (in.height() + 1) - 1, [&](int x, int y) {
        if (x < a - 1 || y < a - 1)
            return kit::Pixel{0, 0, 0, 0};
        // The margin test has to come first. Integer division rounds toward zero, so x = 0 with a
        // = 3 would give -2 / 3 = 0 and paint source column 0 into the margin. It also keeps an
        // empty picture from being read, since its result is all margin.
        return pixelAt(in, (x - (a - 1)) / a, (y - (a - 1)) / a);
    });
}

// Everything an enlargement must leave alone, or a refused one must not touch.
struct Snapshot {
    PixelRows cur;
    PixelRows view;
    int width;
    int height;

    // The working image is cloned so that the snapshot keeps the pixels of this moment while later
    // commands run on the same window.
    explicit Snapshot(kit::Window &w)
        : cur(FormInspector::cur(w.form()).clone()), view(kit::viewPixels(w->Image_Cur)),
          width(FormInspector::width(w.form())), height(FormInspector::height(w.form()))
    {
    }
};

bool promptIsOpen(kit::Window &w)
{
    return w->Edit1->Visible() && w->Button1->Visible() && w->StatusBar1->Panels(2)->Text() == kFactorPrompt;
}

// Panel 2 may then hold a note about what the command read, never the prompt.
bool promptIsClosed(kit::Window &w)
{
    return !w->Edit1->Visible() && !w->Button1->Visible() && !w->StatusBar1->Panels(2)->Text().contains(kFactorPrompt);
}

// The mode column is the value promptMode must report once the command has armed the prompt; tests
// that do not look at it fetch the item alone.
void addBothCommands()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("mode");
    QTest::newRow("zero order") << "ZeroOrder1" << 0;
    QTest::newRow("first order") << "FirstOrder1" << 1;
}

} // namespace

class EnlargeWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this by its name, the slot's plus _data, and runs the slot once for each row
    // added; renaming one means renaming the other.
    void startEnlargesIntoTheRightViewOnly_data() { addBothCommands(); }

    void startEnlargesIntoTheRightViewOnly()
    {
        QFETCH(QString, item);
        QFETCH(int, mode);
        kit::Window w;
        const PixelRows picture = kit::makePicture(5, 3, gradient);
        w.open(w.write("in.bmp", picture));

        w.trigger("Thresholding1"); // another mode first: arming must record its own
        w.trigger(qPrintable(item));
        QVERIFY(promptIsOpen(w));
        QCOMPARE(FormInspector::promptMode(w.form()), mode);
        w.typeAndStart("3");

        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(promptIsClosed(w));
        TBitmap *bitmap = w->Image_Cur->Picture()->Bitmap();
        // 3 * (5 + 1) - 1 = 17 across and 3 * (3 + 1) - 1 = 11 down.
        QCOMPARE(bitmap->Width(), 17);
        QCOMPARE(bitmap->Height(), 11);
        QCOMPARE(w->Image_Cur->Width(), 17);
        const PixelRows view = kit::viewPixels(w->Image_Cur);
        // Source pixel (x, y) must appear at (3x + 2, 3y + 2) under both commands. In zero order
        // that is the top-left corner of its 3 x 3 block.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                QVERIFY(sameColour(pixelAt(view, 3 * x + 2, 3 * y + 2), pixelAt(picture, x, y)));
        // First order mixes neighbours between those places, so the zero-order picture cannot
        // serve for it; the next test checks it with worked values.
        if (mode == 0)
            QVERIFY(kit::sameColours(view, plainZeroOrder(picture, 3)));
        // The working image and its size stay; only the view grew.
        QCOMPARE(FormInspector::width(w.form()), 5);
        QCOMPARE(FormInspector::height(w.form()), 3);
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), picture));
    }

    void firstOrderShowsEachContributionTruncated()
    {
        kit::Window w;
        // All rows are alike, and the row read below is factor - 1, where source row 0 lands, so
        // the expected values come from horizontal mixing alone.
        const PixelRows picture = kit::makePicture(3, 2, [](int x, int) -> kit::Pixel {
            const std::uint8_t reds[] = {100, 201, 50};
            return {0, 0, reds[x], 0};
        });
        w.open(w.write("in.bmp", picture));
        // The reds start at column 0, so the leading zeros are the margin. By 2, the value between
        // 100 and 201 is 50 + 100 = 150, because 100.5 is cut before the sum. By 3, the two
        // between them are 66 + 67 = 133 and 33 + 134 = 167.
        struct Case { const char *factor; int width, height, row; std::initializer_list<int> reds; };
        const Case cases[] = {
            {"2", 7, 5, 1, {0, 100, 150, 201}},
            {"3", 11, 8, 2, {0, 0, 100, 133, 167, 201}},
        };
        for (const Case &c : cases) {
            // One window serves both cases, which works because the first enlargement leaves the
            // working image 3 x 2; the second result is 3 * 4 - 1 = 11 wide for that reason.
            w.trigger("FirstOrder1");
            w.typeAndStart(c.factor);
            const PixelRows view = kit::viewPixels(w->Image_Cur);
            QCOMPARE(view.width(), c.width);
            QCOMPARE(view.height(), c.height);
            int x = 0;
            for (int red : c.reds)
                QCOMPARE(int(view[c.row][4 * x++ + 2]), red);
        }
    }

    void typingOneEnlargesNothing_data() { addBothCommands(); }

    void typingOneEnlargesNothing()
    {
        QFETCH(QString, item);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(4, 2, gradient)));
        const Snapshot before(w);
        w.trigger(qPrintable(item));
        w.typeAndStart("1");
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(!w->Edit1->Visible());
        QVERIFY(!w->Button1->Visible());
        // A factor of 1 hides the controls but leaves the prompt text in panel 2, so
        // promptIsClosed would fail here and the parts are checked one by one.
        QCOMPARE(w->StatusBar1->Panels(2)->Text(), kFactorPrompt);
        QVERIFY(kit::sameBytes(kit::viewPixels(w->Image_Cur), before.view));
    }

    void enlargingTwiceByTwoShowsTheSameAsOnce_data() { addBothCommands(); }

    void enlargingTwiceByTwoShowsTheSameAsOnce()
    {
        QFETCH(QString, item);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(6, 4, gradient)));
        w.trigger(qPrintable(item));
        w.typeAndStart("2");
        const Snapshot once(w);
        // The second run must start from the working image again. Had it read the 13 x 9 view, the
        // result would be 2 * 14 - 1 = 27 wide and 19 high.
        w.trigger(qPrintable(item));
        w.typeAndStart("2");
        QVERIFY(w.takeMessages().isEmpty());
        QCOMPARE(once.view.width(), 13);
        QCOMPARE(once.view.height(), 9);
        QVERIFY(kit::sameBytes(kit::viewPixels(w->Image_Cur), once.view));
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), once.cur));
    }

    // A later command paints the working image's W x H pixels into the
    // top-left of the enlarged bitmap and leaves the rest as it was.
    void laterCommandsPaintOnlyTheTopLeftOfTheEnlargedView()
    {
        const PixelRows picture = kit::makePicture(6, 4, gradient);
        // A second window that never enlarges supplies the filter's plain result, to be looked for
        // in the corner of the enlarged view.
        kit::Window alone;
        alone.open(alone.write("in.bmp", picture));
        alone.trigger("Meanfilter1");
        const PixelRows filtered = kit::viewPixels(alone->Image_Cur);

        kit::Window w;
        w.open(w.write("in.bmp", picture));
        w.trigger("ZeroOrder1");
        w.typeAndStart("2");
        w.trigger("Meanfilter1");
        QVERIFY(w.takeMessages().isEmpty());

        const PixelRows view = kit::viewPixels(w->Image_Cur);
        QCOMPARE(view.width(), 13);
        QCOMPARE(view.height(), 9);
        const PixelRows enlarged = plainZeroOrder(picture, 2);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) {
                const bool repainted = x < 6 && y < 4;
                const kit::Pixel expected = repainted ? pixelAt(filtered, x, y) : pixelAt(enlarged, x, y);
                QVERIFY2(sameColour(pixelAt(view, x, y), expected), qPrintable(QString("x %1 y %2").arg(x).arg(y)));
            }

        // The next enlargement sizes the bitmap afresh.
        w.trigger("ZeroOrder1");
        w.typeAndStart("3");
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), plainZeroOrder(picture, 3)));
    }

    void refusedFactorsKeepThePromptAndChangeNothing_data()
    {
        // Each typed text must raise one message containing the reason, which is a fragment of the
        // wording: either the rule for small factors, the limit, or the number quoted back.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        for (const char *item : {"ZeroOrder1", "FirstOrder1"}) {
            const QString name = QString::fromLatin1(item);
            QTest::newRow(qPrintable(name + " 0")) << name << "0" << "2 or more";
            QTest::newRow(qPrintable(name + " negative")) << name << "-4" << "2 or more";
            QTest::newRow(qPrintable(name + " most negative")) << name << "-2147483648" << "2 or more";
            // On the 5 x 3 picture this asks for 40000 * 6 - 1 = 239999 columns, far past a side
            // of 65536.
            QTest::newRow(qPrintable(name + " beyond the limit")) << name << "40000" << "larger than";
            QTest::newRow(qPrintable(name + " largest")) << name << "2147483647" << "larger than";
            QTest::newRow(qPrintable(name + " largest, quoted as typed"))
                << name << "2147483647" << "image by 2147483647 would make";
        }
        // First order computes with the factor in single precision, which
        // rounds 16777217 down; the refusal still quotes what was typed.
        QTest::newRow("FirstOrder1 past 2^24, quoted as typed")
            << "FirstOrder1" << "16777217" << "image by 16777217 would make";
    }

    void refusedFactorsKeepThePromptAndChangeNothing()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        kit::Window w;
        w.open(w.write("in.bmp", kit::makePicture(5, 3, gradient)));
        // An accepted enlargement comes first, so the view is 11 x 7 and differs from the working
        // image; a refusal that reset or repainted it would be noticed.
        w.trigger("ZeroOrder1");
        w.typeAndStart("2");
        const Snapshot before(w);

        w.trigger(qPrintable(item));
        w.typeAndStart(typed);

        const QStringList messages = w.takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(reason), qPrintable(messages[0]));
        QVERIFY(promptIsOpen(w));
        QVERIFY(kit::sameBytes(kit::viewPixels(w->Image_Cur), before.view));
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), before.cur));
        QCOMPARE(FormInspector::width(w.form()), before.width);
        QCOMPARE(FormInspector::height(w.form()), before.height);

        w.typeAndStart("2"); // the open prompt takes a good factor next
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(promptIsClosed(w));
    }

    void withoutAnImageTheViewIsABlackMarginSquare_data() { addBothCommands(); }

    void withoutAnImageTheViewIsABlackMarginSquare()
    {
        QFETCH(QString, item);
        // No picture is opened, so both sides count as 0 and the result is 4 * (0 + 1) - 1 = 3
        // pixels square, all of it margin.
        kit::Window w;
        w.trigger(qPrintable(item));
        w.typeAndStart("4");
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(promptIsClosed(w));
        const PixelRows view = kit::viewPixels(w->Image_Cur);
        QCOMPARE(view.width(), 3);
        QCOMPARE(view.height(), 3);
        QVERIFY(kit::sameColours(view, kit::makePicture(3, 3, [](int, int) { return kit::Pixel{0, 0, 0, 0}; })));
        QVERIFY(w->Image_Cur->Visible());
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(EnlargeWindowTest)
#include "test_enlarge_window.moc"
