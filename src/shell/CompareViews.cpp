// View, Difference: the right view shows |result - picture as loaded|
// without changing what the document holds; the session makes it, and every
// view and dock follows.
#include "shell/Unit1.h"

using namespace pixtarel;

void TForm1::buildDifferenceItems()
{
    Difference1 = MainMenu1->AddItem(View1, "Difference1", QStringLiteral("Difference"));
    Difference1->setCheckable(true);
    Difference1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    StretchDifference1 = MainMenu1->AddItem(View1, "StretchDifference1", QStringLiteral("Stretch the Difference"));
    StretchDifference1->setCheckable(true);
    StretchDifference1->setChecked(true);
    const auto differenceChosen = [this](TObject *) {
        session_.setDifference(Difference1->isChecked(), StretchDifference1->isChecked());
    };
    Difference1->OnClick = differenceChosen;
    StretchDifference1->OnClick = differenceChosen;
}
