#include "platform/TForm.h"

#include "platform/ViewArea.h"

#include <QVBoxLayout>

TForm::TForm(QWidget *owner) : QMainWindow(owner)
{
    frame_ = new QWidget(this);
    auto *layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    views_ = new ViewArea(frame_);
    layout->addWidget(views_, 1);
    setCentralWidget(frame_);
}

QWidget *TForm::ClientArea() const
{
    return views_->client();
}

void TForm::SetBottomBar(QWidget *bar)
{
    bar->setParent(frame_);
    frame_->layout()->addWidget(bar);
}
