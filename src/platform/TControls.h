// Small controls of the window: progress bar, edit box, button. Each keeps
// Qt's widget and adds the placement calls the form uses.
#pragma once

#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <functional>

// Runs a control's event handler as every handler runs: what it throws is
// shown, and the program goes on.
void CallHandler(const std::function<void(QObject *)> &handler, QObject *sender);

// Placement shared by the controls: position and visibility; and Escape,
// which the control hands to OnEscape while it has the focus.
template <class Widget>
class TControl : public Widget {
public:
    TControl(QWidget *parent, const char *name, QRect bounds) : Widget(parent)
    {
        this->setObjectName(QString::fromLatin1(name));
        this->setGeometry(bounds);
    }
    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    bool Visible() const { return !this->isHidden(); }
    void SetVisible(bool visible) { this->setVisible(visible); }
    void Show() { this->setVisible(true); }
    void Hide() { this->setVisible(false); }

    std::function<void(QObject *)> OnEscape; // unset, Escape goes on to the parent

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (OnEscape && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            CallHandler(OnEscape, this);
            return;
        }
        Widget::keyPressEvent(event);
    }
};

class TProgressBar : public TControl<QProgressBar> {
public:
    TProgressBar(QWidget *parent, const char *name, QRect bounds);
    int Max() const { return maximum(); }
    void SetMax(int max) { setMaximum(max); }
    int Position() const { return value(); }
    // Held within the bar's range, as a step past the end would be.
    void SetPosition(long long position);
};

class TEdit : public TControl<QLineEdit> {
public:
    TEdit(QWidget *parent, const char *name, QRect bounds);
    QString Text() const { return text(); }
    std::function<void(QObject *)> OnReturn; // Return or Enter pressed in the box
};

class TButton : public TControl<QPushButton> {
public:
    TButton(QWidget *parent, const char *name, QRect bounds, const QString &caption);
    std::function<void(QObject *)> OnClick;
};
