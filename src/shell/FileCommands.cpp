// File, Open, Save and Close, and pictures dropped onto the window.
#include "shell/Unit1.h"

#include "fileio/ImageFile.h"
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
    ImageLoaded = true;

    // Everything new is had before anything old is let go, so a refused
    // file or exhausted memory leaves the previous image whole. The working
    // image and both views share the loaded picture until one is written.
    pixtarel::PixelRows org = pixtarel::loadPicture(path);
    TBitmap *left = Image_Org->Picture()->Bitmap();
    TBitmap *right = Image_Cur->Picture()->Bitmap();
    const int width = org.width();
    const int height = org.height();
    try {
        pixtarel::showTable(*Image_Org, org, width, height, pixtarel::ViewSize::Follow);
    } catch (const std::bad_alloc &) {
        throw Exception(QStringLiteral("Cannot open \"%1\": there is not enough memory to show the picture.")
                            .arg(QFileInfo(path).fileName()));
    }
    right->Share(left->image());

    ImageWidth = width;
    ImageHeight = height;
    Pixels_Cur = org.share();
    Pixels_Org = std::move(org);
    OpenedPath = path;

    Image_Cur->SetLeft(Image_Org->Left() + Image_Org->Width() + 20);
    Image_Cur->SetVisible(false);
    ProgressBar1->SetMax(ImageWidth * ImageHeight);
    Image_Cur->SetVisible(true);
    rightViewChanged({.story = QStringLiteral("the image as loaded")});
    loadedViewChanged();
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
    if (!Busy && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (Busy || files.isEmpty())
        return;
    event->acceptProposedAction();
    TApplication::Call([&] { openPicture(files.constFirst()); });
}

void TForm1::Save1Click(TObject *)
{
    if (!OpenedPath.isEmpty())
        SaveDialog1->SetFileName(QFileInfo(OpenedPath).completeBaseName());
    if (!SaveDialog1->Execute())
        return;
    // A name in a format Qt writes is saved in it; any other becomes a bitmap.
    QString path = SaveDialog1->FileName();
    if (!TFileDialog::WritesExtension(QFileInfo(path).suffix()))
        path += QStringLiteral(".bmp");
    if (Image_Cur->Picture()->Bitmap()->Empty())
        return; // the right view has never shown anything
    if (QFileInfo::exists(path)
        && !TApplication::Confirm(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                      .arg(QFileInfo(path).fileName()),
                                  QStringLiteral("Save")))
        return;
    SaveRightView(path);
    // An armed prompt keeps the panel: its text says what the edit box beside it wants.
    if (!Edit1->Visible()) {
        StatusBar1->Panels(2)->SetText(QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()));
        SavedNoteShown = true;
    }
}

void TForm1::clearSavedNote()
{
    if (std::exchange(SavedNoteShown, false))
        StatusBar1->Panels(2)->SetText(QString());
}

void TForm1::SaveRightView(const QString &path)
{
    const TBitmap *picture = Image_Cur->Picture()->Bitmap();
    if (!picture->Empty())
        pixtarel::savePicture(picture->image(), path);
}

void TForm1::CloseClick(TObject *)
{
    Close();
}
