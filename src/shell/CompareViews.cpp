// Looking at more than one pixel: the Line Profile dock, which follows the
// pinned pixel or a line dragged with Shift, and View, Difference, which
// shows |result - picture as loaded| in the right view without changing what
// the document holds.
#include "shell/Unit1.h"

#include "ops/measure/AbsDifference.h"
#include "shell/ProfileDock.h"
#include "shell/ShowPixels.h"

using namespace pixtarel;

void TForm1::buildProfileDock()
{
    Profile = new ProfileDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, Profile);
    Profile->hide();
    QAction *toggle = Profile->toggleViewAction();
    toggle->setObjectName(QStringLiteral("Profile1"));
    View1->addAction(toggle);
    Inspector->onPinned = [this](std::optional<QPoint> pixel) { Profile->follow(pixel); };
    Profile->watchViews(*Image_Org, *Image_Cur, [this](QPoint p) { return Inspector->tablePixelOf(p); });
    // Reading rows costs only when shown.
    QObject::connect(Profile, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            profileChanged();
    });
}

void TForm1::profileChanged()
{
    if (!Profile->isVisible())
        return;
    const PixelRows &right = difference_.present() ? difference_ : document_.rightView();
    Profile->showTables(document_.loaded(), right, [this](QPoint p) { return Inspector->rightPixelOf(p); });
}

void TForm1::buildDifferenceItems()
{
    Difference1 = MainMenu1->AddItem(View1, "Difference1", QStringLiteral("Difference"));
    Difference1->setCheckable(true);
    Difference1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    Difference1->OnClick = [this](TObject *) { showRightView(); };
    StretchDifference1 = MainMenu1->AddItem(View1, "StretchDifference1", QStringLiteral("Stretch the Difference"));
    StretchDifference1->setCheckable(true);
    StretchDifference1->setChecked(true);
    StretchDifference1->OnClick = [this](TObject *) {
        if (Difference1->isChecked())
            showRightView();
    };
}

// A way of showing, not a command: the document, its steps and what they
// wrote stay as they are; the view shows the difference (its largest value
// stretched to white, unless that is off) and the inspector reads the true one.
PixelRows TForm1::shownDifference() const
{
    PixelRows shown = difference_.clone();
    if (StretchDifference1->isChecked())
        stretchContrast(shown);
    return shown;
}

void TForm1::showDifference()
{
    const PixelRows &loaded = document_.loaded();
    const PixelRows &right = document_.rightView();
    if (Difference1->isChecked() && loaded.present() && right.present()
        && (loaded.width() != right.width() || loaded.height() != right.height())) {
        Difference1->setChecked(false);
        TApplication::MessageBox(QStringLiteral("The difference needs two pictures of one size: the right view is "
                                                "%1 × %2, the picture as loaded %3 × %4.")
                                     .arg(right.width())
                                     .arg(right.height())
                                     .arg(loaded.width())
                                     .arg(loaded.height()),
                                 QStringLiteral("Difference"));
    }
    if (!Difference1->isChecked() || !loaded.present() || !right.present()) {
        if (difference_.present()) {
            difference_ = PixelRows();
            Inspector->setRightTable(nullptr);
        }
        return;
    }
    difference_ = absDifference(right, loaded);
    showTable(*Image_Cur, shownDifference(), loaded.width(), loaded.height(), ViewSize::Follow);
    Inspector->setRightTable(&difference_);
}
