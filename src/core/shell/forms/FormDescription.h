#pragma once

#include "ProportionalLayout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tikora::forms {

// Window descriptions are written in twips, 1/1440 inch.
inline constexpr int kTwipsPerInch = 1440;
// The density the windows were designed at: 15 twips to a pixel.
inline constexpr int kDesignDotsPerInch = 96;

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Twips to pixels at `dotsPerInch` (> 0), rounded to the nearest pixel, halves away from zero.
int twipsToPixels(int twips, int dotsPerInch);
layout::Rect toPixels(const TwipsRect& twips, int dotsPerInch);
layout::Size toPixels(int widthTwips, int heightTwips, int dotsPerInch);

// A colour as the descriptions store it: 0x00BBGGRR, or 0x80000000 + n for system colour n.
using StoredColour = std::uint32_t;
inline constexpr StoredColour kRed = 0x000000FF;
inline constexpr StoredColour kWhite = 0x00FFFFFF;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr bool isSystemColour(StoredColour colour)
{
    return (colour & 0x80000000u) != 0;
}

// n of a system colour.
constexpr int systemColourIndex(StoredColour colour)
{
    return static_cast<int>(colour & 0x7FFFFFFFu);
}

// Nothing for a system colour: the platform's own palette stands in for it.
constexpr std::optional<Rgb> toRgb(StoredColour colour)
{
    if (isSystemColour(colour))
        return std::nullopt;
    return Rgb{std::uint8_t(colour & 0xFF), std::uint8_t((colour >> 8) & 0xFF), std::uint8_t((colour >> 16) & 0xFF)};
}

struct FontSpec {
    const char* face = nullptr; // UTF-8; where the face is missing the platform substitutes one
    double points = 0;
    bool bold = false;
};

// A font's em height in pixels at `dotsPerInch`, rounded to the nearest pixel: 72 points to
// the inch.
int pointsToPixels(double points, int dotsPerInch);

// A label's text is always set from the top; only its horizontal alignment varies.
enum class Alignment { Left, Right, Centre };

enum class Kind { Label, CommandButton, Timer, Image, TextBox, Frame };

struct ControlSpec {
    const char* name = nullptr;
    Kind kind = Kind::Label;
    const char* text = "";        // UTF-8, shown as plain text
    TwipsRect rect;               // within the client area, or within the container
    std::optional<FontSpec> font; // none: the window's default font
    std::optional<StoredColour> foreColour;
    Alignment alignment = Alignment::Left;
    int tabIndex = -1;               // order among the controls that take the focus
    const char* picture = nullptr;   // name of a built-in picture the control shows
    const char* container = nullptr; // name of the frame holding the control
};

// Buttons and text boxes take the focus; labels, frames, pictures and timers never do.
constexpr bool takesFocus(Kind kind)
{
    return kind == Kind::CommandButton || kind == Kind::TextBox;
}

// The controls that take the focus, in tab order: by tab index, ties in the order listed.
// The first one has the focus when its window opens.
std::vector<const ControlSpec*> tabOrder(std::span<const ControlSpec> controls);

// The name a screen reader gives the control a prompt labels: the prompt without the pointing
// marks after it ("输入标题—>" names its box "输入标题"), which a voice would read out.
std::string promptName(std::string_view prompt);

struct FormSpec {
    const char* caption = "";
    int clientWidth = 0;  // twips
    int clientHeight = 0; // twips
    std::optional<FontSpec> font;
    std::optional<StoredColour> backColour;
    bool centredOnScreen = false;
    std::span<const ControlSpec> controls; // front to back
};

// A line of a file dialog's type list: its description, shown as written, and the name
// patterns ("*.jpg") it lets through, in lower case; each platform adds what its file
// names need.
struct FileFilter {
    const char* description = ""; // UTF-8
    std::span<const char* const> patterns;
};

} // namespace tikora::forms
