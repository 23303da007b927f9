// The base of the program's window: a main window with a client area over a
// bar along the bottom edge.
#pragma once

#include <QMainWindow>

class TForm : public QMainWindow {
public:
    explicit TForm(QWidget *owner);

    // Where the views and controls are placed, in client coordinates: the
    // widget given here, which area (the one placed in the window) holds.
    QWidget *ClientArea() const { return client_; }
    void SetClientArea(QWidget *area, QWidget *client);
    // Places a bar along the bottom edge, over the full width.
    void SetBottomBar(QWidget *bar);
    void Close() { close(); }

private:
    QWidget *frame_;
    QWidget *client_ = nullptr;
};
