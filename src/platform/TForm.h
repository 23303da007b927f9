// The base of the program's window: a main window whose client area
// scrolls, so pictures larger than the window can be seen whole.
#pragma once

#include <QMainWindow>

class QScrollArea;

class TForm : public QMainWindow {
public:
    explicit TForm(QWidget *owner);

    // Where the views and controls are placed, in client coordinates.
    QWidget *ClientArea() const { return client_; }
    // Places a bar along the bottom edge, over the full width.
    void SetBottomBar(QWidget *bar);
    void Close() { close(); }

private:
    QWidget *frame_;
    QScrollArea *scroll_;
    QWidget *client_;
};
