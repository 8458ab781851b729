// The shared core on its own: built with nothing of Qt reachable, as the Windows build uses it.

#if __has_include(<QtCore/qglobal.h>) || __has_include(<QString>)
#error "Qt is on the include path of the core test"
#endif

#include "Countdown.h"
#include "Form1Description.h"
#include "Form2Description.h"
#include "FormDescription.h"
#include "Identity.h"
#include "PictureRules.h"
#include "ProportionalLayout.h"
#include "TickSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace tikora;
using namespace tikora::forms;

namespace {

// One control as designed, written out in full.
struct Expected {
    std::string_view name;
    Kind kind;
    std::string_view text;
    TwipsRect rect;
    std::optional<FontSpec> font;
    std::optional<StoredColour> foreColour;
    Alignment alignment;
    int tabIndex;
    const char* picture;
    const char* container;
};

std::string_view orEmpty(const char* s)
{
    return s ? std::string_view(s) : std::string_view();
}

void expectControls(std::span<const ControlSpec> actual, const std::vector<Expected>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ControlSpec& a = actual[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(std::string(e.name));
        EXPECT_EQ(orEmpty(a.name), e.name);
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(orEmpty(a.text), e.text);
        EXPECT_EQ(a.rect.left, e.rect.left);
        EXPECT_EQ(a.rect.top, e.rect.top);
        EXPECT_EQ(a.rect.width, e.rect.width);
        EXPECT_EQ(a.rect.height, e.rect.height);
        ASSERT_EQ(a.font.has_value(), e.font.has_value());
        if (e.font) {
            EXPECT_EQ(orEmpty(a.font->face), orEmpty(e.font->face));
            EXPECT_EQ(a.font->points, e.font->points);
            EXPECT_EQ(a.font->bold, e.font->bold);
        }
        EXPECT_EQ(a.foreColour, e.foreColour);
        EXPECT_EQ(a.alignment, e.alignment);
        EXPECT_EQ(a.tabIndex, e.tabIndex);
        EXPECT_EQ(orEmpty(a.picture), orEmpty(e.picture));
        EXPECT_EQ(orEmpty(a.container), orEmpty(e.container));
    }
}

// Names of the controls that take the focus, in tab order.
std::vector<std::string_view> tabOrderNames(std::span<const ControlSpec> controls)
{
    std::vector<std::string_view> names;
    for (const ControlSpec* c : tabOrder(controls))
        names.emplace_back(c->name);
    return names;
}

// What every description must hold for a front end to build it in one pass.
void expectBuildable(const FormSpec& form)
{
    std::vector<std::string_view> seen;
    std::vector<int> tabIndexes;
    for (const ControlSpec& c : form.controls) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.name, nullptr);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c.name), 0) << "name used twice";
        if (c.container) {
            // The frame comes first, so it exists when its controls are made.
            const auto frame = std::find_if(form.controls.begin(), form.controls.end(), [&](const ControlSpec& f) {
                return std::strcmp(f.name, c.container) == 0;
            });
            ASSERT_NE(frame, form.controls.end());
            EXPECT_EQ(frame->kind, Kind::Frame);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), c.container), 1);
        }
        if (c.picture) {
            // A name each platform maps to its own resources, not a path.
            EXPECT_EQ(std::strpbrk(c.picture, ":/\\."), nullptr);
        }
        if (c.tabIndex >= 0) {
            EXPECT_EQ(std::count(tabIndexes.begin(), tabIndexes.end(), c.tabIndex), 0) << "tab index used twice";
            tabIndexes.push_back(c.tabIndex);
        }
        seen.emplace_back(c.name);
    }
}

} // namespace

TEST(MainWindowDescription, Window)
{
    EXPECT_EQ(std::string_view(form1::kForm.caption), "Tikora软件1.0版");
    EXPECT_EQ(form1::kForm.clientWidth, 11475);
    EXPECT_EQ(form1::kForm.clientHeight, 7650);
    ASSERT_TRUE(form1::kForm.font);
    EXPECT_EQ(std::string_view(form1::kForm.font->face), "隶书");
    EXPECT_EQ(form1::kForm.font->points, 24);
    EXPECT_TRUE(form1::kForm.font->bold);
    EXPECT_EQ(form1::kForm.backColour, kWhite);
    EXPECT_TRUE(form1::kForm.centredOnScreen);
    EXPECT_EQ(form1::kClockFontPoints, 100);
    EXPECT_EQ(std::string_view(form1::kKeepAwakeReason), "倒计时进行中");
}

TEST(MainWindowDescription, ControlsFrontToBack)
{
    const FontSpec button{"楷体_GB2312", 15, true};
    const FontSpec clock{"Microsoft Sans Serif", 72, true};
    // clang-format off
    expectControls(form1::kForm.controls, {
        {"Comgjsz", Kind::CommandButton, "自定义设置", {9720, 7080, 1815, 615}, button, {}, Alignment::Left, 4, "comgjsz", nullptr},
        {"Timer2", Kind::Timer, "", {1200, 6840, 0, 0}, {}, {}, Alignment::Left, -1, nullptr, nullptr},
        {"Comok", Kind::CommandButton, "开始", {9720, 6600, 1815, 495}, button, {}, Alignment::Left, 1, nullptr, nullptr},
        {"Timer1", Kind::Timer, "", {480, 6840, 0, 0}, {}, {}, Alignment::Left, -1, nullptr, nullptr},
        {"Labbt", Kind::Label, "倒计时标题", {0, 840, 9255, 1455}, {}, kRed, Alignment::Left, 5, nullptr, nullptr},
        {"Labhm", Kind::Label, "00", {7560, 2400, 2235, 1620}, clock, kRed, Alignment::Centre, 3, nullptr, nullptr},
        {"Labmiao", Kind::Label, "0:", {4800, 2400, 2415, 1620}, clock, kRed, Alignment::Centre, 2, nullptr, nullptr},
        {"Labfen", Kind::Label, "10: ", {2100, 2400, 2475, 1620}, clock, kRed, Alignment::Centre, 0, nullptr, nullptr},
        {"Image1", Kind::Image, "", {-1920, -2160, 15360, 10905}, {}, {}, Alignment::Left, -1, "background", nullptr},
    });
    // clang-format on
    expectBuildable(form1::kForm);
    // The labels' tab indexes are kept as designed, but only the buttons take the focus.
    EXPECT_EQ(tabOrderNames(form1::kForm.controls), (std::vector<std::string_view>{"Comok", "Comgjsz"}));
}

TEST(SettingsDialogDescription, Window)
{
    EXPECT_EQ(std::string_view(form2::kForm.caption), "自定义设置");
    EXPECT_EQ(form2::kForm.clientWidth, 11010);
    EXPECT_EQ(form2::kForm.clientHeight, 7245);
    EXPECT_FALSE(form2::kForm.font);
    EXPECT_FALSE(form2::kForm.backColour);
    EXPECT_TRUE(form2::kForm.centredOnScreen);
    EXPECT_EQ(form2::kTitleFontPoints, 50);
}

TEST(SettingsDialogDescription, ControlsFrontToBack)
{
    const FontSpec song14{"宋体", 14.25, true};
    const FontSpec song12{"宋体", 12, true};
    // clang-format off
    expectControls(form2::kForm.controls, {
        {"Comok", Kind::CommandButton, "确 定", {4680, 3960, 1335, 615}, song14, {}, Alignment::Left, 3, "comok", nullptr},
        {"Frame1", Kind::Frame, "自定义设置", {0, 1440, 10935, 2415}, song14, kRed, Alignment::Left, 0, nullptr, nullptr},
        {"Comimg", Kind::CommandButton, "自定义图片", {2640, 840, 2535, 495}, song12, {}, Alignment::Left, 4, nullptr, "Frame1"},
        {"Textbt", Kind::TextBox, "", {2640, 360, 5295, 495}, song14, kRed, Alignment::Left, 2, nullptr, "Frame1"},
        {"Label1", Kind::Label, "输入软件上方标题—>", {120, 480, 3375, 495}, song12, {}, Alignment::Left, 1, nullptr, "Frame1"},
    });
    // clang-format on
    expectBuildable(form2::kForm);
    // The dialog opens with the focus in the title box.
    EXPECT_EQ(tabOrderNames(form2::kForm.controls), (std::vector<std::string_view>{"Textbt", "Comok", "Comimg"}));
}

TEST(SettingsDialogDescription, PictureFileFilter)
{
    EXPECT_EQ(std::string_view(form2::kPictureFiles.description), "所有图片文件 ");
    std::vector<std::string_view> patterns(form2::kPictureFiles.patterns.begin(), form2::kPictureFiles.patterns.end());
    EXPECT_EQ(patterns, (std::vector<std::string_view>{"*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.png"}));
}

TEST(ProgramTexts, AsDesigned)
{
    EXPECT_EQ(kApplicationTitle, "Tikora1.0版");
    EXPECT_EQ(kExecutableName, "Tikora软件");
    EXPECT_EQ(countdown::kTimeUpMessage, "团购时间到！！！");
}

TEST(Colours, StoredAsBlueGreenRed)
{
    EXPECT_EQ(toRgb(kRed), (Rgb{255, 0, 0}));
    EXPECT_EQ(toRgb(kWhite), (Rgb{255, 255, 255}));
    EXPECT_EQ(toRgb(0x00123456), (Rgb{0x56, 0x34, 0x12}));
    // System colours (button face, window text) are the platform's.
    EXPECT_TRUE(isSystemColour(0x8000000F));
    EXPECT_EQ(systemColourIndex(0x8000000F), 15);
    EXPECT_FALSE(isSystemColour(kRed));
    EXPECT_EQ(toRgb(0x8000000F), std::nullopt);
    EXPECT_EQ(toRgb(0x80000012), std::nullopt);
}

// Twips to pixels at each density a monitor commonly has.
struct TwipsCase {
    int dotsPerInch;
    int twips;
    int pixels;
};

class TwipsToPixels : public testing::TestWithParam<TwipsCase> {};

TEST_P(TwipsToPixels, RoundsToTheNearestPixel)
{
    const TwipsCase c = GetParam();
    EXPECT_EQ(twipsToPixels(c.twips, c.dotsPerInch), c.pixels);
    // Symmetric about zero: a control left of the window keeps its distance.
    EXPECT_EQ(twipsToPixels(-c.twips, c.dotsPerInch), -c.pixels);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Densities, TwipsToPixels, testing::Values(
    // 96 dpi, the design: 15 twips a pixel.
    TwipsCase{96, 0, 0}, TwipsCase{96, 15, 1}, TwipsCase{96, 7, 0}, TwipsCase{96, 8, 1},
    TwipsCase{96, 11475, 765}, TwipsCase{96, 7650, 510}, TwipsCase{96, 1920, 128}, TwipsCase{96, 1440, 96},
    // 120 dpi: 12 twips a pixel; 11475 / 12 = 956.25.
    TwipsCase{120, 12, 1}, TwipsCase{120, 6, 1}, TwipsCase{120, 5, 0}, TwipsCase{120, 11475, 956},
    TwipsCase{120, 7650, 638}, TwipsCase{120, 1920, 160},
    // 144 dpi: 10 twips a pixel; a half pixel goes away from zero.
    TwipsCase{144, 10, 1}, TwipsCase{144, 5, 1}, TwipsCase{144, 4, 0}, TwipsCase{144, 11475, 1148},
    TwipsCase{144, 7650, 765}, TwipsCase{144, 2160, 216},
    // 192 dpi: 7.5 twips a pixel.
    TwipsCase{192, 15, 2}, TwipsCase{192, 4, 1}, TwipsCase{192, 3, 0}, TwipsCase{192, 11475, 1530},
    TwipsCase{192, 615, 82}, TwipsCase{192, 1440, 192},
    // Far past what an int holds once multiplied.
    TwipsCase{192, 2000000000, 266666667}));
// clang-format on

TEST(TabOrder, TiesKeepTheListedOrder)
{
    // clang-format off
    const ControlSpec controls[] = {
        {.name = "b", .kind = Kind::CommandButton, .tabIndex = 2},
        {.name = "label", .kind = Kind::Label, .tabIndex = 0},
        {.name = "a", .kind = Kind::TextBox, .tabIndex = 1},
        {.name = "c", .kind = Kind::CommandButton, .tabIndex = 1},
        {.name = "unordered", .kind = Kind::CommandButton},
    };
    // clang-format on
    EXPECT_EQ(tabOrderNames(controls), (std::vector<std::string_view>{"a", "c", "b"}));
    EXPECT_TRUE(tabOrder({}).empty());
}

TEST(PointsToPixels, FontHeights)
{
    // The figures, the title after OK, the window's font, the dialog's font.
    EXPECT_EQ(pointsToPixels(form1::kClockFontPoints, 96), 133);
    EXPECT_EQ(pointsToPixels(form2::kTitleFontPoints, 96), 67);
    EXPECT_EQ(pointsToPixels(24, 96), 32);
    EXPECT_EQ(pointsToPixels(14.25, 96), 19);
    EXPECT_EQ(pointsToPixels(14.25, 144), 29);
    EXPECT_EQ(pointsToPixels(72, 192), 192);
    EXPECT_EQ(pointsToPixels(100, 120), 167);
}

TEST(TwipsToPixels, RectanglesAndSizes)
{
    EXPECT_EQ(toPixels(TwipsRect{-1920, -2160, 15360, 10905}, 96), (layout::Rect{-128, -144, 1024, 727}));
    EXPECT_EQ(toPixels(TwipsRect{9720, 6600, 1815, 495}, 192), (layout::Rect{1296, 880, 242, 66}));
    const layout::Size client = toPixels(form2::kForm.clientWidth, form2::kForm.clientHeight, 96);
    EXPECT_EQ(client.width, 734);
    EXPECT_EQ(client.height, 483);
}

namespace {

// The main window's controls as first laid out at `dotsPerInch`: timers have a position only.
std::vector<layout::Placement> designedPlacements(int dotsPerInch)
{
    std::vector<layout::Placement> placements;
    for (const ControlSpec& c : form1::kForm.controls) {
        const layout::Rect r = toPixels(c.rect, dotsPerInch);
        std::optional<layout::Size> size;
        if (c.kind != Kind::Timer)
            size = layout::Size{r.width, r.height};
        placements.push_back({r.left, r.top, size});
    }
    return placements;
}

} // namespace

TEST(FormLayout, ResizeKeepsEveryControlInProportion)
{
    for (const int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        const auto placements = designedPlacements(dpi);
        const layout::Size design = toPixels(form1::kForm.clientWidth, form1::kForm.clientHeight, dpi);
        const auto ratios = layout::recordLayout(placements, design);
        ASSERT_EQ(ratios.size(), placements.size());

        // Back at the size it was recorded at, everything is where it was.
        const auto same = layout::resizeLayout(ratios, design);
        ASSERT_EQ(same.size(), placements.size());
        for (size_t i = 0; i < placements.size(); ++i) {
            SCOPED_TRACE(form1::kForm.controls[i].name);
            if (!placements[i].size) {
                EXPECT_EQ(same[i], std::nullopt) << "a timer is never placed";
                continue;
            }
            ASSERT_TRUE(same[i]);
            EXPECT_EQ(*same[i], (layout::Rect{placements[i].left, placements[i].top, placements[i].size->width,
                                              placements[i].size->height}));
        }

        // Twice the size: each edge within a pixel of twice the original.
        const auto twice = layout::resizeLayout(ratios, {design.width * 2, design.height * 2});
        for (size_t i = 0; i < placements.size(); ++i) {
            if (!placements[i].size)
                continue;
            SCOPED_TRACE(form1::kForm.controls[i].name);
            ASSERT_TRUE(twice[i]);
            EXPECT_NEAR(twice[i]->left, placements[i].left * 2, 1);
            EXPECT_NEAR(twice[i]->top, placements[i].top * 2, 1);
            EXPECT_NEAR(twice[i]->width, placements[i].size->width * 2, 1);
            EXPECT_NEAR(twice[i]->height, placements[i].size->height * 2, 1);
        }
    }
}

TEST(FormLayout, MinimisedWindowAndUnplaceableControls)
{
    // Recorded while the window has no client area: every fraction is 0, so controls shrink
    // to the corner rather than vanish.
    const std::vector<layout::Placement> placements{{10, 20, layout::Size{30, 40}}, {5, 5, std::nullopt}};
    const auto empty = layout::recordLayout(placements, {0, 0});
    const auto placed = layout::resizeLayout(empty, {800, 600});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0], (layout::Rect{0, 0, 0, 0}));
    EXPECT_EQ(placed[1], std::nullopt);

    // A control far outside a tiny window: at a large size its place no longer fits an int,
    // so it is left where it is while the others move.
    const std::vector<layout::Placement> far{{2000000000, 0, layout::Size{10, 10}}, {1, 1, layout::Size{1, 1}}};
    const auto ratios = layout::recordLayout(far, {2, 2});
    const auto moved = layout::resizeLayout(ratios, {1000, 1000});
    EXPECT_EQ(moved[0], std::nullopt);
    EXPECT_EQ(moved[1], (layout::Rect{500, 500, 500, 500}));
}

TEST(Countdown, SecondsCatchUpHundredthsSkip)
{
    using namespace std::chrono;
    using timing::TickSchedule;
    EXPECT_EQ(countdown::missedTicks(countdown::Timer::Timer1), TickSchedule::Missed::CatchUp);
    EXPECT_EQ(countdown::missedTicks(countdown::Timer::Timer2), TickSchedule::Missed::Skip);

    // After a stall of 5.3 s the seconds deliver every tick they owe, the hundredths one.
    TickSchedule seconds(countdown::missedTicks(countdown::Timer::Timer1));
    seconds.setInterval(milliseconds(countdown::Countdown::kTimer1IntervalMs));
    seconds.setEnabled(true, 0ms);
    TickSchedule hundredths(countdown::missedTicks(countdown::Timer::Timer2));
    hundredths.setInterval(milliseconds(countdown::Countdown::kTimer2IntervalMs));
    hundredths.setEnabled(true, 0ms);
    EXPECT_EQ(seconds.take(5300ms), 5);
    EXPECT_EQ(hundredths.take(5300ms), 1);
}

namespace {

class RecordingView : public countdown::CountdownView {
public:
    void setCaption(countdown::Label, std::string_view) override {}
    void setTimerEnabled(countdown::Timer, bool) override {}
    void setTimerInterval(countdown::Timer, int) override {}
    void setTimerPaused(countdown::Timer, bool) override {}
    void showInformation(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

} // namespace

TEST(Countdown, TimeUpAtTheFiveHundredAndNinetyFirstSecond)
{
    RecordingView view;
    countdown::Countdown countdown(view);
    countdown.Form_Load();
    countdown.Comok_Click();
    for (int i = 0; i < 590; ++i)
        countdown.Timer1_Timer();
    EXPECT_EQ(countdown.state(), countdown::State::Running);
    countdown.Timer1_Timer();
    EXPECT_EQ(countdown.state(), countdown::State::Finished);
    EXPECT_EQ(view.messages, std::vector<std::string>{std::string(countdown::kTimeUpMessage)});
}

TEST(FormDescription, PromptNamesItsFieldWithoutThePointingMarks)
{
    const struct {
        const char* prompt;
        const char* name;
    } cases[] = {
        {"输入软件上方标题—>", "输入软件上方标题"},
        {"标题：", "标题"},
        {"Title -> ", "Title"},
        {"标题", "标题"},
        {"—>", "—>"}, // nothing but marks: kept as it is
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(promptName(c.prompt), c.name) << c.prompt;
}
