// A window carried from one screen area and density to another, with no Qt and no Windows.

#include "ScreenPlacement.h"

#include <gtest/gtest.h>

using tikora::layout::carryOver;
using tikora::layout::Rect;

namespace {

struct Case {
    const char* name;
    Rect window;
    Rect from;
    int fromDpi;
    Rect to;
    int toDpi;
    Rect expected;
};

constexpr Rect kLaptop{0, 0, 1920, 1040}; // work area above a task bar
constexpr Rect kRightScreen{1920, 0, 1280, 984};
constexpr Rect kLeftScreen{-1024, 200, 1024, 728};

const Case kCases[] = {
    {"nothing changed: exactly where it was, odd sizes too",
     {101, 57, 781, 539},
     kLaptop,
     96,
     kLaptop,
     96,
     {101, 57, 781, 539}},
    {"nothing changed, even off the area", {-300, -20, 781, 539}, kLaptop, 96, kLaptop, 96, {-300, -20, 781, 539}},
    {"scaling 100 % to 150 %: larger about the same centre",
     {560, 220, 800, 600},
     kLaptop,
     96,
     kLaptop,
     144,
     {360, 70, 1200, 900}},
    {"scaling 200 % to 100 %: smaller about the same centre",
     {360, 70, 1200, 900},
     kLaptop,
     192,
     kLaptop,
     96,
     {660, 295, 600, 450}},
    {"grown past the area: the area's size, at its edge",
     {400, 200, 1200, 800},
     kLaptop,
     96,
     kLaptop,
     192,
     {0, 0, 1920, 1040}},
    {"to the monitor on the right: same relative place, kept inside",
     {100, 100, 800, 600},
     kLaptop,
     96,
     kRightScreen,
     96,
     {1920, 78, 800, 600}},
    {"to a monitor left of and below the primary one, at 150 %",
     {560, 220, 800, 600},
     kLaptop,
     144,
     kLeftScreen,
     96,
     {-779, 364, 533, 400}},
    {"to a smaller monitor at another density: never larger than it",
     {0, 0, 1920, 1040},
     kLaptop,
     96,
     kLeftScreen,
     120,
     {-1024, 200, 1024, 728}},
    {"to an empty area: nothing larger than it", {10, 10, 100, 100}, kLaptop, 96, {5, 5, 0, 0}, 96, {5, 5, 0, 0}},
};

TEST(ScreenPlacement, CarryOver)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Rect r = carryOver(c.window, c.from, c.fromDpi, c.to, c.toDpi);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

} // namespace
