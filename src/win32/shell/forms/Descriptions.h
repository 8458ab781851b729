#pragma once

// The two windows as designed, without Qt types.

#include <cstdint>
#include <optional>
#include <span>

namespace tikora::forms {

inline constexpr int kTwipsPerPixel = 15;

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

using StoredColour = std::uint32_t;
inline constexpr StoredColour kRed = 0x000000FF;
inline constexpr StoredColour kWhite = 0x00FFFFFF;

struct FontSpec {
    const char* face = nullptr; // UTF-8
    double points = 0;
    bool bold = false;
};

enum class Alignment { Left, Centre };

enum class Kind { Label, CommandButton, Timer, Image, TextBox, Frame };

struct ControlSpec {
    const char* name = nullptr;
    Kind kind = Kind::Label;
    const char* text = "";
    TwipsRect rect;
    std::optional<FontSpec> font;
    std::optional<StoredColour> foreColour;
    Alignment alignment = Alignment::Left;
    int tabIndex = -1;
    const char* picture = nullptr;
    const char* container = nullptr;
};

struct FormSpec {
    const char* caption = "";
    int clientWidth = 0;
    int clientHeight = 0;
    std::optional<FontSpec> font;
    std::optional<StoredColour> backColour;
    bool centredOnScreen = false;
    std::span<const ControlSpec> controls;
};

} // namespace tikora::forms

namespace tikora::form1 {
using namespace forms;
inline constexpr FontSpec kButtonFont{"楷体_GB2312", 15, true};
inline constexpr FontSpec kClockFont{"Microsoft Sans Serif", 72, true};
// clang-format off
inline constexpr ControlSpec kControls[] = {
    {.name = "Comgjsz", .kind = Kind::CommandButton, .text = "自定义设置", .rect = {9720, 7080, 1815, 615},
     .font = kButtonFont, .tabIndex = 4, .picture = "comgjsz.png"},
    {.name = "Timer2", .kind = Kind::Timer, .rect = {1200, 6840, 0, 0}},
    {.name = "Comok", .kind = Kind::CommandButton, .text = "开始", .rect = {9720, 6600, 1815, 495},
     .font = kButtonFont, .tabIndex = 1},
    {.name = "Timer1", .kind = Kind::Timer, .rect = {480, 6840, 0, 0}},
    {.name = "Labbt", .kind = Kind::Label, .text = "倒计时标题", .rect = {0, 840, 9255, 1455},
     .foreColour = kRed, .tabIndex = 5},
    {.name = "Labhm", .kind = Kind::Label, .text = "00", .rect = {7560, 2400, 2235, 1620}, .font = kClockFont,
     .foreColour = kRed, .alignment = Alignment::Centre, .tabIndex = 3},
    {.name = "Labmiao", .kind = Kind::Label, .text = "0:", .rect = {4800, 2400, 2415, 1620}, .font = kClockFont,
     .foreColour = kRed, .alignment = Alignment::Centre, .tabIndex = 2},
    {.name = "Labfen", .kind = Kind::Label, .text = "10: ", .rect = {2100, 2400, 2475, 1620}, .font = kClockFont,
     .foreColour = kRed, .alignment = Alignment::Centre, .tabIndex = 0},
    {.name = "Image1", .kind = Kind::Image, .rect = {-1920, -2160, 15360, 10905}, .picture = "background.jpg"},
};
// clang-format on
inline constexpr FormSpec kForm{
    .caption = "Tikora软件1.0版",
    .clientWidth = 11475,
    .clientHeight = 7650,
    .font = FontSpec{"隶书", 24, true},
    .backColour = kWhite,
    .centredOnScreen = true,
    .controls = kControls,
};
} // namespace tikora::form1

namespace tikora::form2 {
using namespace forms;
inline constexpr FontSpec kSong14{"宋体", 14.25, true};
inline constexpr FontSpec kSong12{"宋体", 12, true};
// clang-format off
inline constexpr ControlSpec kControls[] = {
    {.name = "Comok", .kind = Kind::CommandButton, .text = "确 定", .rect = {4680, 3960, 1335, 615},
     .font = kSong14, .tabIndex = 3, .picture = "comok.png"},
    {.name = "Frame1", .kind = Kind::Frame, .text = "自定义设置", .rect = {0, 1440, 10935, 2415}, .font = kSong14,
     .foreColour = kRed, .tabIndex = 0},
    {.name = "Comimg", .kind = Kind::CommandButton, .text = "自定义图片", .rect = {2640, 840, 2535, 495},
     .font = kSong12, .tabIndex = 4, .container = "Frame1"},
    {.name = "Textbt", .kind = Kind::TextBox, .rect = {2640, 360, 5295, 495}, .font = kSong14,
     .foreColour = kRed, .tabIndex = 2, .container = "Frame1"},
    {.name = "Label1", .kind = Kind::Label, .text = "输入软件上方标题—>", .rect = {120, 480, 3375, 495},
     .font = kSong12, .tabIndex = 1, .container = "Frame1"},
};
// clang-format on
inline constexpr FormSpec kForm{
    .caption = "自定义设置",
    .clientWidth = 11010,
    .clientHeight = 7245,
    .centredOnScreen = true,
    .controls = kControls,
};
} // namespace tikora::form2

namespace tikora {
inline constexpr const char* kApplicationTitle = "Tikora1.0版";
}
