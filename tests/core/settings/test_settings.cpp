// Remembered settings in plain C++: the file's text, what is used of what is read, and what is
// written when. No Qt reachable.

#if __has_include(<QtCore/qglobal.h>) || __has_include(<QString>)
#error "Qt is on the include path of the core test"
#endif

#include "IniText.h"
#include "RememberedSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tikora::settings;

namespace {

// A store in memory that counts what is done to it and can be made to fail.
class MemoryStore : public Store {
public:
    Contents read() override
    {
        ++reads;
        return contents;
    }
    std::optional<std::string> write(const Values& values) override
    {
        ++writes;
        if (failWrite)
            return std::string("磁盘已满。");
        contents = {Status::Present, values, {}};
        return std::nullopt;
    }
    std::optional<std::string> erase() override
    {
        ++erases;
        if (failErase)
            return std::string("没有删除这个文件的权限。");
        contents = {};
        return std::nullopt;
    }
    std::string location() const override { return "/home/店主/.config/tikora/tikora.ini"; }

    Contents contents;
    bool failWrite = false;
    bool failErase = false;
    int reads = 0, writes = 0, erases = 0;
};

Values valid()
{
    return {{"version", "1"},
            {"title", "限时团购 第2场"},
            {"picture", "/home/店主/图片/海报.jpg"},
            {"length", "5"},
            {"topmost", "true"}};
}

} // namespace

// ---- the file's text

struct Text {
    const char* name;
    std::string text;
    std::optional<Values> values; // of [Tikora]; none: damaged
};

class IniTexts : public testing::TestWithParam<Text> {};

TEST_P(IniTexts, Read)
{
    EXPECT_EQ(parseIni(GetParam().text, kSection), GetParam().values);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(IniText, IniTexts, testing::Values(
    Text{"asWritten", "[Tikora]\nversion=1\nlength=5\n", Values{{"version", "1"}, {"length", "5"}}},
    Text{"empty", "", Values{}},
    Text{"byteOrderMarkAndWindowsLineEnds", "\xEF\xBB\xBF[Tikora]\r\nlength = 5 \r\n", Values{{"length", "5"}}},
    Text{"noLineEndAtTheEnd", "[Tikora]\nlength=5", Values{{"length", "5"}}},
    Text{"commentsAndBlankLines", "; mine\n# too\n\n[Tikora]\n  ; indented\nlength=5\n", Values{{"length", "5"}}},
    Text{"otherSectionsLeftAlone", "[Other]\nlength=1\n[Tikora]\nlength=5\n[More]\nlength=7\n",
         Values{{"length", "5"}}},
    Text{"keysBeforeAnySectionLeftAlone", "length=1\n[Tikora]\n", Values{}},
    Text{"sectionNameTrimmed", "[ Tikora ]\nlength=5\n", Values{{"length", "5"}}},
    Text{"sectionNameIsCaseSensitive", "[tikora]\nlength=5\n", Values{}},
    Text{"quotedWithEscapes", "[Tikora]\ntitle=\"a\\\"b\\\\c\\nd\\te\\x41\\r\"\n",
         Values{{"title", "a\"b\\c\nd\teA\r"}}},
    Text{"quotedKeepsSpaces", "[Tikora]\ntitle=\"  两边有空格  \"\n", Values{{"title", "  两边有空格  "}}},
    Text{"unquotedBackslashesAsWritten", "[Tikora]\npicture=C:\\图片\\a.jpg\n", Values{{"picture", "C:\\图片\\a.jpg"}}},
    Text{"emptyValue", "[Tikora]\ntitle=\n", Values{{"title", ""}}},
    Text{"equalsInTheValue", "[Tikora]\ntitle=a=b\n", Values{{"title", "a=b"}}},
    Text{"sameKeyInAnotherSection", "[Tikora]\nlength=5\n[Other]\nlength=6\n", Values{{"length", "5"}}},
    Text{"lineWithoutEquals", "[Tikora]\nlength 5\n", std::nullopt},
    Text{"keyOfOtherCharacters", "[Tikora]\n长度=5\n", std::nullopt},
    Text{"emptyKey", "[Tikora]\n=5\n", std::nullopt},
    Text{"unclosedSection", "[Tikora\nlength=5\n", std::nullopt},
    Text{"emptySection", "[]\n", std::nullopt},
    Text{"unterminatedQuote", "[Tikora]\ntitle=\"abc\n", std::nullopt},
    Text{"loneQuote", "[Tikora]\ntitle=\"\n", std::nullopt},
    Text{"quoteInsideQuotes", "[Tikora]\ntitle=\"a\"b\"\n", std::nullopt},
    Text{"unknownEscape", "[Tikora]\ntitle=\"a\\qb\"\n", std::nullopt},
    Text{"shortHexEscape", "[Tikora]\ntitle=\"a\\x4\"\n", std::nullopt},
    Text{"badHexEscape", "[Tikora]\ntitle=\"\\xG0\"\n", std::nullopt},
    Text{"escapeAtTheEnd", "[Tikora]\ntitle=\"a\\\"\n", std::nullopt},
    Text{"sameKeyTwice", "[Tikora]\nlength=5\nlength=6\n", std::nullopt},
    Text{"sectionTwiceSameKey", "[Tikora]\nlength=5\n[Tikora]\nlength=6\n", std::nullopt},
    Text{"nulByte", std::string("[Tikora]\nlength=5\0\n", 19), std::nullopt},
    Text{"notUtf8", "[Tikora]\ntitle=\xB1\xEA\xCC\xE2\n", std::nullopt},
    Text{"overlongUtf8", "[Tikora]\ntitle=\xC0\xAF\n", std::nullopt},
    Text{"surrogateInUtf8", "[Tikora]\ntitle=\xED\xA0\x80\n", std::nullopt},
    Text{"cutShortUtf8", "[Tikora]\ntitle=\xE4\xB8", std::nullopt},
    Text{"tooLarge", "[Tikora]\n; " + std::string(kMaxIniBytes, 'x') + "\n", std::nullopt},
    Text{"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), std::nullopt}),
    [](const testing::TestParamInfo<Text>& info) { return std::string(info.param.name); });
// clang-format on

TEST(IniText, WrittenValuesReadBackExactly)
{
    const Values values{
        {"plain", "10"},
        {"words", "true"},
        {"chinese", "限时团购"},
        {"spaces", "  两边  "},
        {"empty", ""},
        {"quotes", "\"引号\" and \\ backslash"},
        {"controls", std::string("line\nbreak\rtab\tbell\a\x7F\0end", 25)},
        {"leadingMarks", "; not a comment"},
        {"section", "[Tikora]"},
        {"equals", "a=b"},
        {"windowsPath", "C:\\Users\\店主\\图片\\海报 1.jpg"},
        {"emoji", "🎉 大促"},
        {"strayBytes", "\xFF\xFE ok \xE4\xB8"},
    };
    const std::string text = writeIni(values, kSection);
    EXPECT_TRUE(text.starts_with("[Tikora]\n"));
    EXPECT_NE(text.find("plain=10\n"), std::string::npos) << "numbers are written as they are";
    EXPECT_EQ(parseIni(text, kSection), values) << text;
}

// ---- what is used of what was read

struct Reading {
    const char* name;
    Values values;
    Interpreted expected;
};

class Readings : public testing::TestWithParam<Reading> {};

TEST_P(Readings, UseWhatIsSoundOnly)
{
    const Interpreted got = interpret(GetParam().values);
    const Interpreted& want = GetParam().expected;
    EXPECT_EQ(got.values, want.values);
    EXPECT_EQ(got.damaged, want.damaged);
    EXPECT_EQ(got.newer, want.newer);
    EXPECT_EQ(got.refused, want.refused);
}

Values with(std::initializer_list<std::pair<const std::string, std::string>> changes)
{
    Values values = valid();
    for (const auto& [key, value] : changes)
        values[key] = value;
    return values;
}

Remembered validRemembered()
{
    return {"限时团购 第2场", "/home/店主/图片/海报.jpg", 5, true};
}

Remembered without(std::optional<std::string> Remembered::*member)
{
    Remembered r = validRemembered();
    r.*member = std::nullopt;
    return r;
}

Remembered withLength(int minutes, bool onTop = true)
{
    Remembered r = validRemembered();
    r.lengthMinutes = minutes;
    r.alwaysOnTop = onTop;
    return r;
}

const std::string kLongest(kMaxTextCharacters, 'x');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Interpret, Readings, testing::Values(
    Reading{"allSound", valid(), {validRemembered()}},
    Reading{"onlyTheVersion", {{"version", "1"}}, {Remembered{}}},
    Reading{"unknownKeysLeftAlone", with({{"colour", "red"}}), {validRemembered()}},
    Reading{"noVersion", {{"length", "5"}}, {.damaged = true}},
    Reading{"versionNotANumber", with({{"version", "one"}}), {.damaged = true}},
    Reading{"versionZero", with({{"version", "0"}}), {.damaged = true}},
    Reading{"versionNegative", with({{"version", "-1"}}), {.damaged = true}},
    Reading{"versionWithSpace", with({{"version", " 1"}}), {.damaged = true}},
    Reading{"newerVersion", with({{"version", "2"}}), {.newer = true}},
    Reading{"hugeVersion", with({{"version", "99999999999999999999999"}}), {.newer = true}},
    Reading{"lengthZero", with({{"length", "0"}}), {withLength(10), false, false, {"length"}}},
    Reading{"length100", with({{"length", "100"}}), {withLength(10), false, false, {"length"}}},
    Reading{"lengthHuge", with({{"length", "99999999999999999999"}}), {withLength(10), false, false, {"length"}}},
    Reading{"lengthFraction", with({{"length", "5.5"}}), {withLength(10), false, false, {"length"}}},
    Reading{"lengthSigned", with({{"length", "+5"}}), {withLength(10), false, false, {"length"}}},
    Reading{"lengthFullWidth", with({{"length", "５"}}), {withLength(10), false, false, {"length"}}},
    Reading{"lengthEmpty", with({{"length", ""}}), {withLength(10), false, false, {"length"}}},
    Reading{"lengthLeadingZero", with({{"length", "05"}}), {withLength(5)}},
    Reading{"lengthLongest", with({{"length", "99"}}), {withLength(99)}},
    Reading{"topmostYes", with({{"topmost", "yes"}}), {withLength(5, false), false, false, {"topmost"}}},
    Reading{"topmostUpperCase", with({{"topmost", "TRUE"}}), {withLength(5, false), false, false, {"topmost"}}},
    Reading{"topmostFalse", with({{"topmost", "false"}}), {withLength(5, false)}},
    Reading{"titleEmpty", with({{"title", ""}}), {Remembered{"", "/home/店主/图片/海报.jpg", 5, true}}},
    Reading{"titleLongest", with({{"title", kLongest}}), {Remembered{kLongest, "/home/店主/图片/海报.jpg", 5, true}}},
    Reading{"titleTooLong", with({{"title", kLongest + "x"}}), {without(&Remembered::title), false, false, {"title"}}},
    Reading{"titleWithNul", with({{"title", std::string("a\0b", 3)}}),
            {without(&Remembered::title), false, false, {"title"}}},
    Reading{"titleNotUtf8", with({{"title", "\xB1\xEA\xCC\xE2"}}),
            {without(&Remembered::title), false, false, {"title"}}},
    Reading{"pictureRelative", with({{"picture", "图片/海报.jpg"}}),
            {without(&Remembered::picture), false, false, {"picture"}}},
    Reading{"pictureUpwards", with({{"picture", "../../etc/shadow"}}),
            {without(&Remembered::picture), false, false, {"picture"}}},
    Reading{"pictureWithNul", with({{"picture", std::string("/a.jpg\0.png", 11)}}),
            {without(&Remembered::picture), false, false, {"picture"}}},
    Reading{"pictureNone", with({{"picture", ""}}), {Remembered{"限时团购 第2场", "", 5, true}}},
    Reading{"pictureWindowsDrive", with({{"picture", "D:\\图片\\a.jpg"}}),
            {Remembered{"限时团购 第2场", "D:\\图片\\a.jpg", 5, true}}},
    Reading{"pictureWindowsShare", with({{"picture", "\\\\店里\\共享\\a.jpg"}}),
            {Remembered{"限时团购 第2场", "\\\\店里\\共享\\a.jpg", 5, true}}},
    Reading{"pictureDriveRelative", with({{"picture", "D:a.jpg"}}),
            {without(&Remembered::picture), false, false, {"picture"}}},
    Reading{"everythingWrong", with({{"title", std::string(1, '\0')}, {"picture", "x"}, {"length", "x"},
                                     {"topmost", "x"}}),
            {Remembered{}, false, false, {"length", "picture", "title", "topmost"}}}),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Interpret, WhatIsWrittenIsReadBack)
{
    for (const Remembered& r : {Remembered{}, validRemembered(), Remembered{"", "", 1, false}}) {
        const Interpreted back = interpret(toValues(r));
        EXPECT_EQ(back.values, r);
        EXPECT_TRUE(back.refused.empty());
        const auto text = parseIni(writeIni(toValues(r), kSection), kSection);
        ASSERT_TRUE(text);
        EXPECT_EQ(interpret(*text).values, r);
    }
    // Nothing set is nothing written: the design's title and picture stay the design's.
    EXPECT_EQ(toValues(Remembered{}), (Values{{"version", "1"}, {"length", "10"}, {"topmost", "false"}}));
}

// ---- what is saved when

TEST(Keeper, NothingKeptNothingWritten)
{
    MemoryStore store;
    Keeper keeper(store);
    const Keeper::Restored restored = keeper.restore();
    EXPECT_FALSE(restored.remembering);
    EXPECT_EQ(restored.values, Remembered{});
    EXPECT_TRUE(restored.message.empty());
    EXPECT_TRUE(keeper.changed(validRemembered()).empty());
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(store.writes + store.erases, 0) << "with remembering off nothing is written";
}

TEST(Keeper, OnSavesAsThingsChangeOffDeletes)
{
    MemoryStore store;
    Keeper keeper(store);
    keeper.restore();
    Remembered now;
    EXPECT_TRUE(keeper.setRemembering(true, now).empty());
    EXPECT_TRUE(keeper.isRemembering());
    EXPECT_EQ(store.contents.values, toValues(now));
    now.lengthMinutes = 5;
    EXPECT_TRUE(keeper.changed(now).empty());
    EXPECT_EQ(store.contents.values.at("length"), "5");
    EXPECT_EQ(store.writes, 2);
    EXPECT_TRUE(keeper.changed(now).empty());
    EXPECT_EQ(store.writes, 2) << "nothing changed, nothing written";
    EXPECT_TRUE(keeper.setRemembering(false, now).empty());
    EXPECT_EQ(store.contents.status, Store::Status::Absent);
    now.lengthMinutes = 3;
    keeper.changed(now);
    EXPECT_EQ(store.writes, 2);
    EXPECT_EQ(store.erases, 1);
}

TEST(Keeper, RestoresWhatWasKeptWithoutWriting)
{
    MemoryStore store;
    store.contents = {Store::Status::Present, valid(), {}};
    Keeper keeper(store);
    const Keeper::Restored restored = keeper.restore();
    EXPECT_TRUE(restored.remembering);
    EXPECT_EQ(restored.values, validRemembered());
    EXPECT_TRUE(restored.message.empty());
    // Applying the restored values changes nothing.
    EXPECT_TRUE(keeper.changed(validRemembered()).empty());
    EXPECT_EQ(store.writes, 0);
}

struct Trouble {
    const char* name;
    Store::Contents contents;
    std::vector<std::string> said; // all in the message
};

class Troubles : public testing::TestWithParam<Trouble> {};

// Told once, in Chinese, naming the file; the design's values for what cannot be used; nothing
// written until the user changes a setting, and then everything.
TEST_P(Troubles, ToldOnceNotOverwrittenUntilAChange)
{
    MemoryStore store;
    store.contents = GetParam().contents;
    Keeper keeper(store);
    const Keeper::Restored restored = keeper.restore();
    EXPECT_TRUE(restored.remembering) << "something is kept: the user turned remembering on";
    for (const std::string& part : GetParam().said)
        EXPECT_NE(restored.message.find(part), std::string::npos) << restored.message << " lacks " << part;
    EXPECT_NE(restored.message.find(store.location()), std::string::npos);

    EXPECT_TRUE(keeper.changed(restored.values).empty());
    EXPECT_EQ(store.writes, 0);
    Remembered changed = restored.values;
    changed.alwaysOnTop = !changed.alwaysOnTop;
    EXPECT_TRUE(keeper.changed(changed).empty());
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(store.contents.values, toValues(changed));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keeper, Troubles, testing::Values(
    Trouble{"damagedFile", {Store::Status::Damaged, {}, {}}, {"已损坏", "默认设置", "不会被改写"}},
    Trouble{"noVersion", {Store::Status::Present, {{"length", "5"}}, {}}, {"已损坏"}},
    Trouble{"newer", {Store::Status::Present, with({{"version", "7"}}), {}}, {"较新版本", "不会被改写"}},
    Trouble{"unreadable", {Store::Status::Unreadable, {}, "这不是一个普通文件。"}, {"无法读取", "这不是一个普通文件。"}},
    Trouble{"someValues", {Store::Status::Present, with({{"length", "500"}, {"topmost", "1"}}), {}},
            {"倒计时时长、窗口置顶", "默认值"}}),
    [](const testing::TestParamInfo<Trouble>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Keeper, RefusedValuesGiveWayAlone)
{
    MemoryStore store;
    store.contents = {Store::Status::Present, with({{"length", "500"}}), {}};
    Keeper keeper(store);
    EXPECT_EQ(keeper.restore().values, withLength(10));
}

TEST(Keeper, SavingFailsTheClockGoesOn)
{
    MemoryStore store;
    Keeper keeper(store);
    keeper.restore();
    store.failWrite = true;
    const std::string refused = keeper.setRemembering(true, {});
    EXPECT_NE(refused.find("无法保存设置"), std::string::npos);
    EXPECT_NE(refused.find("磁盘已满"), std::string::npos);
    EXPECT_FALSE(keeper.isRemembering()) << "remembering stays off when nothing could be kept";

    store.failWrite = false;
    ASSERT_TRUE(keeper.setRemembering(true, {}).empty());
    store.failWrite = true;
    Remembered now;
    now.lengthMinutes = 5;
    const std::string failed = keeper.changed(now);
    EXPECT_NE(failed.find("倒计时不受影响"), std::string::npos);
    EXPECT_TRUE(keeper.isRemembering());
    // Tried again with the next change, and with the same settings once writing works again.
    store.failWrite = false;
    EXPECT_TRUE(keeper.changed(now).empty());
    EXPECT_EQ(store.contents.values.at("length"), "5");

    store.failErase = true;
    EXPECT_NE(keeper.setRemembering(false, now).find("无法删除"), std::string::npos);
    EXPECT_FALSE(keeper.isRemembering());
}

TEST(RememberedPicture, MessageNamesTheFile)
{
    const std::string message = rememberedPictureMessage("/图片/海报.jpg", "找不到这个文件");
    EXPECT_NE(message.find("“/图片/海报.jpg”"), std::string::npos);
    EXPECT_NE(message.find("找不到这个文件"), std::string::npos);
    EXPECT_NE(message.find("内置"), std::string::npos);
}
