#pragma once

#include "FormDescription.h"

namespace tikora {

// The main window as designed: controls listed front to back, positions in twips.
namespace form1 {

using namespace forms;

inline constexpr FontSpec kButtonFont{"楷体_GB2312", 15, true};
inline constexpr FontSpec kClockFont{"Microsoft Sans Serif", 72, true};
// The figures are set larger once the window has loaded.
inline constexpr double kClockFontPoints = 100;

// Appended to the caption while a count is paused, so that a pause shows in the title bar
// and task bar and a screen reader hears the window's new name.
inline constexpr const char* kPausedMark = "（已暂停）";
// Start's text while paused, where a full-screen clock shows no title bar: the figures stand
// still on purpose, and this button goes on.
inline constexpr const char* kContinueText = "继续";

// Why the display is kept awake, for the desktop's screen-saver service.
inline constexpr const char* kKeepAwakeReason = "倒计时进行中";

// Kept one control to a line or two, like a form description.
// clang-format off
inline constexpr ControlSpec kControls[] = {
    {.name = "Comgjsz", .kind = Kind::CommandButton, .text = "自定义设置", .rect = {9720, 7080, 1815, 615},
     .font = kButtonFont, .tabIndex = 4, .picture = "comgjsz"},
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
    // Larger than the window on every side: the window shows the middle of the picture.
    {.name = "Image1", .kind = Kind::Image, .rect = {-1920, -2160, 15360, 10905}, .picture = "background"},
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

} // namespace form1
} // namespace tikora
