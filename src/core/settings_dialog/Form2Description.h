#pragma once

#include "FormDescription.h"

namespace tikora {

// The settings dialog as designed: controls listed front to back, positions in twips, those
// inside the frame relative to the frame.
namespace form2 {

using namespace forms;

inline constexpr FontSpec kSong14{"宋体", 14.25, true};
inline constexpr FontSpec kSong12{"宋体", 12, true};

// OK sets the main window's title at this size.
inline constexpr double kTitleFontPoints = 50;

// The picture button's file dialog lists these.
inline constexpr const char* kPicturePatterns[] = {"*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.png"};
inline constexpr FileFilter kPictureFiles{.description = "所有图片文件 ", .patterns = kPicturePatterns};

// Kept one control to a line or two, like a form description.
// clang-format off
inline constexpr ControlSpec kControls[] = {
    {.name = "Comok", .kind = Kind::CommandButton, .text = "确 定", .rect = {4680, 3960, 1335, 615},
     .font = kSong14, .tabIndex = 3, .picture = "comok"},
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

} // namespace form2
} // namespace tikora
