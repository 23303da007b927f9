// The main menu: top-level menus, sub-menus and command items. Every item
// carries its object name, so it can be found and triggered by name.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <functional>

using TObject = QObject; // the sender of an event

class TMenuItem : public QAction {
public:
    TMenuItem(QObject *parent, const char *name, const QString &caption);
    std::function<void(TObject *)> OnClick;
};

class TMainMenu {
public:
    explicit TMainMenu(QMenuBar *bar) : bar_(bar) {}
    // A top-level menu, or a sub-menu of one.
    QMenu *AddMenu(const char *name, const QString &caption, QMenu *parent = nullptr);
    TMenuItem *AddItem(QMenu *menu, const char *name, const QString &caption);

private:
    QMenuBar *bar_;
};
