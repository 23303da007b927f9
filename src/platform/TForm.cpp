/*
 * Stacks the client area and the bottom bar in a frame without margins.
 */
#include "platform/TForm.h"

#include <QVBoxLayout>

TForm::TForm(QWidget *owner) : QMainWindow(owner)
{
    frame_ = new QWidget(this);
    auto *layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(frame_);
}

void TForm::SetClientArea(QWidget *area, QWidget *client)
{
    area->setParent(frame_);
    // Index 0 keeps the area above the bar whichever is added first; stretch 1 gives it the spare
    // height.
    static_cast<QVBoxLayout *>(frame_->layout())->insertWidget(0, area, 1);
    client_ = client;
}

void TForm::SetBottomBar(QWidget *bar)
{
    bar->setParent(frame_);
    frame_->layout()->addWidget(bar);
}
