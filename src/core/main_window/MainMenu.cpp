#include "MainMenu.h"

#include "Utf8.h"

#include <algorithm>

namespace tikora::main_menu {

using countdown::State;

std::string shortcutText(const Shortcut& shortcut)
{
    if (shortcut.functionKey)
        return "F" + std::to_string(shortcut.functionKey);
    std::string text = shortcut.control ? "Ctrl+" : "";
    text += shortcut.key;
    return text;
}

bool isListedLength(int minutes)
{
    return std::any_of(std::begin(kLengthItems), std::end(kLengthItems), [minutes](const MenuItem& item) {
        return item.command == Command::Length && item.minutes == minutes;
    });
}

ItemState stateOf(const MenuItem& item, const Situation& situation)
{
    ItemState shown{.text = item.text};
    switch (item.command) {
    case Command::PauseContinue:
        if (situation.state == State::Paused)
            shown.text = item.pausedText;
        shown.enabled = countdown::isCounting(situation.state);
        break;
    case Command::Length:
        shown.checked = situation.lengthMinutes == item.minutes;
        break;
    case Command::CustomLength:
        shown.checked = !isListedLength(situation.lengthMinutes);
        break;
    case Command::AlwaysOnTop:
        shown.checked = situation.alwaysOnTop;
        break;
    case Command::FullScreen:
        shown.checked = situation.fullScreen;
        break;
    case Command::Remember:
        shown.checked = situation.remembering;
        shown.enabled = situation.canRemember;
        break;
    case Command::Restart:
    case Command::About:
        break;
    }
    return shown;
}

namespace {

const MenuItem* findIn(std::span<const MenuItem> items, int id)
{
    for (const MenuItem& item : items) {
        if (item.kind == ItemKind::Command && item.id == id)
            return &item;
        if (const MenuItem* inner = findIn(item.submenu, id))
            return inner;
    }
    return nullptr;
}

bool isSpace(char32_t c)
{
    // ASCII blanks and the ideographic space a Chinese input method types.
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

} // namespace

const MenuItem* findItem(int id)
{
    return findIn(kItems, id);
}

std::optional<int> parseMinutes(std::string_view typed)
{
    const std::optional<std::u32string> decoded = text::decodeUtf8(typed);
    if (!decoded)
        return std::nullopt;
    const std::u32string& characters = *decoded;
    size_t first = 0, last = characters.size();
    while (first < last && isSpace(characters[first]))
        ++first;
    while (last > first && isSpace(characters[last - 1]))
        --last;
    if (first == last)
        return std::nullopt;
    int minutes = 0;
    for (size_t i = first; i < last; ++i) {
        const char32_t c = characters[i];
        int digit = 0;
        if (c >= U'0' && c <= U'9')
            digit = int(c - U'0');
        else if (c >= U'\uFF10' && c <= U'\uFF19')
            digit = int(c - U'\uFF10');
        else
            return std::nullopt;
        // Past the limit already: no need to read on, nor to overflow.
        minutes = std::min(minutes * 10 + digit, countdown::Countdown::kMaxMinutes + 1);
    }
    if (!countdown::Countdown::isValidLength(minutes))
        return std::nullopt;
    return minutes;
}

std::string lengthRefusal(int kept)
{
    return "请输入 1 到 99 之间的整数分钟数。\n倒计时时长仍为 " + std::to_string(kept) + " 分钟。";
}

std::string aboutText(std::string_view version)
{
    return "Tikora软件 1.0版\n团购倒计时\n版本 " + std::string(version) +
           "\n\nCopyright (c) 2026 Tikora 团队\n本软件按 MIT 许可证发布：可以自由使用、复制、修改和分发，"
           "不提供任何担保。";
}

const std::string_view kLicence = R"(MIT License

Copyright (c) 2026 Tikora 团队

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
)";

} // namespace tikora::main_menu
