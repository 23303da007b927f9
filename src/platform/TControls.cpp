/*
 * Sets up the controls and routes their Qt signals to the program's handlers through
 * TApplication::Call().
 */
#include "platform/TControls.h"

#include "platform/TApplication.h"

#include <algorithm>

void CallHandler(const std::function<void(QObject *)> &handler, QObject *sender)
{
    TApplication::Call([&] { handler(sender); });
}

TProgressBar::TProgressBar(QWidget *parent, const char *name, QRect bounds)
    : TControl(parent, name, bounds)
{
    setRange(0, 1000);
    setValue(0);
    setTextVisible(false);
}

void TProgressBar::SetPosition(long long position)
{
    // Clamped before narrowing: with the range 0 to 1000, 5000000000 becomes 1000 instead of
    // overflowing an int.
    setValue(static_cast<int>(std::clamp<long long>(position, minimum(), maximum())));
}

TEdit::TEdit(QWidget *parent, const char *name, QRect bounds) : TControl(parent, name, bounds)
{
    // OnReturn is looked up at each press, so it may be set or replaced after construction.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (OnReturn)
            CallHandler(OnReturn, this);
    });
}

TButton::TButton(QWidget *parent, const char *name, QRect bounds, const QString &caption)
    : TControl(parent, name, bounds)
{
    setText(caption);
    setAutoDefault(true); // Return presses the button while it has the focus, as Space does
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            CallHandler(OnClick, this);
    });
}
