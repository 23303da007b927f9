// The parameter prompt and the point operations in the window: arming,
// Start's conversion and dispatch, and which buffer each command reads,
// writes and shows.
#include "WindowTestKit.h"

#include "ops/point/ImpulseNoise.h"

#include <QTest>

#include <cstring>
#include <optional>

namespace {

// Zero Order and First Order share this prompt, so the text alone does not tell which of them is
// armed.
const QString kFactorPrompt = kit::promptText("ZeroOrder1");
const QString kThresholdPrompt = kit::promptText("Thresholding1");
const QString kNoisePrompt = kit::promptText("Addnoise1");

kit::Pixel gradient(int x, int y)
{
    // The casts wrap modulo 256: at (1, 1) the bytes are 42, 70, 263 - 256 = 7 and 17. The fourth
    // byte differs from pixel to pixel while x and y stay below 16, so moved or overwritten fourth
    // bytes are noticed.
    return {static_cast<std::uint8_t>(37 * x + 5), static_cast<std::uint8_t>(61 * y + 9),
            static_cast<std::uint8_t>(13 * x * y + 250), static_cast<std::uint8_t>(x + 16 * y)};
}

bool promptOpen(kit::Window &w, const QString &text)
{
    // The edit field, the button and the panel text change together when a command is armed;
    // checking the exact text also catches a prompt left over from another command.
    return w->Edit1->Visible() && w->Button1->Visible() && w->StatusBar1->Panels(2)->Text() == text;
}

// Panel 2 may say afterwards that there was no picture to work on.
bool promptClosed(kit::Window &w)
{
    const QString panel = w->StatusBar1->Panels(2)->Text();
    // With a picture loaded the panel must be empty. The notice is accepted only while nothing is
    // loaded.
    return !w->Edit1->Visible() && !w->Button1->Visible()
           && (panel.isEmpty() || (!FormInspector::loaded(w.form()) && panel.startsWith("There is no picture for ")));
}

// Plain per-pixel rules, applied to a copy.
PixelRows complemented(const PixelRows &in)
{
    // Reads come from in and writes go to the clone, so the caller's picture stays usable as a
    // reference and the fourth bytes are carried over.
    PixelRows out = in.clone();
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            for (int c = 0; c < 3; ++c)
                out[y][4 * x + c] = static_cast<std::uint8_t>(255 - in[y][4 * x + c]);
    return out;
}

PixelRows thresholded(const PixelRows &in, int t)
{
    PixelRows out = in.clone();
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const std::uint8_t *p = in[y] + 4 * x;
            // The product is widened because typed thresholds reach the limits of int. The
            // comparison is strict, so a mean equal to t gives black.
            const bool white = p[0] + p[1] + p[2] > 3 * static_cast<long long>(t);
            // Three bytes are set, which leaves the fourth as it was cloned.
            std::memset(out[y] + 4 * x, white ? 255 : 0, 3);
        }
    return out;
}

PixelRows uniformQuantized(const PixelRows &in)
{
    // Clearing the low 4 bits leaves 16 levels per channel: 0x5B becomes 0x50.
    PixelRows out = in.clone();
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            for (int c = 0; c < 3; ++c)
                out[y][4 * x + c] = in[y][4 * x + c] & 0xF0;
    return out;
}

// Per row and channel a running sum from 0: v itself from 240 up, else v
// plus the low 4 bits of the sum to its left; the output keeps its high 4 bits.
PixelRows igsQuantized(const PixelRows &in)
{
    PixelRows out = in.clone();
    for (int y = 0; y < in.height(); ++y)
        for (int c = 0; c < 3; ++c) {
            // The sum starts afresh for each row and channel, so no remainder passes from the end
            // of one row to the next or between colours.
            int sum = 0;
            for (int x = 0; x < in.width(); ++x) {
                const int v = in[y][4 * x + c];
                // Two neighbours of 0x1F give 0x10 and then 0x1F + 0x0F = 0x2E, written as 0x20.
                // Below 240 the sum reaches at most 239 + 15 = 254 and still fits a byte; from 240
                // up adding the remainder could pass 255.
                sum = v >= 240 ? v : v + (sum & 0x0F);
                out[y][4 * x + c] = static_cast<std::uint8_t>(sum & 0xF0);
            }
        }
    return out;
}

PixelRows quantized(const QString &item, const PixelRows &in)
{
    // An item name other than IGSquantization1 falls through to the uniform rule, so a new
    // quantization command needs its own branch here.
    return item == QLatin1String("IGSquantization1") ? igsQuantized(in) : uniformQuantized(in);
}

bool sameFourthBytes(const PixelRows &a, const PixelRows &b)
{
    // The loops take their bounds from a, so b needs at least as many rows and columns.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a[y][4 * x + 3] != b[y][4 * x + 3])
                return false;
    return true;
}

// The working image, checked against the expected colours, with the view
// showing it and the fourth bytes as loaded.
bool curShows(kit::Window &w, const PixelRows &expected)
{
    // The fourth bytes are compared with the loaded image, not with expected. Callers can
    // therefore pass expected pictures whose fourth byte is simply 0.
    const PixelRows &cur = FormInspector::cur(w.form());
    return kit::sameColours(cur, expected) && kit::sameColours(kit::viewPixels(w->Image_Cur), expected)
        && sameFourthBytes(cur, FormInspector::org(w.form()));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// it is named after. The tests create their own windows, so an armed mode, typed text or loaded
// picture does not pass from one test to another. They drive the form through menu items and the
// prompt, then read its buffers through FormInspector and the visible picture through viewPixels,
// so that a result which is computed but not shown, or shown but not kept, can be told apart.
class PointWindowTest : public QObject {
    Q_OBJECT

private slots:
    void armingShowsThePromptAndRecordsTheMode_data()
    {
        // The column types must match the QFETCH types in the test. The first two rows share one
        // text, which leaves the mode as the value that separates them.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::newRow("Zero Order") << "ZeroOrder1" << kFactorPrompt << 0;
        QTest::newRow("First Order") << "FirstOrder1" << kFactorPrompt << 1;
        QTest::newRow("Thresholding") << "Thresholding1" << kThresholdPrompt << 2;
        QTest::newRow("Add gausian noise") << "Addnoise1" << kNoisePrompt << 3;
    }

    void armingShowsThePromptAndRecordsTheMode()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(int, mode);
        kit::Window w;
        QVERIFY(promptClosed(w));
        // Mode 0 is also what Zero Order records, so at start-up the closed prompt, not the mode,
        // tells that nothing is armed.
        QCOMPARE(FormInspector::promptMode(w.form()), 0);
        w->Edit1->setText(QStringLiteral("42"));
        // Another mode armed first, so that an arming that records nothing
        // shows even for mode 0, the mode at start-up.
        w.trigger(mode == 3 ? "Thresholding1" : "Addnoise1");
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid for the whole call.
        w.trigger(item.toLatin1().constData());
        QVERIFY(promptOpen(w, text));
        QCOMPARE(FormInspector::promptMode(w.form()), mode);
        QCOMPARE(w->Edit1->Text(), QStringLiteral("42")); // arming leaves the typed text alone
        QCOMPARE(w.openDialogRuns(), 0);                   // and opens nothing

        // Arming another command replaces the text and the mode.
        const bool threshold = mode == 2;
        // The follow-up command is chosen to differ from the one under test, so both the text and
        // the mode have to change.
        w.trigger(threshold ? "Addnoise1" : "Thresholding1");
        QVERIFY(promptOpen(w, threshold ? kNoisePrompt : kThresholdPrompt));
        QCOMPARE(FormInspector::promptMode(w.form()), threshold ? 3 : 2);
    }

    void startThresholdsTheWorkingImageAndClosesThePrompt()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(6, 4, gradient);
        // The picture goes through a file and the window's own loading, so the working image
        // starts as a real Open leaves it.
        w.open(w.write("in.bmp", picture));
        w.trigger("Thresholding1");
        w.typeAndStart("100");
        QVERIFY(w.takeMessages().isEmpty());
        QVERIFY(curShows(w, thresholded(picture, 100)));
        QVERIFY(promptClosed(w));
        QCOMPARE(FormInspector::promptValue(w.form()), 100.0f);
        // Closing the prompt does not reset the mode; it keeps its value until another command is
        // armed.
        QCOMPARE(FormInspector::promptMode(w.form()), 2);

        // The next prompt offers the last typed text again.
        w.trigger("Addnoise1");
        // Arming fills in no default, so the earlier text is still in the field for a different
        // command.
        QCOMPARE(w->Edit1->Text(), QStringLiteral("100"));
    }

    void typingOne_data()
    {
        // A factor of 1 leaves the size as it is and skips the enlargement, while 1 is an ordinary
        // threshold that has to run.
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("workerRuns");
        QTest::newRow("Zero Order enlarges nothing") << "ZeroOrder1" << false;
        QTest::newRow("First Order enlarges nothing") << "FirstOrder1" << false;
        QTest::newRow("Thresholding runs with 1") << "Thresholding1" << true;
    }

    void typingOne()
    {
        QFETCH(QString, item);
        QFETCH(bool, workerRuns);
        kit::Window w;
        const PixelRows picture = kit::makePicture(5, 3, gradient);
        w.open(w.write("in.bmp", picture));
        w.trigger(item.toLatin1().constData());
        // The text is saved before Start, because the enlargement rows expect to find it unchanged
        // afterwards.
        const QString text = w->StatusBar1->Panels(2)->Text();
        w.typeAndStart("1");
        QVERIFY(w.takeMessages().isEmpty());
        // The two controls are checked one by one because promptClosed would also demand an empty
        // panel, which the enlargement rows do not leave.
        QVERIFY(!w->Edit1->Visible());
        QVERIFY(!w->Button1->Visible());
        QCOMPARE(FormInspector::promptValue(w.form()), 1.0f);
        const PixelRows view = kit::viewPixels(w->Image_Cur);
        QCOMPARE(view.width(), 5);
        if (workerRuns) {
            QVERIFY(w->StatusBar1->Panels(2)->Text().isEmpty());
            // With t = 1 a sum above 3 is white. Blue is at least 5 throughout this picture, so
            // the expected result is entirely white.
            QVERIFY(curShows(w, thresholded(picture, 1)));
        } else {
            QCOMPARE(w->StatusBar1->Panels(2)->Text(), text); // panel 2 keeps its prompt
            QVERIFY(curShows(w, picture));
        }
    }

    void startConvertsTheTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty optional marks text that Start must refuse; a filled one holds the number it
        // must store.
        QTest::addColumn<std::optional<int>>("value");
        QTest::newRow("leading spaces skipped") << " 12" << std::optional<int>(12);
        QTest::newRow("minus sign") << "-5" << std::optional<int>(-5);
        QTest::newRow("plus sign") << "+7" << std::optional<int>(7);
        QTest::newRow("leading zeros") << "007" << std::optional<int>(7);
        QTest::newRow("largest") << "2147483647" << std::optional<int>(2147483647);
        // Written as a subtraction because 2147483648 is too large for an int literal, so negating
        // it would not give an int.
        QTest::newRow("smallest") << "-2147483648" << std::optional<int>(-2147483647 - 1);
        QTest::newRow("trailing space refused") << "12 " << std::optional<int>();
        QTest::newRow("empty refused") << "" << std::optional<int>();
        QTest::newRow("spaces only refused") << "   " << std::optional<int>();
        QTest::newRow("sign alone refused") << "-" << std::optional<int>();
        QTest::newRow("space after sign refused") << "- 5" << std::optional<int>();
        QTest::newRow("tab is not a space") << "\t12" << std::optional<int>();
        QTest::newRow("letters refused") << "abc" << std::optional<int>();
        QTest::newRow("fraction refused") << "1.5" << std::optional<int>();
        QTest::newRow("hexadecimal refused") << "0x10" << std::optional<int>();
        QTest::newRow("one past the largest refused") << "2147483648" << std::optional<int>();
        QTest::newRow("one below the smallest refused") << "-2147483649" << std::optional<int>();
        QTest::newRow("many digits refused") << "99999999999999999999" << std::optional<int>();
        // U+0663 is the Arabic-Indic digit three. A Unicode-aware digit test would accept it, but
        // the prompt takes only the digits 0 to 9.
        QTest::newRow("other digits refused") << QStringLiteral("\u0663") << std::optional<int>();
    }

    // With no image, thresholding only closes the prompt, which isolates
    // the conversion.
    void startConvertsTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<int>, value);
        kit::Window w;
        w.trigger("Thresholding1");
        // Storing 7 first gives the refused rows a known earlier value, which shows that a failed
        // conversion does not overwrite it. A successful Start closes the prompt, so it has to be
        // armed again before the text under test is typed.
        w.typeAndStart("7");
        w.trigger("Thresholding1");
        w.typeAndStart(typed);
        const QStringList messages = w.takeMessages();
        if (value) {
            QVERIFY(messages.isEmpty());
            // The expected number goes through the same conversion to float, so 2147483647 is
            // compared as 2147483648 on both sides.
            QCOMPARE(FormInspector::promptValue(w.form()), static_cast<float>(*value));
            QVERIFY(promptClosed(w));
        } else {
            QCOMPARE(messages.size(), 1);
            // The message must quote the text exactly as typed, spaces included; for empty text
            // that means two adjacent quotes.
            QVERIFY2(messages[0].contains(QLatin1Char('\'') + typed + QLatin1Char('\'')), qPrintable(messages[0]));
            QCOMPARE(FormInspector::promptValue(w.form()), 7.0f);
            // A refusal leaves the prompt open and its text in place, unlike a successful Start.
            QVERIFY(promptOpen(w, kThresholdPrompt));
        }
        QVERIFY(w->Image_Cur->Visible()); // Start shows the view before it converts
    }

    void refusedTextLeavesTheImageAndPromptForACorrection()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(4, 4, gradient);
        w.open(w.write("in.bmp", picture));
        w.trigger("Thresholding1");
        w.typeAndStart("100 ");
        QCOMPARE(w.takeMessages().size(), 1);
        // The conversion has to fail before the image is touched, or the correction below would
        // work on altered pixels.
        QVERIFY(curShows(w, picture));
        QVERIFY(promptOpen(w, kThresholdPrompt));
        // The command is not triggered again: the refusal left the mode armed, so typing a valid
        // number is enough.
        w.typeAndStart("100");
        QVERIFY(curShows(w, thresholded(picture, 100)));
        QVERIFY(promptClosed(w));
    }

    // 16777217 has no single-precision form: the threshold gets the rounded
    // value, the noise count the typed one.
    void valuesBeyondSinglePrecisionReachThresholdAndNoiseDifferently()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(3, 1, gradient);
        w.open(w.write("in.bmp", picture));
        w.trigger("Thresholding1");
        w.typeAndStart("16777217");
        QCOMPARE(FormInspector::promptValue(w.form()), 16777216.0f);
        // Three times 16777216 is far above 765, the largest possible sum, so the whole picture
        // turns black.
        QVERIFY(curShows(w, kit::makePicture(3, 1, [](int, int) { return kit::Pixel{0, 0, 0, 0}; })));

        // Noise on the fresh picture: the plain loop with the window's seed,
        // where the 16777217th point changes a pixel.
        w.open(w.write("in.bmp", picture));
        // The file is opened again because thresholding has blackened the working image.
        PixelRows expected = picture.clone(), oneFewer;
        pixtarel::Generator generator(12345u);
        for (int i = 0; i < 16777217; ++i) {
            // The remainder is 0 for a picture one row high, but the draw must be spent to keep
            // the later ones in step with the window's.
            const int y = generator() % 1;
            const int x = generator() % 3;
            const std::uint8_t value = generator() % 2 == 0 ? 255 : 0;
            // Index 16777216 is the last point. Cloning before it is painted gives the picture
            // that a count rounded to 16777216 would produce.
            if (i == 16777216)
                oneFewer = expected.clone();
            std::memset(expected[y] + 4 * x, value, 3);
        }
        // If the last point repeated the colour already there, both counts would give the same
        // picture and the test could not tell them apart.
        QVERIFY(!kit::sameColours(expected, oneFewer));
        w.trigger("Addnoise1");
        w.typeAndStart("16777217");
        // The stored value is the rounded float even though the noise used the typed count, so the
        // two must be passed on separately.
        QCOMPARE(FormInspector::promptValue(w.form()), 16777216.0f);
        QVERIFY(curShows(w, expected));
        QVERIFY(promptClosed(w));
    }

    // The largest typed values round to 2^31: the threshold saturates to the
    // largest 32-bit value instead of wrapping to the smallest.
    void extremeTypedThresholds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("colour");
        QTest::newRow("largest blackens") << "2147483647" << 0;
        // Floats just below 2^31 are 128 apart. 2147483600 is 48 short of 2^31 and 80 above
        // 2147483520, so it rounds up to 2^31 too.
        QTest::newRow("2147483600 blackens") << "2147483600" << 0;
        QTest::newRow("smallest whitens") << "-2147483648" << 255;
    }

    void extremeTypedThresholds()
    {
        QFETCH(QString, typed);
        QFETCH(int, colour);
        kit::Window w;
        const PixelRows picture = kit::makePicture(4, 3, gradient);
        w.open(w.write("in.bmp", picture));
        w.trigger("Thresholding1");
        w.typeAndStart(typed);
        const auto c = static_cast<std::uint8_t>(colour);
        // A single wrong pixel fails here, and the fourth byte of 0 in the expected picture is not
        // compared. For the smallest value 3t is far below 0, so even black pixels turn white.
        QVERIFY(curShows(w, kit::makePicture(4, 3, [c](int, int) { return kit::Pixel{c, c, c, 0}; })));
        QVERIFY(promptClosed(w));
    }

    // The prompt is not modal: a command run while it waits changes the
    // image that Start then works on.
    void commandsRunWhileThePromptWaits()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(7, 5, gradient);
        w.open(w.write("in.bmp", picture));
        w.trigger("Thresholding1");
        w.trigger("Complement1");
        // Complement works on the picture but must leave the panel text and the controls of the
        // waiting prompt alone.
        QVERIFY(promptOpen(w, kThresholdPrompt));
        QVERIFY(curShows(w, complemented(picture)));
        w.typeAndStart("100");
        // The order matters: thresholding the loaded picture and complementing afterwards would
        // swap black and white instead.
        QVERIFY(curShows(w, thresholded(complemented(picture), 100)));
    }

    void quantizationOpensFirstWhenNothingIsLoaded_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("IGS") << "IGSquantization1";
        QTest::newRow("Uniform") << "Generalquantization";
    }

    void quantizationOpensFirstWhenNothingIsLoaded()
    {
        QFETCH(QString, item);
        {
            // The first window lives in its own block, so the cancelled dialog and its empty
            // buffers are gone before the second window is made.
            kit::Window w;
            w.cancelNextOpen();
            w.trigger(item.toLatin1().constData());
            QCOMPARE(w.openDialogRuns(), 1);
            QVERIFY(w.takeMessages().isEmpty());
            QVERIFY(!FormInspector::loaded(w.form()));
            // After a cancelled dialog the command must stop without creating a working image.
            QVERIFY(!FormInspector::cur(w.form()).present());
            QVERIFY(w->Image_Cur->Visible());
        }
        kit::Window w;
        const PixelRows picture = kit::makePicture(6, 2, gradient);
        const QString file = w.write("in.bmp", picture);
        int runs = 0;
        // The script stands in for the user's choice: it counts how often the dialog is run and
        // hands back the same file.
        w->OpenDialog1->setScript([&] {
            ++runs;
            return std::optional<QString>(file);
        });
        w.trigger(item.toLatin1().constData());
        QCOMPARE(runs, 1);
        QVERIFY(FormInspector::loaded(w.form()));
        QVERIFY(kit::sameBytes(FormInspector::org(w.form()), picture));
        // Loading and quantizing happen in one command: the loaded image keeps its bytes while the
        // working image and the view hold the result.
        QVERIFY(curShows(w, quantized(item, picture)));
        // Once loaded, the commands no longer ask for a file.
        w.trigger(item.toLatin1().constData());
        QCOMPARE(runs, 1);
    }

    void quantizationStartsFromTheImageAsLoaded_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("IGS") << "IGSquantization1";
        QTest::newRow("Uniform") << "Generalquantization";
    }

    void quantizationStartsFromTheImageAsLoaded()
    {
        QFETCH(QString, item);
        const PixelRows picture = kit::makePicture(19, 4, gradient);
        kit::Window direct;
        direct.open(direct.write("in.bmp", picture));
        direct.trigger(item.toLatin1().constData());

        kit::Window afterOthers;
        afterOthers.open(afterOthers.write("in.bmp", picture));
        // Complement and a threshold change the working image beforehand. Quantizing that black
        // and white picture would lose the gradient, so equal results in both windows show that
        // the loaded image is the source.
        afterOthers.trigger("Complement1");
        afterOthers.trigger("Thresholding1");
        afterOthers.typeAndStart("50");
        afterOthers.trigger(item.toLatin1().constData());
        QVERIFY(curShows(direct, quantized(item, picture)));
        QVERIFY(curShows(afterOthers, quantized(item, picture)));
        // The loaded image must survive the commands unchanged, since quantization reads it again
        // on later runs.
        QVERIFY(kit::sameBytes(FormInspector::org(afterOthers.form()), picture));
    }

    void complementTwiceGivesTheImageBack()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(5, 5, gradient);
        w.open(w.write("in.bmp", picture));
        w.trigger("Complement1");
        // Checking the halfway state matters, because a command that did nothing would also give
        // the image back after two runs.
        QVERIFY(curShows(w, complemented(picture)));
        w.trigger("Complement1");
        // Here the fourth bytes are compared along with the colours; the view is checked for
        // colours alone.
        QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), FormInspector::org(w.form())));
        QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), picture));
    }

    // Equalization is only shown: the working image keeps its bytes, and
    // the next command starts from them.
    void equalizationIsShownButNotKept()
    {
        kit::Window w;
        // (red, green, blue) = (0, 0, 0) and (0, 0, 255): red and green hold one
        // value each, blue is spread over two.
        const PixelRows picture = kit::makePicture(2, 1, [](int x, int) {
            return kit::Pixel{static_cast<std::uint8_t>(255 * x), 0, 0, 0x44};
        });
        w.open(w.write("in.bmp", picture));
        // Blue 0 covers half of the pixels and becomes 127, blue 255 stays 255, and the single
        // values of green and red become 255.
        const auto equalized = kit::makePicture(2, 1, [](int x, int) {
            return kit::Pixel{static_cast<std::uint8_t>(x == 0 ? 127 : 255), 255, 255, 0};
        });
        // Equalizing 127 and 255 would give 127 and 255 again, so the second view looks the same
        // even if the first result had been kept. The byte comparison of the working image is what
        // settles it.
        for (int run = 0; run < 2; ++run) {
            w.trigger("Histogramequalization1");
            QVERIFY(w.takeMessages().isEmpty());
            QVERIFY(kit::sameColours(kit::viewPixels(w->Image_Cur), equalized));
            QVERIFY(kit::sameBytes(FormInspector::cur(w.form()), picture));
        }
        w.trigger("Complement1");
        // Complement shows 255 and 0 for blue, as worked from the loaded picture and not from the
        // equalized view.
        QVERIFY(curShows(w, complemented(picture)));
    }

    void noiseWithTheWindowsSeedChangesTheWorkingImage()
    {
        kit::Window w;
        const PixelRows picture = kit::makePicture(11, 7, gradient);
        w.open(w.write("in.bmp", picture));
        w.trigger("Addnoise1");
        w.typeAndStart("40");
        PixelRows expected = picture.clone();
        pixtarel::Generator generator(12345u);
        for (int i = 0; i < 40; ++i) {
            // Row, column and colour are drawn in separate steps in this order, with the height 7
            // and the width 11 as bounds. Swapping the first two draws would place the points
            // elsewhere.
            const int y = generator() % 7;
            const int x = generator() % 11;
            std::memset(expected[y] + 4 * x, generator() % 2 == 0 ? 255 : 0, 3);
        }
        QVERIFY(curShows(w, expected));
        QVERIFY(promptClosed(w));

        // No points: nothing changes, yet the prompt closes.
        w.trigger("Addnoise1");
        // A negative count is valid text for the prompt, so it passes the conversion and ends as a
        // noise run without points.
        w.typeAndStart("-3");
        QVERIFY(curShows(w, expected));
        QVERIFY(promptClosed(w));
    }

    // Before any Open there are no pixels: nothing is drawn or painted, no
    // message box appears, the workers still close the prompt, and the
    // status bar says there was nothing to work on.
    void commandsWithoutAnImage_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        // A null QString marks a command that runs at once, without a prompt. It is not the same
        // as "", which isNull would not recognise.
        QTest::newRow("Complement") << "Complement1" << QString();
        QTest::newRow("Histogram equalization") << "Histogramequalization1" << QString();
        QTest::newRow("Thresholding") << "Thresholding1" << "100";
        QTest::newRow("Add gausian noise") << "Addnoise1" << "500";
    }

    void commandsWithoutAnImage()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        kit::Window w;
        // The view's contents before the command are the reference, so the test needs no
        // assumption about what an empty view holds.
        const PixelRows before = kit::viewPixels(w->Image_Cur);
        w.trigger(item.toLatin1().constData());
        if (!typed.isNull())
            w.typeAndStart(typed);
        QVERIFY(w.takeMessages().isEmpty());
        QCOMPARE(w.openDialogRuns(), 0);
        QVERIFY(!FormInspector::loaded(w.form()));
        // The working image must stay without pixels; a command may not create one on its own.
        QVERIFY(FormInspector::cur(w.form()).empty());
        QVERIFY(kit::sameBytes(kit::viewPixels(w->Image_Cur), before));
        QVERIFY(promptClosed(w));
        // promptClosed accepts an empty panel as well, so the notice needs a check of its own.
        QVERIFY(w->StatusBar1->Panels(2)->Text().startsWith("There is no picture for "));
    }
};

// Supplies main, which creates the application object and runs the slots. As the Q_OBJECT class is
// declared in this source file, the moc output has to be included after it.
QTEST_MAIN(PointWindowTest)
#include "test_point_window.moc"
