// Small controls of the window: progress bar, edit box, button. Each keeps
// Qt's widget and adds the placement calls the form uses.
#pragma once

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <functional>

// Placement shared by the controls: position and visibility.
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
    using TControl::TControl;
    QString Text() const { return text(); }
};

class TButton : public TControl<QPushButton> {
public:
    TButton(QWidget *parent, const char *name, QRect bounds, const QString &caption);
    std::function<void(QObject *)> OnClick;
};
