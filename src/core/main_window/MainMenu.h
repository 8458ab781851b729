#pragma once

#include "Countdown.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The main window's menu, for running sale after sale without restarting the program: pause,
// restart, the length of a count, always on top, full screen, remembered settings, about. Each
// front end builds it from this description (a right-click menu; on Windows also the system
// menu), and every item's shortcut works without the menu as well.
namespace tikora::main_menu {

enum class Command { PauseContinue, Restart, Length, CustomLength, AlwaysOnTop, FullScreen, Remember, About };

enum class ItemKind { Command, Submenu, Separator };

// Ctrl with a letter or digit, or a function key alone.
struct Shortcut {
    bool control = false;
    char key = 0;        // 'A'–'Z' or '0'–'9'; 0 for a function key
    int functionKey = 0; // n of Fn
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// "Ctrl+P", "F11": as menus show it, and as Qt reads a key sequence in its portable form.
std::string shortcutText(const Shortcut& shortcut);

struct MenuItem {
    ItemKind kind = ItemKind::Command;
    // The command id, unique in the whole menu, as Windows menus and accelerators carry it: a
    // multiple of 16 below 0xF000, so that the item may go into the system menu too (Windows
    // keeps the low four bits of a system command for itself). 0 for submenus and separators.
    int id = 0;
    Command command = Command::About;
    const char* text = ""; // UTF-8
    // Shown instead of text while the count is paused.
    const char* pausedText = nullptr;
    Shortcut shortcut;
    bool checkable = false;
    // Checkable items of a submenu that exclude each other: one length is chosen at a time.
    bool exclusive = false;
    int minutes = 0; // for Command::Length
    std::span<const MenuItem> submenu;
};

// clang-format off
inline constexpr MenuItem kLengthItems[] = {
    {.id = 0x1100, .command = Command::Length, .text = "1 分钟", .shortcut = {true, '1'}, .checkable = true,
     .exclusive = true, .minutes = 1},
    {.id = 0x1110, .command = Command::Length, .text = "3 分钟", .shortcut = {true, '2'}, .checkable = true,
     .exclusive = true, .minutes = 3},
    {.id = 0x1120, .command = Command::Length, .text = "5 分钟", .shortcut = {true, '3'}, .checkable = true,
     .exclusive = true, .minutes = 5},
    {.id = 0x1130, .command = Command::Length, .text = "10 分钟", .shortcut = {true, '4'}, .checkable = true,
     .exclusive = true, .minutes = 10},
    {.id = 0x1140, .command = Command::Length, .text = "15 分钟", .shortcut = {true, '5'}, .checkable = true,
     .exclusive = true, .minutes = 15},
    {.id = 0x1150, .command = Command::Length, .text = "20 分钟", .shortcut = {true, '6'}, .checkable = true,
     .exclusive = true, .minutes = 20},
    {.id = 0x1160, .command = Command::Length, .text = "30 分钟", .shortcut = {true, '7'}, .checkable = true,
     .exclusive = true, .minutes = 30},
    {.id = 0x1170, .command = Command::Length, .text = "45 分钟", .shortcut = {true, '8'}, .checkable = true,
     .exclusive = true, .minutes = 45},
    {.id = 0x1180, .command = Command::Length, .text = "60 分钟", .shortcut = {true, '9'}, .checkable = true,
     .exclusive = true, .minutes = 60},
    {.kind = ItemKind::Separator},
    {.id = 0x1200, .command = Command::CustomLength, .text = "自定义…", .shortcut = {true, '0'}, .checkable = true,
     .exclusive = true},
};

inline constexpr MenuItem kItems[] = {
    {.id = 0x1000, .command = Command::PauseContinue, .text = "暂停", .pausedText = "继续", .shortcut = {true, 'P'}},
    {.id = 0x1010, .command = Command::Restart, .text = "重新开始", .shortcut = {true, 'R'}},
    {.kind = ItemKind::Submenu, .text = "倒计时时长", .submenu = kLengthItems},
    {.kind = ItemKind::Separator},
    {.id = 0x1300, .command = Command::AlwaysOnTop, .text = "窗口置顶", .shortcut = {true, 'T'}, .checkable = true},
    {.id = 0x1310, .command = Command::FullScreen, .text = "全屏", .shortcut = {.functionKey = 11}, .checkable = true},
    {.kind = ItemKind::Separator},
    {.id = 0x1320, .command = Command::Remember, .text = "记住标题和背景", .shortcut = {true, 'M'},
     .checkable = true},
    {.kind = ItemKind::Separator},
    {.id = 0x1330, .command = Command::About, .text = "关于", .shortcut = {.functionKey = 1}},
};
// clang-format on

// What the items show depends on.
struct Situation {
    countdown::State state = countdown::State::Idle;
    int lengthMinutes = countdown::Countdown::kDesignMinutes;
    bool alwaysOnTop = false;
    bool fullScreen = false;
    bool remembering = false;
    // There is a store to remember to.
    bool canRemember = true;
};

struct ItemState {
    std::string_view text;
    bool enabled = true;
    bool checked = false;
    friend bool operator==(const ItemState&, const ItemState&) = default;
};

// What a command item shows in `situation`.
ItemState stateOf(const MenuItem& item, const Situation& situation);

// The item with that command id, anywhere in the menu; null for none.
const MenuItem* findItem(int id);

// One of the lengths the submenu lists.
bool isListedLength(int minutes);

// Restarting while a count is under way asks first, so that a stray click during a live sale
// cannot reset the clock; idle or after time-up it acts at once. Yes/no, No by default.
inline constexpr std::string_view kRestartQuestion =
    "倒计时正在进行，确定要重新开始吗？\n当前的倒计时将停止并回到开始的时间。";

// The custom length dialog: one field for whole minutes.
inline constexpr std::string_view kCustomLengthCaption = "自定义倒计时时长";
inline constexpr std::string_view kCustomLengthPrompt = "倒计时时长（1 到 99 分钟）：";

// Whole minutes from what was typed, or nothing when it is not one of 1 to 99. Digits may be
// ASCII or full width (as a Chinese input method types them), with spaces around.
std::optional<int> parseMinutes(std::string_view typed);

// Why a typed length was refused, and that `kept` minutes stay.
std::string lengthRefusal(int kept);

// The about box: program name, version and licence.
inline constexpr std::string_view kAboutCaption = "关于 Tikora软件";
std::string aboutText(std::string_view version);
// The licence in full, as the program's LICENSE file has it.
extern const std::string_view kLicence;

} // namespace tikora::main_menu
