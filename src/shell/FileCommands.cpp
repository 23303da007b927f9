// File, Open, Save and Close, and pictures dropped onto the window.
#include "shell/Unit1.h"

#include "fileio/ImageFile.h"
#include "fileio/PngWriter.h"
#include "fileio/TableImage.h"
#include "platform/Exception.h"
#include "shell/ShowPixels.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <new>
#include <utility>

void TForm1::OpenClick(TObject *)
{
    if (!OpenDialog1->Execute())
        return;
    openPicture(OpenDialog1->FileName());
}

void TForm1::openPicture(const QString &path)
{
    clearSavedNote();
    // The left view is made before the document lets the old picture go, so
    // that a picture too large to show leaves the previous one whole.
    document_.open(path, [&] {
        pixtarel::PixelRows picture = pixtarel::loadPicture(path);
        try {
            pixtarel::showTable(*Image_Org, picture, picture.width(), picture.height(), pixtarel::ViewSize::Follow);
        } catch (const std::bad_alloc &) {
            throw Exception(QStringLiteral("Cannot open \"%1\": there is not enough memory to show the picture.")
                                .arg(QFileInfo(path).fileName()));
        }
        return picture;
    });
    // Both views show the same picture, held once.
    Image_Cur->Picture()->Bitmap()->Share(Image_Org->Picture()->Bitmap()->image());
    Image_Cur->SetLeft(Image_Org->Left() + Image_Org->Width() + 20);
    ProgressBar1->SetMax(document_.width() * document_.height());
    rightViewChanged();
    loadedViewChanged();
    documentChanged();
}

namespace {

// The local files among dropped URLs, in their order.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

// Not while a command runs: it reads the pictures an Open would replace.
void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!busy_ && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (busy_ || files.isEmpty())
        return;
    event->acceptProposedAction();
    TApplication::Call([&] { openPicture(files.constFirst()); });
}

void TForm1::Save1Click(TObject *)
{
    if (document_.rightView().empty()) {
        TApplication::MessageBox(QStringLiteral("There is nothing to save yet: open a picture first."),
                                 QStringLiteral("Save"));
        return;
    }
    if (!document_.path().isEmpty())
        SaveDialog1->SetFileName(QFileInfo(document_.path()).completeBaseName());
    QString path;
    // No at "replace?" brings the dialog back for another name.
    for (;;) {
        if (!SaveDialog1->Execute())
            return;
        // A name in a format Qt writes is saved in it; any other becomes a bitmap.
        path = SaveDialog1->FileName();
        if (!TFileDialog::WritesExtension(QFileInfo(path).suffix()))
            path += QStringLiteral(".bmp");
        if (!QFileInfo::exists(path)
            || TApplication::Confirm(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                         .arg(QFileInfo(path).fileName()),
                                     QStringLiteral("Save")))
            break;
    }
    saveRightView(path);
    document_.markSaved();
    documentChanged();
    // An armed prompt keeps the panel: its text says what the edit box beside it wants.
    if (!Edit1->Visible()) {
        StatusBar1->Panels(2)->SetText(QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()));
        savedNoteShown_ = true;
    }
}

void TForm1::clearSavedNote()
{
    if (std::exchange(savedNoteShown_, false))
        StatusBar1->Panels(2)->SetText(QString());
}

void TForm1::saveRightView(const QString &path)
{
    pixtarel::setPngLevel(pixtarel::pngLevelSetting());
    pixtarel::saveTable(document_.rightView(), path);
}

void TForm1::CloseClick(TObject *)
{
    Close();
}
