// The window's own followers of the session: both views, the status bar's
// count, the title and the Edit menu. The docks follow it by themselves.
#include "shell/Unit1.h"

#include "fileio/FileNames.h"
#include "shell/ShowPixels.h"

#include <QFileInfo>
#include <QLabel>

using namespace pixtarel;

void TForm1::followSession()
{
    connect(&session_, &DocumentSession::loadedChanged, this, [this] { showLoadedView(); });
    connect(&session_, &DocumentSession::rightChanged, this, [this] { showRightView(); });
    connect(&session_, &DocumentSession::historyChanged, this, [this] { updateTitleAndActions(); });
    connect(&session_, &DocumentSession::rightChanged, this, [this] {
        if (!session_.previewed())
            PreviewCount1->hide(); // a change to the document ended the preview
    });
    connect(&session_, &DocumentSession::countChanged, this, [this] { showCount(); });
    connect(&session_, &DocumentSession::differenceRefused, this, [this](const QString &why) {
        Difference1->setChecked(false);
        TApplication::MessageBox(why, QStringLiteral("Difference"));
    });
}

// Open shows the picture as it reads it; other changes of the picture as
// loaded (Undo or Redo across an Open) show it here.
void TForm1::showLoadedView()
{
    const PixelRows &loaded = document().loaded();
    const std::shared_ptr<const void> shown = leftShows_.lock();
    if (!loaded.present())
        Image_Org->Picture()->Bitmap()->Share(QImage());
    else if (!shown || shown != loaded.owner())
        showTable(*Image_Org, loaded, loaded.width(), loaded.height(), ViewSize::Follow);
    leftShows_ = loaded.owner();
    Image_Cur->SetLeft(Image_Org->Left() + Image_Org->Width() + 20);
    // With no picture (Undo back past the first Open) the bar keeps its
    // range: a range of 0 would draw it as busy.
    if (loaded.present())
        ProgressBar1->SetMax(document().width() * document().height());
}

void TForm1::showRightView()
{
    if (session_.stepping()) { // the frame stepped to, until Step Through lets go
        paintStepRows(0, session_.stepFrame().height() - 1);
        return;
    }
    const PixelRows &right = session_.shownRight();
    TBitmap &bitmap = *Image_Cur->Picture()->Bitmap();
    if (!right.present())
        bitmap.Share(QImage());
    else if (right.sharesWith(document().loaded()) && leftShows_.lock() == right.owner())
        bitmap.Share(Image_Org->Picture()->Bitmap()->image()); // both views show one picture, held once
    else if (!right.empty())
        showTable(*Image_Cur, right, right.width(), right.height(), ViewSize::Follow);
    Image_Cur->setOutline({});
}

// The classic count stays after an Open, as it always has, but once the
// right view no longer shows the labeling it counted, it is greyed and says
// whose it is.
void TForm1::showCount()
{
    const auto &count = document().count();
    TStatusPanel *panel = StatusBar1->Panels(0);
    panel->SetText(count ? labelNumberText(*count) : QString());
    const QString origin = document().countOrigin();
    panel->SetDimmed(!origin.isEmpty());
    panel->SetNote(origin);
}

// "coffee.png — 600 × 400 — 4×", marked while a result is unsaved.
void TForm1::updateTitleAndActions()
{
    const Zoom zoom = Views()->zoom();
    const QString factor = zoom.step >= 0 ? QStringLiteral("%1×").arg(1 << zoom.step)
                                          : QStringLiteral("1/%1×").arg(1 << -zoom.step);
    const Document &shown = document();
    if (shown.loaded().present()) {
        setWindowTitle(QStringLiteral("%1[*] — %2 × %3 — %4")
                           .arg(pixtarel::shownName(shown.pictureName()))
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(factor));
        setWindowModified(shown.unsaved());
    } else {
        setWindowTitle(zoom.step == 0 ? QStringLiteral("Pixtarel") : QStringLiteral("Pixtarel — %1").arg(factor));
    }
    if (Undo1) {
        Undo1->setEnabled(!busy_ && shown.canUndo());
        Redo1->setEnabled(!busy_ && shown.canRedo());
        CopyCommand1->setEnabled(shown.loaded().present());
        CopyPicture1->setEnabled(!shown.rightView().empty());
        UseResult1->setEnabled(!busy_ && shown.canUseResult());
    }
    if (emptyHint_)
        emptyHint_->setVisible(!shown.loaded().present());
}
