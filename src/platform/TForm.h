// The base of the program's window: a main window whose client area holds
// the two views, zoomed together and scrolled in step.
#pragma once

#include <QMainWindow>

class ViewArea;

class TForm : public QMainWindow {
public:
    explicit TForm(QWidget *owner);

    // Where the views and controls are placed, in client coordinates.
    QWidget *ClientArea() const;
    ViewArea *Views() const { return views_; }
    // Places a bar along the bottom edge, over the full width.
    void SetBottomBar(QWidget *bar);
    void Close() { close(); }

private:
    QWidget *frame_;
    ViewArea *views_;
};
