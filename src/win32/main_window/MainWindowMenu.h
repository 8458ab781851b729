#pragma once

#include "MainMenu.h"

#include <windows.h>

#include <vector>

namespace tikora {

// The main window's menu, built from its description twice: as the right-click menu and at
// the end of the window's system menu, so that Alt+Space reaches it too. Each item's command
// id is its WM_COMMAND id, and its WM_SYSCOMMAND id in the system menu; its shortcut is shown
// beside it and is one of shortcutKeys(), which work with the menu closed.
class MainWindowMenu {
public:
    explicit MainWindowMenu(HWND window);
    MainWindowMenu(const MainWindowMenu&) = delete;
    MainWindowMenu& operator=(const MainWindowMenu&) = delete;
    ~MainWindowMenu();

    // The item of a WM_COMMAND id, or of a WM_SYSCOMMAND with its low four bits cleared; null
    // for any other command.
    static const main_menu::MenuItem* itemFor(int id);
    // Every item's shortcut, for the window's accelerator table.
    static std::vector<ACCEL> shortcutKeys();

    // Texts, checks and what is enabled, as the situation has them, in both menus.
    void update(const main_menu::Situation& situation);

    // Opens the right-click menu at `screen`; the chosen item comes to the window as WM_COMMAND.
    void popUp(POINT screen);

private:
    HWND window_;
    HMENU popup_ = nullptr;
    // The window's own copy of the system menu, which the window destroys.
    HMENU system_ = nullptr;
};

} // namespace tikora
