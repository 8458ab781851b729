#pragma once

#include <optional>

namespace tikora::layout {

// A control's place and size as fractions of its window's client area.
struct LayoutRatio {
    float widthRatio = 0;
    float heightRatio = 0;
    float topRatio = 0;
    float leftRatio = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
};

// A control without a size of its own (a timer) records only its position. A quotient that
// cannot be formed (an empty client area) leaves that fraction at 0.
LayoutRatio recordRatio(int left, int top, std::optional<Size> size, Size client);

// The control's rectangle for a client area, each product formed in single precision and
// rounded to whole units. Nothing when a product is not a finite number that fits an int:
// the control then stays where it is.
std::optional<Rect> placeControl(const LayoutRatio& ratio, Size client);

} // namespace tikora::layout
