#include "platform/TControls.h"

#include "platform/TApplication.h"

#include <algorithm>

TProgressBar::TProgressBar(QWidget *parent, const char *name, QRect bounds)
    : TControl(parent, name, bounds)
{
    setRange(0, 1000);
    setValue(0);
    setTextVisible(false);
}

void TProgressBar::SetPosition(long long position)
{
    setValue(static_cast<int>(std::clamp<long long>(position, minimum(), maximum())));
}

TButton::TButton(QWidget *parent, const char *name, QRect bounds, const QString &caption)
    : TControl(parent, name, bounds)
{
    setText(caption);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            TApplication::Call([this] { OnClick(this); });
    });
}
