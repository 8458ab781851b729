#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tikora::layout {

// A control's place and size as fractions of its window's client area.
struct LayoutRatio {
    float widthRatio = 0;
    float heightRatio = 0;
    float topRatio = 0;
    float leftRatio = 0;
    bool hasSize = true; // false for a control that has only a position (a timer)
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

// Where a control is now: its rectangle, or only its position for one without a size.
struct Placement {
    int left = 0;
    int top = 0;
    std::optional<Size> size;
};

// Every control of a window as fractions of its client area, in the order given.
std::vector<LayoutRatio> recordLayout(std::span<const Placement> controls, Size client);

// Every control's rectangle for a client area, in the order recorded. Nothing for a control
// without a size, nor for one whose rectangle cannot be formed: it stays where it is.
std::vector<std::optional<Rect>> resizeLayout(std::span<const LayoutRatio> ratios, Size client);

} // namespace tikora::layout
