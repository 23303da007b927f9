// File, Open, Open Recent, Save, Save Steps and Close, and pictures dropped
// onto the window.
#include "shell/Unit1.h"

#include "document/BatchLine.h"
#include "fileio/FileNames.h"
#include "fileio/ImageFile.h"
#include "fileio/png/PngWriter.h"
#include "fileio/TableImage.h"
#include "platform/Exception.h"
#include "shell/ShowPixels.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include <new>
#include <utility>

void TForm1::OpenClick(TObject *)
{
    if (!OpenDialog1->Execute())
        return;
    openPicture(pixtarel::chosenName(OpenDialog1->FileName()));
}

namespace {

constexpr int kRecentLimit = 10;
const QString kRecentKey = QStringLiteral("RecentFiles");

// Newest first, as absolute paths, kept between runs.
QStringList recentFiles()
{
    return QSettings().value(kRecentKey).toStringList();
}

void setRecentFiles(QStringList files)
{
    while (files.size() > kRecentLimit)
        files.removeLast();
    QSettings().setValue(kRecentKey, files);
}

void rememberRecentFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(absolute);
    files.prepend(absolute);
    setRecentFiles(files);
}

} // namespace

void TForm1::openPicture(const QString &path)
{
    clearNote();
    // The left view is made before the document lets the old picture go, so
    // that a picture too large to show leaves the previous one whole.
    session_.open(path, [&] {
        pixtarel::OpenedPicture opened = pixtarel::loadPictureWithSource(path);
        const pixtarel::PixelRows &picture = opened.rows;
        try {
            pixtarel::showTable(*Image_Org, picture, picture.width(), picture.height(), pixtarel::ViewSize::Follow);
        } catch (const std::bad_alloc &) {
            throw Exception(QStringLiteral("Cannot open \"%1\": there is not enough memory to show the picture.")
                                .arg(QFileInfo(path).fileName()));
        }
        leftShows_ = picture.owner();
        return opened;
    });
    Views()->showNewPictures();
    rememberRecentFile(path);
    recentFilesChanged();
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
    TApplication::Call([&] { openPicture(pixtarel::chosenName(files.constFirst())); });
}

QString TForm1::askSaveName(TSaveDialog &dialog, const QString &defaultSuffix)
{
    // No at "replace?" brings the dialog back for another name.
    for (;;) {
        if (!dialog.Execute())
            return {};
        QString path = pixtarel::chosenName(dialog.FileName());
        if (defaultSuffix == QLatin1String("bmp") ? !TFileDialog::WritesExtension(QFileInfo(path).suffix())
                                                  : QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        if (!pixtarel::fileExists(path)
            || TApplication::Confirm(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                         .arg(QFileInfo(path).fileName()),
                                     QStringLiteral("Save")))
            return path;
    }
}

void TForm1::Save1Click(TObject *)
{
    if (document().rightView().empty()) {
        TApplication::MessageBox(QStringLiteral("There is nothing to save yet: open a picture first."),
                                 QStringLiteral("Save"));
        return;
    }
    // Save writes what the right view shows: the difference while it is on
    // (then the result stays unsaved), the result otherwise. The title says which.
    const bool difference = session_.differenceShown();
    if (!document().path().isEmpty())
        SaveDialog1->SetFileName(QFileInfo(document().path()).completeBaseName()
                                 + (difference ? QStringLiteral("-difference") : QString()));
    SaveDialog1->SetTitle(!difference                       ? QStringLiteral("Save the Result")
                          : session_.differenceStretched() ? QStringLiteral("Save the Difference Shown (Stretched)")
                                                            : QStringLiteral("Save the Difference Shown"));
    // A name in a format Qt writes is saved in it; any other becomes a bitmap.
    const QString path = askSaveName(*SaveDialog1, QStringLiteral("bmp"));
    if (path.isEmpty())
        return;
    if (difference) {
        saveShown(path, session_.shownRight());
        showNote(QStringLiteral("Saved the difference shown to %1").arg(QFileInfo(path).fileName()));
        return;
    }
    saveShown(path, document().rightView());
    session_.markSaved();
    showNote(QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()));
}

// The steps since the last Open as a script that redoes them with
// pixtarel-batch from the opened file (Edit, Copy as Command as a file).
void TForm1::SaveSteps1Click(TObject *)
{
    if (!document().loaded().present()) {
        TApplication::MessageBox(QStringLiteral("There are no steps to save yet: open a picture first."),
                                 QStringLiteral("Save Steps"));
        return;
    }
    const QString base = QFileInfo(document().path()).completeBaseName();
    SaveStepsDialog1->SetFileName(base + QStringLiteral("-steps.sh"));
    const QString path = askSaveName(*SaveStepsDialog1, QStringLiteral("sh"));
    if (path.isEmpty())
        return;
    const QByteArray script = batchScript(document(), base + QStringLiteral("-result.bmp")).toUtf8();
    try {
        pixtarel::writeSafely(pixtarel::encodedName(path).toStdString(), std::string_view(script.constData(), script.size()),
                              true);
    } catch (const pixtarel::WriteError &error) {
        throw Exception(QStringLiteral("Cannot save \"%1\": %2.").arg(QFileInfo(path).fileName(), pixtarel::whyNotWritten(error)));
    }
    showNote(QStringLiteral("Saved the steps to %1").arg(QFileInfo(path).fileName()));
}

// An armed prompt keeps the panel: its text says what the edit box beside it wants.
void TForm1::showNote(const QString &text)
{
    if (Edit1->Visible())
        return;
    StatusBar1->Panels(2)->SetText(text);
    noteShown_ = true;
}

void TForm1::clearNote()
{
    if (std::exchange(noteShown_, false))
        StatusBar1->Panels(2)->SetText(QString());
}

void TForm1::buildFileMenu()
{
    OpenRecent1 = new QMenu(QStringLiteral("Open Recent"), Nfile);
    OpenRecent1->setObjectName(QStringLiteral("OpenRecent1"));
    OpenRecent1->setToolTipsVisible(true);
    Nfile->insertMenu(Save1, OpenRecent1);
    Nfile->insertSeparator(Save1);
    ClearRecent1 = new TMenuItem(OpenRecent1, "ClearRecent1", QStringLiteral("Clear Menu"));
    OpenRecent1->addAction(ClearRecent1);
    ClearRecent1->OnClick = [this](TObject *) {
        setRecentFiles({});
        recentFilesChanged();
    };

    SaveSteps1 = new TMenuItem(Nfile, "SaveSteps1", QStringLiteral("Save Steps…"));
    SaveSteps1->OnClick = [this](TObject *sender) { SaveSteps1Click(sender); };
    const QList<QAction *> items = Nfile->actions();
    Nfile->insertAction(items.value(items.indexOf(Save1) + 1), SaveSteps1);
    Nfile->insertSeparator(N3);
    SaveStepsDialog1 = std::make_unique<TSaveDialog>(this, TFileDialog::Kind::Save,
                                                     QStringLiteral("Shell scripts (*.sh);;All files (*)"));
    SaveStepsDialog1->SetTitle(QStringLiteral("Save Steps"));
    recentFilesChanged();
}

// One item per file, numbered; a name that two files share shows its folder.
void TForm1::recentFilesChanged()
{
    // Taken off the menu now, destroyed once the event that may be running
    // one of them is over.
    for (QAction *action : OpenRecent1->actions())
        if (action != ClearRecent1) {
            OpenRecent1->removeAction(action);
            action->setParent(nullptr);
            action->deleteLater();
        }
    const QStringList files = recentFiles();
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        const QString shown = names.count(names[i]) > 1 ? QDir::toNativeSeparators(file) : names[i];
        auto *item = new TMenuItem(OpenRecent1, qPrintable(QStringLiteral("RecentFile%1").arg(i + 1)),
                                   QStringLiteral("&%1 %2").arg(i + 1).arg(QString(shown).replace(QLatin1Char('&'), QLatin1String("&&"))));
        item->setToolTip(QDir::toNativeSeparators(file));
        item->OnClick = [this, file](TObject *) { openRecent(file); };
        OpenRecent1->insertAction(ClearRecent1, item);
    }
    if (!files.isEmpty())
        OpenRecent1->insertSeparator(ClearRecent1);
    ClearRecent1->setEnabled(!files.isEmpty());
}

void TForm1::openRecent(const QString &path)
{
    if (busy_)
        return;
    clearNote();
    if (!pixtarel::fileExists(path)) {
        QStringList files = recentFiles();
        files.removeAll(path);
        setRecentFiles(files);
        recentFilesChanged();
        throw Exception(QStringLiteral("Cannot open \"%1\": the file no longer exists. It was taken off Open Recent.")
                            .arg(QFileInfo(path).fileName()));
    }
    openPicture(path);
}

void TForm1::saveShown(const QString &path, const pixtarel::PixelRows &shown)
{
    pixtarel::setPngLevel(pixtarel::pngLevelSetting());
    pixtarel::saveTable(shown, path);
}

// File, Export Regions...: the regions the right view shows, as
// comma-separated values.
void TForm1::ExportRegions1Click(TObject *)
{
    if (!document().regions()) {
        TApplication::MessageBox(QStringLiteral("There are no regions to export: run Binary Image Labeling first."),
                                 QStringLiteral("Export Regions"));
        return;
    }
    QString path;
    if (chooseRegionsFile) {
        path = chooseRegionsFile();
    } else {
        const QFileInfo picture(document().path());
        const QString offered = picture.absoluteDir().filePath(picture.completeBaseName() + QStringLiteral("-regions.csv"));
        path = pixtarel::chosenName(QFileDialog::getSaveFileName(this, QStringLiteral("Export Regions"), offered,
                                                                 QStringLiteral("Comma-separated values (*.csv);;All files (*)")));
    }
    if (!path.isEmpty())
        document().exportRegions(path);
}

void TForm1::CloseClick(TObject *)
{
    Close();
}
