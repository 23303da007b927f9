// What the window tests share: a form driven without a user, fixture
// pictures written to a temporary folder, and read access to the form's
// private fields.
#pragma once

#include "SameTables.h"
#include "shell/Unit1.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QFileDialog;

using pixtarel::PixelRows;

struct FormInspector {
    static const PixelRows &org(const TForm1 &form) { return form.document().loaded(); }
    // Writable, so that a test can plant a working image the commands never
    // make; the document itself is not const.
    static PixelRows &cur(TForm1 &form) { return const_cast<PixelRows &>(form.document().working()); }
    static int width(const TForm1 &form) { return form.document().width(); }
    static int height(const TForm1 &form) { return form.document().height(); }
    static bool loaded(const TForm1 &form) { return form.document().imageLoaded(); }
    static float promptValue(const TForm1 &form) { return form.PromptValue; }
    // The armed command by the number the prompt's modes go by: 0 zero order,
    // 1 first order, 2 threshold, 3 noise (0 also before any arming).
    static int promptMode(const TForm1 &form)
    {
        if (!form.armed_)
            return 0;
        switch (form.armed_->id) {
        case pixtarel::CommandId::FirstOrder: return 1;
        case pixtarel::CommandId::Threshold: return 2;
        case pixtarel::CommandId::AddNoise: return 3;
        default: return 0;
        }
    }
    static const TColor *palette(const TForm1 &form) { return form.LabelPalette; }
    // Puts a picture in the right view as a command would leave it there
    // (an enlargement's, say), in the document and on the screen.
    static void plantRightView(TForm1 &form, PixelRows &&picture)
    {
        const_cast<PixelRows &>(form.document().rightView()) = std::move(picture);
        form.session_.changed(false);
    }
    static void showPixels(TForm1 &form, const PixelRows &table, int width, int height)
    {
        form.ShowPixels(table, width, height);
    }
    static pixtarel::TableCounts &tableCounts(TForm1 &form) { return form.session_.counts_; }
};

namespace kit {

// The prompt text a command arms, from the command table.
inline QString promptText(const char *item)
{
    return QString::fromUtf8(pixtarel::commandByItem(QString::fromLatin1(item))->prompt->text);
}

using Pixel = std::array<std::uint8_t, 4>; // blue, green, red, fourth

// A view's bitmap a pixel at a time, in the view colour red + green * 256 +
// blue * 65536. Pixels outside the bitmap are not drawn and read as 0.
class Canvas {
public:
    explicit Canvas(TBitmap &bitmap) : bitmap_(bitmap) {}
    explicit Canvas(TBitmap *bitmap) : bitmap_(*bitmap) {}
    explicit Canvas(TImage *view) : bitmap_(*view->Picture()->Bitmap()) {}
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor colour);

private:
    TBitmap &bitmap_;
};

// A picture whose pixel (x, y) is paint(x, y).
PixelRows makePicture(int width, int height, const std::function<Pixel(int x, int y)> &paint);
// Writes a plain bottom-up bitmap of 24 or 32 bits per pixel.
QString writeBmp(const QString &path, const PixelRows &picture, int bitsPerPixel = 32);
// The pixels a view shows, as a table (fourth byte 0).
PixelRows viewPixels(TImage *view);

// Settings (the dialogs' folders) go to a temporary folder of this test
// run, never to the user's; the first Window does this by itself.
void useTestSettings();
void clearSettings();

// Answers the next real file dialog when it shows: `answer` may inspect it,
// then accept (after selectFile) or reject it.
void answerDialog(std::function<void(QFileDialog &dialog)> answer);

// A form that answers its dialogs from scripts and collects the messages it
// would show. The form is shown (offscreen) so its status bar is painted.
class Window {
public:
    Window();
    ~Window();
    TForm1 &form() { return *form_; }
    TForm1 *operator->() { return form_.get(); }

    QString path(const QString &name) const { return dir_.filePath(name); }
    QString write(const QString &name, const PixelRows &picture, int bitsPerPixel = 32)
    {
        return writeBmp(path(name), picture, bitsPerPixel);
    }

    // Runs a menu command by its item's object name, as a click would. This
    // and the other actions below return once the histograms counted beside
    // the window have landed (settle()).
    void trigger(const char *itemName);
    // Waits for the counts being made beside the window.
    void settle();
    // File, Open with the given file chosen (or the dialog cancelled).
    void open(const QString &file);
    void cancelNextOpen();
    void answerNextOpen(const QString &file) { nextOpen_ = file; }
    // The name the next Save dialog is answered with, whoever runs it.
    void answerNextSave(const QString &file) { nextSave_ = file; }
    // File, Save with the given name typed; overwrite questions get `replace`.
    void save(const QString &file, bool replace = true);
    // Types into the edit box and presses Start.
    void typeAndStart(const QString &text);

    // Messages shown since the last call.
    QStringList takeMessages();
    int openDialogRuns() const { return openDialogRuns_; }
    int saveDialogRuns() const { return saveDialogRuns_; }
    // The dialogs as the user gets them, from here on.
    void useRealDialogs();
    // How a question before closing an unsaved result is answered, and how
    // often it was asked.
    void answerCloseWith(TApplication::Answer answer) { closeAnswer_ = answer; }
    int closeQuestions() const { return closeQuestions_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
    std::optional<QString> nextOpen_;
    std::optional<QString> nextSave_;
    int openDialogRuns_ = 0;
    int saveDialogRuns_ = 0;
    bool replace_ = true;
    QStringList messages_;
    TApplication::Answer closeAnswer_ = TApplication::Answer::Discard;
    int closeQuestions_ = 0;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace kit
