#include "ScreenPlacement.h"

#include <algorithm>
#include <cmath>

namespace tikora::layout {

namespace {

// One axis: the window's start and length on an area's start and length.
void carryAxis(int& start, int& length, int fromStart, int fromLength, int toStart, int toLength, double scale)
{
    const double centre = start + length / 2.0;
    const double relative = fromLength > 0 ? (centre - fromStart) / fromLength : 0.5;
    const int carried = std::min(int(std::lround(length * scale)), std::max(toLength, 0));
    const long newStart = std::lround(toStart + relative * toLength - carried / 2.0);
    start = int(std::clamp<long>(newStart, toStart, long(toStart) + std::max(toLength - carried, 0)));
    length = carried;
}

} // namespace

Rect carryOver(const Rect& window, const Rect& from, int fromDpi, const Rect& to, int toDpi)
{
    if (from == to && fromDpi == toDpi)
        return window;
    const double scale = double(toDpi) / fromDpi;
    Rect carried = window;
    carryAxis(carried.left, carried.width, from.left, from.width, to.left, to.width, scale);
    carryAxis(carried.top, carried.height, from.top, from.height, to.top, to.height, scale);
    return carried;
}

} // namespace tikora::layout
