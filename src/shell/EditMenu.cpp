// The Edit menu and the Steps dock: the history of the document, undone
// and redone whole, and what closing the window would lose.
#include "shell/Unit1.h"

#include "core/OpaqueCopy.h"
#include "document/BatchLine.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>

using namespace pixtarel;

// MainMenu1, EditMenu1 and UseResult1 must exist before this is called.
void TForm1::buildEditMenu()
{
    // The menu and Use Result's item come from the command table; the
    // history's items go above it.
    EditMenu1->removeAction(UseResult1);
    Undo1 = MainMenu1->AddItem(EditMenu1, "Undo1", QStringLiteral("Undo"));
    Undo1->setShortcuts(QKeySequence::Undo);
    Undo1->OnClick = [this](TObject *) { undo(); };
    Redo1 = MainMenu1->AddItem(EditMenu1, "Redo1", QStringLiteral("Redo"));
    // Where the platform's own redo keys lack Ctrl+Y it is added beside them, and the test keeps
    // it from being listed twice.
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
        if (document().rightView().empty())
            return;
        if (!session_.stepping()) {
            QGuiApplication::clipboard()->setImage(Image_Cur->Picture()->Bitmap()->image());
            return;
        }
        // While stepping the view paints pixels not yet computed pale; the
        // copy is the frame itself, as the batch tool writes it.
        const PixelRows &frame = session_.stepFrame();
        QImage copy(frame.width(), frame.height(), QImage::Format_RGB32);
        // QImage reports a failed allocation by being null rather than by throwing, so this has to
        // be asked before any row is written.
        if (copy.isNull()) {
            showNote(QStringLiteral("There is not enough memory to copy the picture; nothing has changed."));
            return;
        }
        for (int y = 0; y < frame.height(); ++y)
            copyOpaque(frame[y], copy.scanLine(y), static_cast<std::size_t>(frame.width()));
        QGuiApplication::clipboard()->setImage(copy);
    };
    EditMenu1->addSeparator();
    // Added back last so that it ends up below the history and copy items; removeAction() took it
    // out of the menu without deleting it.
    EditMenu1->addAction(UseResult1);
}

void TForm1::UseResult1Click(TObject *)
{
    if (busy_)
        return;
    if (!document().canUseResult()) {
        showNote(QStringLiteral("There is no result to use as the picture: run a command first."));
        return;
    }
    // Read before useResult(), which makes the difference again and may leave none on show.
    const bool difference = session_.differenceShown();
    session_.useResult();
    showNote(QStringLiteral("%1 is now the picture the commands read%2.")
                 .arg(document().pictureName(),
                      difference ? QStringLiteral(": the result itself, not the difference shown") : QString()));
}

QString TForm1::batchCommand() const
{
    const QFileInfo opened(document().path());
    // Only the last suffix is dropped, so scan.old.bmp gives scan.old-result.bmp. The name has no
    // folder, so it is relative to wherever the command is run.
    const QString saveAs = opened.completeBaseName() + QStringLiteral("-result.bmp");
    return shellLine(QStringList{QStringLiteral("pixtarel-batch")} + batchArguments(document(), saveAs));
}

void TForm1::undo()
{
    // The session asks canUndo() as well; asking here keeps the note on screen when there is
    // nothing to undo.
    if (busy_ || !document().canUndo())
        return;
    clearNote();
    session_.undo();
}

void TForm1::redo()
{
    // Tested ahead of clearNote() for the same reason as in undo().
    if (busy_ || !document().canRedo())
        return;
    clearNote();
    session_.redo();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // With nothing unsaved the window closes without a question; otherwise each answer below must
    // accept or ignore the event, as that alone decides whether the window closes.
    if (!document().unsaved()) {
        event->accept();
        return;
    }
    switch (TApplication::AskToSave(QStringLiteral("The right view holds a result that has not been saved.\n"
                                                   "Do you want to save it before closing?"),
                                    QStringLiteral("Close"))) {
    case TApplication::Answer::Save:
        // Save1Click hands back no outcome, so unsaved() is asked again afterwards. The save must
        // therefore have run its course by the time Call returns.
        TApplication::Call([this] { Save1Click(nullptr); });
        if (document().unsaved()) // the save was cancelled or failed
            event->ignore();
        else
            event->accept();
        return;
    // Closes with the result still unsaved, as the user chose.
    case TApplication::Answer::Discard:
        event->accept();
        return;
    case TApplication::Answer::Cancel:
        event->ignore();
        return;
    }
}
