#include "MainWindowMenu.h"

#include "Conversions.h"

#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace tikora {

using main_menu::ItemKind;
using main_menu::MenuItem;

MainWindowMenu::MainWindowMenu(QWidget& window) : QObject(&window), window_(window)
{
    menu_ = build(main_menu::kItems, new QMenu(&window));
}

QMenu* MainWindowMenu::build(std::span<const MenuItem> items, QMenu* menu)
{
    QActionGroup* group = nullptr;
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case ItemKind::Separator:
            menu->addSeparator();
            break;
        case ItemKind::Submenu: {
            QMenu* submenu = build(item.submenu, new QMenu(forms::toQString(item.text), menu));
            menu->addMenu(submenu);
            break;
        }
        case ItemKind::Command: {
            auto* action = new QAction(forms::toQString(item.text), menu);
            action->setShortcut(
                QKeySequence(forms::toQString(main_menu::shortcutText(item.shortcut)), QKeySequence::PortableText));
            action->setCheckable(item.checkable);
            if (item.exclusive) {
                if (!group)
                    group = new QActionGroup(menu);
                group->addAction(action);
            }
            connect(action, &QAction::triggered, this, [this, &item] {
                close();
                emit triggered(item);
            });
            menu->addAction(action);
            // The shortcut works with the menu closed.
            window_.addAction(action);
            actions_.insert(item.id, action);
            break;
        }
        }
    }
    return menu;
}

void MainWindowMenu::close()
{
    // Chosen with the mouse or keys the menu has closed already; chosen by assistive
    // technology through the item's action, it would stay open over what the item does.
    for (QMenu* menu : menu_->findChildren<QMenu*>())
        menu->hide();
    menu_->hide();
}

void MainWindowMenu::update(const main_menu::Situation& situation)
{
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        const main_menu::ItemState state = main_menu::stateOf(*main_menu::findItem(it.key()), situation);
        QAction* action = it.value();
        const QString text = forms::toQString(state.text);
        if (action->text() != text)
            action->setText(text);
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
}

} // namespace tikora
