#include "platform/TApplication.h"

#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QWidget>

#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

TApplication::TApplication(int &argc, char **argv) : app_(argc, argv)
{
    KeepFreedPictureMemory();
}

void TApplication::KeepFreedPictureMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    QApplication::setApplicationName(QStringLiteral("Pixtarel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pixtarel.png")));
}

int TApplication::Run()
{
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
    if (dynamic_cast<const std::bad_alloc *>(&error))
        text = QStringLiteral("Out of memory: the operation was abandoned and nothing was changed by it.");
    else
        text = QString::fromUtf8(error.what());
    MessageBox(text, QApplication::applicationName());
}

void TApplication::Call(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        MessageBox(QStringLiteral("An unexpected error stopped the command."), QApplication::applicationName());
    }
}
