// The Edit menu and the Steps dock: the history of the document, undone
// and redone whole, and what closing the window would lose.
#include "shell/Unit1.h"

#include "document/BatchLine.h"
#include "fileio/FileNames.h"
#include "shell/HistogramDock.h"
#include "shell/ShowPixels.h"
#include "shell/StepsDock.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>

using namespace pixtarel;

void TForm1::buildEditMenu()
{
    EditMenu1 = MainMenu1->AddMenu("EditMenu1", QStringLiteral("Edit"));
    Undo1 = MainMenu1->AddItem(EditMenu1, "Undo1", QStringLiteral("Undo"));
    Undo1->setShortcuts(QKeySequence::Undo);
    Undo1->OnClick = [this](TObject *) { undo(); };
    Redo1 = MainMenu1->AddItem(EditMenu1, "Redo1", QStringLiteral("Redo"));
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    Redo1->setShortcuts(redoKeys);
    Redo1->OnClick = [this](TObject *) { redo(); };
    EditMenu1->addSeparator();
    CopyCommand1 = MainMenu1->AddItem(EditMenu1, "CopyCommand1", QStringLiteral("Copy as Command"));
    CopyCommand1->OnClick = [this](TObject *) { QGuiApplication::clipboard()->setText(batchCommand()); };
    CopyPicture1 = MainMenu1->AddItem(EditMenu1, "CopyPicture1", QStringLiteral("Copy Picture"));
    CopyPicture1->setShortcuts(QKeySequence::Copy);
    CopyPicture1->OnClick = [this](TObject *) {
        if (!document_.rightView().empty())
            QGuiApplication::clipboard()->setImage(Image_Cur->Picture()->Bitmap()->image());
    };

    Steps = new StepsDock(this);
    addDockWidget(Qt::RightDockWidgetArea, Steps);
    Steps->hide();
    Steps->onUndo = [this] { TApplication::Call([this] { undo(); }); };
    Steps->onRedo = [this] { TApplication::Call([this] { redo(); }); };
}

QString TForm1::batchCommand() const
{
    const QFileInfo opened(document_.path());
    const QString saveAs = opened.completeBaseName() + QStringLiteral("-result.bmp");
    return shellLine(QStringList{QStringLiteral("pixtarel-batch")} + batchArguments(document_, saveAs));
}

void TForm1::undo()
{
    if (busy_ || !document_.canUndo())
        return;
    document_.undo();
    showDocument();
}

void TForm1::redo()
{
    if (busy_ || !document_.canRedo())
        return;
    document_.redo();
    showDocument();
}

void TForm1::showDocument()
{
    clearNote();
    const PixelRows &loaded = document_.loaded();
    if (loaded.present())
        showTable(*Image_Org, loaded, loaded.width(), loaded.height(), ViewSize::Follow);
    else
        Image_Org->Picture()->Bitmap()->Share(QImage());
    const PixelRows &right = document_.rightView();
    if (right.present())
        showTable(*Image_Cur, right, right.width(), right.height(), ViewSize::Follow);
    else
        Image_Cur->Picture()->Bitmap()->Share(QImage());
    Image_Cur->SetLeft(Image_Org->Left() + Image_Org->Width() + 20);
    ProgressBar1->SetMax(document_.width() * document_.height());
    StatusBar1->Panels(0)->SetText(document_.count() ? labelNumberText(*document_.count()) : QString());
    loadedViewChanged();
    rightViewChanged();
    documentChanged();
}

// "coffee.png — 600 × 400 — 4×", marked while a result is unsaved.
void TForm1::documentChanged()
{
    const Zoom zoom = Views()->zoom();
    const QString factor = zoom.step >= 0 ? QStringLiteral("%1×").arg(1 << zoom.step)
                                          : QStringLiteral("1/%1×").arg(1 << -zoom.step);
    if (document_.loaded().present()) {
        setWindowTitle(QStringLiteral("%1[*] — %2 × %3 — %4")
                           .arg(shownName(QFileInfo(document_.path()).fileName()))
                           .arg(document_.width())
                           .arg(document_.height())
                           .arg(factor));
        setWindowModified(document_.unsaved());
    } else {
        setWindowTitle(zoom.step == 0 ? QStringLiteral("Pixtarel") : QStringLiteral("Pixtarel — %1").arg(factor));
    }
    if (Undo1) {
        Undo1->setEnabled(!busy_ && document_.canUndo());
        Redo1->setEnabled(!busy_ && document_.canRedo());
        CopyCommand1->setEnabled(document_.loaded().present());
        CopyPicture1->setEnabled(!document_.rightView().empty());
    }
    if (Steps)
        Steps->showHistory(document_);
    if (emptyHint_)
        emptyHint_->setVisible(!document_.loaded().present());
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!document_.unsaved()) {
        event->accept();
        return;
    }
    switch (TApplication::AskToSave(QStringLiteral("The right view holds a result that has not been saved.\n"
                                                   "Do you want to save it before closing?"),
                                    QStringLiteral("Close"))) {
    case TApplication::Answer::Save:
        TApplication::Call([this] { Save1Click(nullptr); });
        if (document_.unsaved()) // the save was cancelled or failed
            event->ignore();
        else
            event->accept();
        return;
    case TApplication::Answer::Discard:
        event->accept();
        return;
    case TApplication::Answer::Cancel:
        event->ignore();
        return;
    }
}
