/*
 * Drives the main form without a user and reads back what it shows. A Window sends the settings to
 * a temporary folder, builds the form and gives its dialogs and message hooks callbacks that use
 * the Window's own members. Its actions store the scripted answer first, then trigger the menu
 * item and wait until no histogram count is pending. The picture helpers convert between tables,
 * bitmap files and view pixels. A fixture that cannot be written or a menu item that is not found
 * ends the whole program through qFatal, not just one test.
 */
#include "WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace kit {

TColor Canvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height())
        return 0;
    // bitmap_ is a reference, so it is not const even in this const method; as_const makes the
    // call a read of a const bitmap.
    const std::uint8_t *p = std::as_const(bitmap_).ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x);
    // Memory holds blue first and the view colour red lowest: bytes 10, 20, 30 read as 30 + 20 *
    // 256 + 10 * 65536.
    return TColor{p[2]} | TColor{p[1]} << 8 | TColor{p[0]} << 16;
}

void Canvas::SetPixel(int x, int y, TColor colour)
{
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height())
        return;
    std::uint8_t *p = bitmap_.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x);
    p[0] = static_cast<std::uint8_t>(colour >> 16);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour);
    p[3] = 0xFF;
    // The bytes went in through a raw pointer, so the bitmap has to be told that they changed.
    bitmap_.Changed();
}

PixelRows makePicture(int width, int height, const std::function<Pixel(int x, int y)> &paint)
{
    PixelRows picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = paint(x, y);
            std::memcpy(picture[y] + 4 * x, p.data(), 4);
        }
    return picture;
}

QString writeBmp(const QString &path, const PixelRows &picture, int bitsPerPixel)
{
    const int width = picture.width();
    const int height = picture.height();
    const int bytesPerPixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of 4 bytes: 7 pixels of 24 bits take 21 bytes and get a stride
    // of 24.
    const int stride = (width * bytesPerPixel + 3) / 4 * 4;
    // Filled with zeros, which the row padding and the header fields not set below keep.
    QByteArray file(54 + stride * height, '\0');
    // Writes the low byte first whatever the machine's own byte order.
    auto put32 = [&file](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<char>(bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        char *row = file.data() + 54 + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x)
            std::memcpy(row + bytesPerPixel * x, picture[y] + 4 * x, static_cast<std::size_t>(bytesPerPixel));
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

PixelRows viewPixels(TImage *view)
{
    TBitmap *bitmap = view->Picture()->Bitmap();
    PixelRows pixels(bitmap->Width(), bitmap->Height());
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const TColor c = kit::Canvas(bitmap).Pixel(x, y);
            const Pixel p = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c), 0};
            std::memcpy(pixels[y] + 4 * x, p.data(), 4);
        }
    return pixels;
}

void useTestSettings()
{
    // The pointer also marks the work as done, so all Windows of a run share one settings folder.
    static QTemporaryDir *folder = nullptr;
    if (folder)
        return;
    folder = new QTemporaryDir; // lives as long as the test program
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("Pixtarel"));
    QApplication::setApplicationName(QStringLiteral("Pixtarel"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder->path());
    // Qt ignores setPath() for the native format on Windows and macOS, so the outcome is checked
    // before a test can write to the user's settings.
    if (!QSettings().fileName().startsWith(folder->path()))
        qFatal("the settings are not in the test's folder: %s", qPrintable(QSettings().fileName()));
}

void clearSettings()
{
    // Must come first, or clear() could empty the user's own settings.
    useTestSettings();
    QSettings().clear();
}

void answerDialog(std::function<void(QFileDialog &dialog)> answer)
{
    // Polls, as the dialog shows only once its own event loop runs.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the answer runs, so events handled during the answer cannot start it a
        // second time. The timer's connection owns this lambda and `answer`, hence deleteLater()
        // and not delete.
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start(10);
}

// The comma operator runs useTestSettings() before the form's constructor.
Window::Window() : form_((useTestSettings(), std::make_unique<TForm1>(nullptr)))
{
    Form1 = form_.get();
    form_->labelingPause = std::chrono::milliseconds(0);
    form_->noiseSeed = [] { return 12345u; };
    form_->OpenDialog1->setScript([this] {
        ++openDialogRuns_;
        // An answer serves one run of the dialog; the next run gets nullopt unless a new one was
        // stored.
        return std::exchange(nextOpen_, std::nullopt);
    });
    for (TSaveDialog *dialog : {form_->SaveDialog1.get(), form_->SaveStepsDialog1.get()})
        dialog->setScript([this] {
            ++saveDialogRuns_;
            return std::exchange(nextSave_, std::nullopt);
        });
    TApplication::hooks().message = [this](const QString &text, const QString &) { messages_.append(text); };
    TApplication::hooks().confirm = [this](const QString &) { return replace_; };
    TApplication::hooks().askToSave = [this](const QString &) {
        ++closeQuestions_;
        return closeAnswer_;
    };
    form_->showMaximized();
    if (!QTest::qWaitForWindowExposed(form_.get()))
        qWarning("the form was not exposed");
}

Window::~Window()
{
    // The hooks are shared by the program and capture this Window, so they go before its members
    // do. With two Windows alive, the one built later receives the messages of both.
    TApplication::hooks() = {};
    Form1 = nullptr;
}

void Window::useRealDialogs()
{
    form_->OpenDialog1->setScript({});
    form_->SaveDialog1->setScript({});
    form_->SaveStepsDialog1->setScript({});
}

void Window::trigger(const char *itemName)
{
    auto *item = form_->findChild<QAction *>(QString::fromLatin1(itemName));
    if (!item)
        qFatal("no menu item %s", itemName);
    item->trigger();
    settle();
}

void Window::settle()
{
    QElapsedTimer waited;
    waited.start();
    while (form_->session().countsPending()) {
        // The limit turns counts that never finish into a failure instead of a hang.
        if (waited.elapsed() > 60000)
            qFatal("the histograms were still being counted after a minute");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

void Window::open(const QString &file)
{
    // Stored first, as the dialog asks for it while trigger() runs.
    nextOpen_ = file;
    trigger("Nopen");
}

void Window::cancelNextOpen()
{
    nextOpen_.reset();
}

void Window::save(const QString &file, bool replace)
{
    nextSave_ = file;
    replace_ = replace;
    trigger("Save1");
}

void Window::typeAndStart(const QString &text)
{
    form_->Edit1->setText(text);
    form_->Button1->click();
    settle();
}

QStringList Window::takeMessages()
{
    return std::exchange(messages_, {});
}

} // namespace kit
