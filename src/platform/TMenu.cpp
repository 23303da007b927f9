#include "platform/TMenu.h"

#include "platform/TApplication.h"

TMenuItem::TMenuItem(QObject *parent, const char *name, const QString &caption) : QAction(caption, parent)
{
    setObjectName(QString::fromLatin1(name));
    // The handler runs from a copy: it may rebuild the menu that holds this
    // item (Open Recent does), destroying the item and its OnClick.
    connect(this, &QAction::triggered, this, [this] {
        if (const std::function<void(TObject *)> handler = OnClick)
            TApplication::Call([this, &handler] { handler(this); });
    });
}

QMenu *TMainMenu::AddMenu(const char *name, const QString &caption, QMenu *parent)
{
    QMenu *menu = parent ? parent->addMenu(caption) : bar_->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

TMenuItem *TMainMenu::AddItem(QMenu *menu, const char *name, const QString &caption)
{
    auto *item = new TMenuItem(menu, name, caption);
    menu->addAction(item);
    return item;
}
