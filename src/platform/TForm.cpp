#include "platform/TForm.h"

#include <QScrollArea>
#include <QVBoxLayout>

TForm::TForm(QWidget *owner) : QMainWindow(owner)
{
    frame_ = new QWidget(this);
    auto *layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll_ = new QScrollArea(frame_);
    scroll_->setObjectName(QStringLiteral("ClientScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setBackgroundRole(QPalette::Window);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("ClientArea"));
    scroll_->setWidget(client_);
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_, 1);
    setCentralWidget(frame_);
}

void TForm::SetBottomBar(QWidget *bar)
{
    bar->setParent(frame_);
    frame_->layout()->addWidget(bar);
}
