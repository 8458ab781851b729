// The main window's menu as described for both front ends, with no Qt reachable.

#if __has_include(<QtCore/qglobal.h>) || __has_include(<QString>)
#error "Qt is on the include path of the core test"
#endif

#include "MainMenu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tikora;
using namespace tikora::main_menu;
using countdown::State;

namespace {

std::vector<const MenuItem*> commandItems(std::span<const MenuItem> items = kItems)
{
    std::vector<const MenuItem*> found;
    for (const MenuItem& item : items) {
        if (item.kind == ItemKind::Command)
            found.push_back(&item);
        const auto inner = commandItems(item.submenu);
        found.insert(found.end(), inner.begin(), inner.end());
    }
    return found;
}

// The menu as a reader sees it: "-" for a separator, a submenu's items indented.
std::vector<std::string> outline(std::span<const MenuItem> items, const std::string& indent = "")
{
    std::vector<std::string> lines;
    for (const MenuItem& item : items) {
        if (item.kind == ItemKind::Separator) {
            lines.push_back(indent + "-");
            continue;
        }
        std::string line = indent + item.text;
        if (item.kind == ItemKind::Command)
            line += " " + shortcutText(item.shortcut) + (item.checkable ? " [ ]" : "");
        lines.push_back(line);
        const auto inner = outline(item.submenu, indent + "  ");
        lines.insert(lines.end(), inner.begin(), inner.end());
    }
    return lines;
}

} // namespace

TEST(MainMenu, ItemsTextsAndShortcuts)
{
    const std::vector<std::string> expected{
        "暂停 Ctrl+P",
        "重新开始 Ctrl+R",
        "倒计时时长",
        "  1 分钟 Ctrl+1 [ ]",
        "  3 分钟 Ctrl+2 [ ]",
        "  5 分钟 Ctrl+3 [ ]",
        "  10 分钟 Ctrl+4 [ ]",
        "  15 分钟 Ctrl+5 [ ]",
        "  20 分钟 Ctrl+6 [ ]",
        "  30 分钟 Ctrl+7 [ ]",
        "  45 分钟 Ctrl+8 [ ]",
        "  60 分钟 Ctrl+9 [ ]",
        "  -",
        "  自定义… Ctrl+0 [ ]",
        "-",
        "窗口置顶 Ctrl+T [ ]",
        "全屏 F11 [ ]",
        "-",
        "记住标题和背景 Ctrl+M [ ]",
        "-",
        "关于 F1",
    };
    EXPECT_EQ(outline(kItems), expected);
}

// Ids that Windows menus, accelerators and the system menu can all carry, each finding its item.
TEST(MainMenu, CommandIdsAndShortcutsAreUnique)
{
    std::set<int> ids;
    std::set<std::string> shortcuts;
    for (const MenuItem* item : commandItems()) {
        SCOPED_TRACE(item->text);
        EXPECT_GT(item->id, 0);
        EXPECT_LT(item->id, 0xF000);
        EXPECT_EQ(item->id % 16, 0) << "the system menu keeps the low four bits";
        EXPECT_TRUE(ids.insert(item->id).second);
        EXPECT_TRUE(shortcuts.insert(shortcutText(item->shortcut)).second);
        EXPECT_EQ(findItem(item->id), item);
    }
    EXPECT_EQ(findItem(0), nullptr);
    EXPECT_EQ(findItem(0x1001), nullptr);
    // F11 is the full screen the window had before the menu; Esc stays its way out.
    for (const MenuItem* item : commandItems()) {
        if (item->command == Command::FullScreen) {
            EXPECT_EQ(item->shortcut, (Shortcut{.functionKey = 11}));
        }
    }
}

TEST(MainMenu, ListedLengths)
{
    std::vector<int> minutes;
    for (const MenuItem& item : kLengthItems)
        if (item.command == Command::Length)
            minutes.push_back(item.minutes);
    EXPECT_EQ(minutes, (std::vector<int>{1, 3, 5, 10, 15, 20, 30, 45, 60}));
    EXPECT_TRUE(isListedLength(10));
    EXPECT_FALSE(isListedLength(7));
}

struct StateCase {
    const char* name;
    Command command;
    int minutes; // of the item, for Length
    Situation situation;
    ItemState expected;
};

class ItemStates : public testing::TestWithParam<StateCase> {};

TEST_P(ItemStates, FollowTheSituation)
{
    const StateCase& c = GetParam();
    const MenuItem* item = nullptr;
    for (const MenuItem* candidate : commandItems())
        if (candidate->command == c.command && candidate->minutes == c.minutes)
            item = candidate;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(stateOf(*item, c.situation), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(MainMenu, ItemStates, testing::Values(
    StateCase{"pauseIdle", Command::PauseContinue, 0, {.state = State::Idle}, {"暂停", false, false}},
    StateCase{"pauseRunning", Command::PauseContinue, 0, {.state = State::Running}, {"暂停", true, false}},
    StateCase{"continuePaused", Command::PauseContinue, 0, {.state = State::Paused}, {"继续", true, false}},
    StateCase{"pauseFinished", Command::PauseContinue, 0, {.state = State::Finished}, {"暂停", false, false}},
    StateCase{"restartAlways", Command::Restart, 0, {.state = State::Finished}, {"重新开始", true, false}},
    StateCase{"designLengthChecked", Command::Length, 10, {}, {"10 分钟", true, true}},
    StateCase{"otherLengthUnchecked", Command::Length, 5, {}, {"5 分钟", true, false}},
    StateCase{"chosenLengthChecked", Command::Length, 5, {.lengthMinutes = 5}, {"5 分钟", true, true}},
    StateCase{"customUnchecked", Command::CustomLength, 0, {.lengthMinutes = 60}, {"自定义…", true, false}},
    StateCase{"customChecked", Command::CustomLength, 0, {.lengthMinutes = 7}, {"自定义…", true, true}},
    StateCase{"onTop", Command::AlwaysOnTop, 0, {.alwaysOnTop = true}, {"窗口置顶", true, true}},
    StateCase{"notOnTop", Command::AlwaysOnTop, 0, {}, {"窗口置顶", true, false}},
    StateCase{"fullScreen", Command::FullScreen, 0, {.fullScreen = true}, {"全屏", true, true}},
    StateCase{"remembering", Command::Remember, 0, {.remembering = true}, {"记住标题和背景", true, true}},
    StateCase{"notRemembering", Command::Remember, 0, {}, {"记住标题和背景", true, false}},
    StateCase{"nowhereToRemember", Command::Remember, 0, {.canRemember = false}, {"记住标题和背景", false, false}},
    StateCase{"about", Command::About, 0, {.state = State::Paused}, {"关于", true, false}}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(MainMenu, ShortcutTexts)
{
    EXPECT_EQ(shortcutText({true, 'P'}), "Ctrl+P");
    EXPECT_EQ(shortcutText({true, '0'}), "Ctrl+0");
    EXPECT_EQ(shortcutText({.functionKey = 11}), "F11");
    EXPECT_EQ(shortcutText({.functionKey = 1}), "F1");
}

struct Typed {
    const char* text;
    std::optional<int> minutes;
};

class TypedMinutes : public testing::TestWithParam<Typed> {};

TEST_P(TypedMinutes, WholeMinutesFromOneTo99)
{
    EXPECT_EQ(parseMinutes(GetParam().text), GetParam().minutes) << "typed \"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(CustomLength, TypedMinutes,
                         testing::Values(Typed{"1", 1}, Typed{"99", 99}, Typed{"25", 25}, Typed{"05", 5},
                                         Typed{"0000000000000000000001", 1}, Typed{" 15\t", 15},
                                         // Full-width digits and the ideographic space, as an
                                         // input method types them.
                                         Typed{"１５", 15}, Typed{"\u3000２０\u3000", 20}, Typed{"3０", 30},
                                         Typed{"", std::nullopt}, Typed{"   ", std::nullopt}, Typed{"0", std::nullopt},
                                         Typed{"100", std::nullopt}, Typed{"99999999999999999999", std::nullopt},
                                         Typed{"-5", std::nullopt}, Typed{"+5", std::nullopt},
                                         Typed{"5.0", std::nullopt}, Typed{"5.5", std::nullopt},
                                         Typed{"1 5", std::nullopt}, Typed{"1e1", std::nullopt},
                                         Typed{"十", std::nullopt}, Typed{"５分钟", std::nullopt},
                                         // Arabic-Indic digits are digits, but not these.
                                         Typed{"\u0663", std::nullopt},
                                         Typed{"\xFF"
                                               "5",
                                               std::nullopt},
                                         Typed{"5\xC0", std::nullopt}));

TEST(CustomLength, NulIsNotADigit)
{
    EXPECT_EQ(parseMinutes(std::string_view("5\0", 2)), std::nullopt);
}

TEST(CustomLength, RefusalKeepsTheLength)
{
    EXPECT_EQ(lengthRefusal(10), "请输入 1 到 99 之间的整数分钟数。\n倒计时时长仍为 10 分钟。");
}

TEST(About, NameVersionAndLicence)
{
    const std::string text = aboutText("1.0.0.31");
    EXPECT_NE(text.find("Tikora软件"), std::string::npos);
    EXPECT_NE(text.find("版本 1.0.0.31"), std::string::npos);
    EXPECT_NE(text.find("MIT 许可证"), std::string::npos);
    std::ifstream file(TIKORA_LICENSE_FILE, std::ios::binary);
    ASSERT_TRUE(file) << TIKORA_LICENSE_FILE;
    std::stringstream licence;
    licence << file.rdbuf();
    EXPECT_EQ(kLicence, licence.str()) << "the about box's licence is the LICENSE file's";
}
