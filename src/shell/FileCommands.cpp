// File, Open, Save and Close.
#include "shell/Unit1.h"

#include "fileio/ImageFile.h"
#include "platform/Exception.h"
#include "shell/ShowPixels.h"

#include <QFileInfo>

#include <new>

void TForm1::OpenClick(TObject *)
{
    if (!OpenDialog1->Execute())
        return;
    ImageLoaded = true;
    const QString path = OpenDialog1->FileName();

    // Everything new is had before anything old is let go, so a refused
    // file or exhausted memory leaves the previous image whole.
    pixtarel::PixelRows org = pixtarel::loadPicture(path);
    pixtarel::PixelRows cur;
    try {
        cur = org.clone();
    } catch (const std::bad_alloc &) {
        throw Exception(QStringLiteral("Cannot open \"%1\": there is not enough memory for the picture.")
                            .arg(QFileInfo(path).fileName()));
    }
    TBitmap *left = Image_Org->Picture()->Bitmap();
    TBitmap *right = Image_Cur->Picture()->Bitmap();
    const int width = org.width();
    const int height = org.height();
    const int oldLeftWidth = left->Width();
    const int oldLeftHeight = left->Height();
    try {
        left->SetSize(width, height);
        right->SetSize(width, height);
    } catch (const std::bad_alloc &) {
        left->SetSize(oldLeftWidth, oldLeftHeight);
        pixtarel::showTable(*Image_Org, Pixels_Org, ImageWidth, ImageHeight);
        throw Exception(QStringLiteral("Cannot open \"%1\": there is not enough memory to show the picture.")
                            .arg(QFileInfo(path).fileName()));
    }

    ImageWidth = width;
    ImageHeight = height;
    Pixels_Org = std::move(org);
    Pixels_Cur = std::move(cur);

    Image_Cur->SetLeft(Image_Org->Left() + Image_Org->Width() + 20);
    Image_Cur->SetVisible(false);
    ProgressBar1->SetMax(ImageWidth * ImageHeight);
    Image_Cur->SetVisible(true);
    pixtarel::showTable(*Image_Org, Pixels_Org, ImageWidth, ImageHeight);
    pixtarel::showTable(*Image_Cur, Pixels_Org, ImageWidth, ImageHeight);
    rightViewChanged({.story = QStringLiteral("the image as loaded")});
}

void TForm1::Save1Click(TObject *)
{
    if (!SaveDialog1->Execute())
        return;
    QString path = SaveDialog1->FileName();
    if (!path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        path += QStringLiteral(".bmp");
    if (Image_Cur->Picture()->Bitmap()->Empty())
        return; // the right view has never shown anything
    if (QFileInfo::exists(path)
        && !TApplication::Confirm(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                      .arg(QFileInfo(path).fileName()),
                                  QStringLiteral("Save")))
        return;
    SaveRightView(path);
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
