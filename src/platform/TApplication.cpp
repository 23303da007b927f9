/*
 * Wraps QApplication with the main form's start-up, the message boxes and the catching of handler
 * errors. An error travels from Call() through ShowException() to MessageBox(). Each of the three
 * functions that open a box tries its hook first, so with the hooks set no window appears.
 */
#include "platform/TApplication.h"

#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QWidget>

#include <new>


// The heap keeps its own thresholds: a freed decoder image or file buffer
// goes back to the system, and picture tables keep their last blocks
// themselves (core/PixelBlock).
TApplication::TApplication(int &argc, char **argv) : app_(argc, argv) {}

// Members go in reverse order: the main form, declared after app_, is deleted while the
// QApplication that widgets need still exists.
TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    QApplication::setApplicationName(QStringLiteral("Pixtarel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pixtarel.png")));
}

int TApplication::Run()
{
    // Without a form there is no window whose closing would end the event loop.
    if (mainForm_) {
        mainForm_->showMaximized();
        return QApplication::exec();
    }
    return 0;
}

TApplication::Hooks &TApplication::hooks()
{
    static Hooks instance;
    return instance;
}

void TApplication::MessageBox(const QString &text, const QString &caption)
{
    if (hooks().message) {
        hooks().message(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool TApplication::Confirm(const QString &text, const QString &caption)
{
    // The hook receives the text without the caption. In the box, No is the default, and anything
    // but Yes gives false.
    if (hooks().confirm)
        return hooks().confirm(text);
    return QMessageBox::question(QApplication::activeWindow(), caption, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

TApplication::Answer TApplication::AskToSave(const QString &text, const QString &caption)
{
    if (hooks().askToSave)
        return hooks().askToSave(text);
    switch (QMessageBox::question(QApplication::activeWindow(), caption, text,
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Save)) {
    case QMessageBox::Save: return Answer::Save;
    case QMessageBox::Discard: return Answer::Discard;
    default: return Answer::Cancel;
    }
}

void TApplication::ShowException(const std::exception &error)
{
    QString text;
    // The what() of a bad_alloc is only the library's own wording, so it gets a readable text
    // here.
    if (dynamic_cast<const std::bad_alloc *>(&error))
        text = QStringLiteral("Out of memory: the operation was abandoned and nothing was changed by it.");
    else
        text = QString::fromUtf8(error.what());
    MessageBox(text, QApplication::applicationName());
}

void TApplication::Call(const std::function<void()> &handler)
{
    // An empty handler also ends up here as a message, since calling it throws
    // std::bad_function_call. The second catch takes thrown values that are not std::exception and
    // so carry no text.
    try {
        handler();
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        MessageBox(QStringLiteral("An unexpected error stopped the command."), QApplication::applicationName());
    }
}
