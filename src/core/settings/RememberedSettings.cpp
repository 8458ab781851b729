#include "RememberedSettings.h"

#include "Countdown.h"
#include "Utf8.h"

#include <algorithm>

namespace tikora::settings {

namespace {

using countdown::Countdown;

// A whole number written in ASCII digits alone, capped above `cap`; nothing for anything else.
std::optional<long> digitsValue(std::string_view text, long cap)
{
    if (text.empty())
        return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(value * 10 + (c - '0'), cap + 1);
    }
    return value;
}

bool isUsableText(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return false;
    const std::optional<std::u32string> characters = text::decodeUtf8(text);
    return characters && characters->size() <= kMaxTextCharacters;
}

// A full path on either platform: "/…", "C:\…" or "C:/…", "\\server\…".
bool isAbsolutePath(std::string_view path)
{
    if (path.starts_with('/') || path.starts_with("\\\\"))
        return true;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::optional<std::string> valueOf(const Values& values, std::string_view key)
{
    const auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

// How the user knows each value.
std::string_view nameOf(std::string_view key)
{
    if (key == key::kTitle)
        return "标题";
    if (key == key::kPicture)
        return "背景图片";
    if (key == key::kLength)
        return "倒计时时长";
    return "窗口置顶";
}

constexpr std::string_view kUntilChanged = "在您更改设置之前，这个文件不会被改写。";

std::string startMessage(const Store::Contents& contents, const Interpreted& interpreted, std::string_view location)
{
    const std::string where = "\n" + std::string(location) + "\n";
    if (contents.status == Store::Status::Unreadable)
        return "无法读取记住的设置：" + where + contents.detail + "\n本次使用默认设置。";
    if (contents.status == Store::Status::Damaged || interpreted.damaged)
        return "记住的设置已损坏，无法使用：" + where + "本次使用默认设置。" + std::string(kUntilChanged);
    if (interpreted.newer)
        return "记住的设置由较新版本的 Tikora软件 保存，本版本无法使用：" + where + "本次使用默认设置。" +
               std::string(kUntilChanged);
    if (interpreted.refused.empty())
        return {};
    std::string names;
    for (const std::string& key : interpreted.refused)
        names += (names.empty() ? "" : "、") + std::string(nameOf(key));
    return "记住的设置中，" + names + "的值无法使用，已改用默认值：" + where + std::string(kUntilChanged);
}

} // namespace

Interpreted interpret(const Values& values)
{
    Interpreted result;
    const std::optional<std::string> version = valueOf(values, key::kVersion);
    const std::optional<long> number = version ? digitsValue(*version, kFormatVersion) : std::nullopt;
    if (!number || *number < 1) {
        result.damaged = true;
        return result;
    }
    if (*number > kFormatVersion) {
        result.newer = true;
        return result;
    }

    Remembered& r = result.values;
    if (const auto title = valueOf(values, key::kTitle)) {
        if (isUsableText(*title))
            r.title = *title;
        else
            result.refused.emplace_back(key::kTitle);
    }
    if (const auto picture = valueOf(values, key::kPicture)) {
        if (isUsableText(*picture) && (picture->empty() || isAbsolutePath(*picture)))
            r.picture = *picture;
        else
            result.refused.emplace_back(key::kPicture);
    }
    if (const auto length = valueOf(values, key::kLength)) {
        const std::optional<long> minutes = digitsValue(*length, Countdown::kMaxMinutes);
        if (minutes && Countdown::isValidLength(int(*minutes)))
            r.lengthMinutes = int(*minutes);
        else
            result.refused.emplace_back(key::kLength);
    }
    if (const auto onTop = valueOf(values, key::kAlwaysOnTop)) {
        if (*onTop == "true" || *onTop == "false")
            r.alwaysOnTop = *onTop == "true";
        else
            result.refused.emplace_back(key::kAlwaysOnTop);
    }
    std::sort(result.refused.begin(), result.refused.end());
    return result;
}

Values toValues(const Remembered& remembered)
{
    Values values{{key::kVersion, std::to_string(kFormatVersion)},
                  {key::kLength, std::to_string(remembered.lengthMinutes)},
                  {key::kAlwaysOnTop, remembered.alwaysOnTop ? "true" : "false"}};
    if (remembered.title)
        values.emplace(key::kTitle, *remembered.title);
    if (remembered.picture)
        values.emplace(key::kPicture, *remembered.picture);
    return values;
}

Keeper::Restored Keeper::restore()
{
    Restored restored;
    const Store::Contents contents = store_.read();
    if (contents.status == Store::Status::Absent)
        return restored;
    // Something is kept: the user turned remembering on, whether or not it can be used.
    restored.remembering = remembering_ = true;
    Interpreted interpreted;
    if (contents.status == Store::Status::Present)
        interpreted = interpret(contents.values);
    if (!interpreted.damaged && !interpreted.newer)
        restored.values = interpreted.values;
    restored.message = startMessage(contents, interpreted, store_.location());
    inUse_ = restored.values;
    return restored;
}

std::string Keeper::changed(const Remembered& now)
{
    if (!remembering_ || now == inUse_)
        return {};
    if (const auto failure = store_.write(toValues(now)))
        return "无法保存设置：\n" + store_.location() + "\n" + *failure + "\n倒计时不受影响。";
    inUse_ = now;
    return {};
}

std::string Keeper::setRemembering(bool on, const Remembered& now)
{
    if (on == remembering_)
        return {};
    if (on) {
        if (const auto failure = store_.write(toValues(now)))
            return "无法保存设置，没有打开“记住标题和背景”：\n" + store_.location() + "\n" + *failure;
        remembering_ = true;
        inUse_ = now;
        return {};
    }
    remembering_ = false;
    if (const auto failure = store_.erase())
        return "无法删除记住的设置：\n" + store_.location() + "\n" + *failure;
    return {};
}

std::string rememberedPictureMessage(std::string_view path, std::string_view why)
{
    return "无法载入记住的背景图片“" + std::string(path) + "”：" + std::string(why) +
           "。\n现在显示内置的背景图片；记住的图片在您选择新的图片之前保持不变。";
}

namespace reason {

namespace {

std::string failed(std::string_view what, std::optional<unsigned long> windowsError)
{
    if (!windowsError)
        return std::string(what) + "。";
    return std::string(what) + "（Windows 错误 " + std::to_string(*windowsError) + "）。";
}

} // namespace

std::string danglingLink()
{
    return "这个文件是一个指向不存在的文件的链接。";
}

std::string notRegular()
{
    return "这不是一个普通文件。";
}

std::string noReadPermission()
{
    return "没有读取这个文件的权限。";
}

std::string inUse()
{
    return "这个文件正被其他程序使用。";
}

std::string readFailed(std::optional<unsigned long> windowsError)
{
    return failed("读取这个文件时出错", windowsError);
}

std::string diskFull()
{
    return "磁盘已满。";
}

std::string readOnlyDisk()
{
    return "磁盘是只读的。";
}

std::string readOnlyFile()
{
    return "这个文件是只读的。";
}

std::string noFolderPermission(std::string_view folder)
{
    return "没有写入文件夹“" + std::string(folder) + "”的权限。";
}

std::string folderIsAFile(std::string_view folder)
{
    return "无法创建文件夹“" + std::string(folder) + "”：那里已有一个同名的文件。";
}

std::string writeFailed(std::optional<unsigned long> windowsError)
{
    return failed("写入这个文件时出错", windowsError);
}

std::string noDeletePermission()
{
    return "没有删除这个文件的权限。";
}

std::string deleteFailed(std::optional<unsigned long> windowsError)
{
    return failed("删除这个文件时出错", windowsError);
}

} // namespace reason

} // namespace tikora::settings
