#pragma once

#include "MainMenu.h"

#include <QHash>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace tikora {

// The main window's right-click menu, built from its description. Every item is also an action
// of the window, so that its shortcut works with the menu closed.
class MainWindowMenu : public QObject {
    Q_OBJECT
public:
    explicit MainWindowMenu(QWidget& window);

    QMenu* menu() const { return menu_; }
    // The action of the item with that command id; null for none.
    QAction* action(int id) const { return actions_.value(id); }

    // Texts, checks and what is enabled, as the situation has them.
    void update(const main_menu::Situation& situation);

signals:
    void triggered(const main_menu::MenuItem& item);

private:
    void close();
    QMenu* build(std::span<const main_menu::MenuItem> items, QMenu* menu);

    QWidget& window_;
    QMenu* menu_ = nullptr;
    QHash<int, QAction*> actions_;
};

} // namespace tikora
