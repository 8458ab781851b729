#include "MainWindowMenu.h"

#include "Text.h"

#include <string>

namespace tikora {

using main_menu::ItemKind;
using main_menu::MenuItem;

namespace {

// What a menu shows: the text, then the shortcut after a tab, right-aligned by Windows.
std::wstring menuText(std::string_view text, const MenuItem& item)
{
    return forms::widen(text) + L"\t" + forms::widen(main_menu::shortcutText(item.shortcut));
}

void append(HMENU menu, std::span<const MenuItem> items)
{
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case ItemKind::Separator:
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            break;
        case ItemKind::Submenu: {
            HMENU submenu = CreatePopupMenu();
            append(submenu, item.submenu);
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                        forms::widen(item.text).c_str());
            break;
        }
        case ItemKind::Command: {
            const std::wstring text = menuText(item.text, item);
            AppendMenuW(menu, MF_STRING, UINT_PTR(item.id), text.c_str());
            if (item.exclusive) {
                // A round mark, as for choices that exclude each other.
                MENUITEMINFOW info{sizeof(info)};
                info.fMask = MIIM_FTYPE;
                info.fType = MFT_STRING | MFT_RADIOCHECK;
                SetMenuItemInfoW(menu, UINT(item.id), FALSE, &info);
            }
            break;
        }
        }
    }
}

void updateItems(HMENU menu, std::span<const MenuItem> items, const main_menu::Situation& situation)
{
    for (const MenuItem& item : items) {
        if (item.kind == ItemKind::Submenu)
            updateItems(menu, item.submenu, situation);
        if (item.kind != ItemKind::Command)
            continue;
        const main_menu::ItemState state = main_menu::stateOf(item, situation);
        if (item.pausedText) {
            const std::wstring text = menuText(state.text, item);
            wchar_t shown[64] = {};
            GetMenuStringW(menu, UINT(item.id), shown, int(std::size(shown)), MF_BYCOMMAND);
            if (text != shown) {
                MENUITEMINFOW info{sizeof(info)};
                info.fMask = MIIM_STRING;
                info.dwTypeData = const_cast<wchar_t*>(text.c_str());
                SetMenuItemInfoW(menu, UINT(item.id), FALSE, &info);
            }
        }
        EnableMenuItem(menu, UINT(item.id), MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
        if (item.checkable)
            CheckMenuItem(menu, UINT(item.id), MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

WORD virtualKey(const main_menu::Shortcut& shortcut)
{
    if (shortcut.functionKey)
        return WORD(VK_F1 + shortcut.functionKey - 1);
    // The virtual keys of letters and digits are their upper-case characters.
    return WORD(shortcut.key);
}

} // namespace

MainWindowMenu::MainWindowMenu(HWND window) : window_(window), popup_(CreatePopupMenu())
{
    append(popup_, main_menu::kItems);
    system_ = GetSystemMenu(window, FALSE);
    if (system_) {
        AppendMenuW(system_, MF_SEPARATOR, 0, nullptr);
        append(system_, main_menu::kItems);
    }
}

MainWindowMenu::~MainWindowMenu()
{
    // Its submenus go with it.
    DestroyMenu(popup_);
}

const MenuItem* MainWindowMenu::itemFor(int id)
{
    return main_menu::findItem(id);
}

std::vector<ACCEL> MainWindowMenu::shortcutKeys()
{
    std::vector<ACCEL> keys;
    const auto add = [&keys](std::span<const MenuItem> items, const auto& self) -> void {
        for (const MenuItem& item : items) {
            if (item.kind == ItemKind::Submenu)
                self(item.submenu, self);
            if (item.kind != ItemKind::Command)
                continue;
            const BYTE modifiers = item.shortcut.control ? FCONTROL : 0;
            keys.push_back({BYTE(FVIRTKEY | modifiers), virtualKey(item.shortcut), WORD(item.id)});
        }
    };
    add(main_menu::kItems, add);
    return keys;
}

void MainWindowMenu::update(const main_menu::Situation& situation)
{
    updateItems(popup_, main_menu::kItems, situation);
    if (system_)
        updateItems(system_, main_menu::kItems, situation);
}

void MainWindowMenu::popUp(POINT screen)
{
    // As the user's setting has it: the menu to the left of the point for left-handed use.
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    // The window must be in the foreground for the menu to close when the user clicks away.
    SetForegroundWindow(window_);
    TrackPopupMenuEx(popup_, align | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, window_, nullptr);
    PostMessageW(window_, WM_NULL, 0, 0);
}

} // namespace tikora
