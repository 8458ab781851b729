#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include <cstdint>
#include <optional>
#include <span>

namespace tikora::forms {

// Window descriptions are written in twips, 1/1440 inch: 15 to a pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

QRect toPixels(const TwipsRect& twips);
QSize toPixels(int widthTwips, int heightTwips);

// A colour as the descriptions store it: 0x00BBGGRR, or 0x80000000 + n for system colour n.
using StoredColour = std::uint32_t;
inline constexpr StoredColour kRed = 0x000000FF;
inline constexpr StoredColour kWhite = 0x00FFFFFF;

// Nothing for a system colour: the platform's own palette stands in for it.
std::optional<QColor> toColour(StoredColour colour);

struct FontSpec {
    const char* face = nullptr; // UTF-8
    double points = 0;
    bool bold = false;
};

QFont toFont(const FontSpec& spec);

enum class Kind { Label, CommandButton, Timer, Image, TextBox, Frame };

struct ControlSpec {
    const char* name = nullptr;
    Kind kind = Kind::Label;
    const char* text = "";        // UTF-8, shown as plain text
    TwipsRect rect;               // within the client area, or within the container
    std::optional<FontSpec> font; // none: the window's default font
    std::optional<StoredColour> foreColour;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    int tabIndex = -1;               // order among the controls that take the focus
    const char* picture = nullptr;   // resource path of a picture shown by the control
    const char* container = nullptr; // name of the frame holding the control
};

struct FormSpec {
    const char* caption = "";
    int clientWidth = 0;  // twips
    int clientHeight = 0; // twips
    std::optional<FontSpec> font;
    std::optional<StoredColour> backColour;
    bool centredOnScreen = false;
    std::span<const ControlSpec> controls; // front to back
};

} // namespace tikora::forms
