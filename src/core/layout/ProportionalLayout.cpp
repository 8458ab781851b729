#include "ProportionalLayout.h"

#include <cmath>
#include <limits>

namespace tikora::layout {

namespace {

float quotient(int part, int whole)
{
    const float q = static_cast<float>(part) / static_cast<float>(whole);
    return std::isfinite(q) ? q : 0.0f;
}

std::optional<int> product(int whole, float ratio)
{
    const float p = static_cast<float>(whole) * ratio;
    // Bounds kept inside what a float represents exactly next to the int range.
    constexpr float kLimit = 2147483520.0f;
    if (!std::isfinite(p) || p > kLimit || p < -kLimit)
        return std::nullopt;
    return static_cast<int>(std::lround(p));
}

} // namespace

LayoutRatio recordRatio(int left, int top, std::optional<Size> size, Size client)
{
    LayoutRatio r;
    if (size) {
        r.widthRatio = quotient(size->width, client.width);
        r.heightRatio = quotient(size->height, client.height);
    } else {
        r.hasSize = false;
    }
    r.leftRatio = quotient(left, client.width);
    r.topRatio = quotient(top, client.height);
    return r;
}

std::optional<Rect> placeControl(const LayoutRatio& ratio, Size client)
{
    const auto left = product(client.width, ratio.leftRatio);
    const auto top = product(client.height, ratio.topRatio);
    const auto width = product(client.width, ratio.widthRatio);
    const auto height = product(client.height, ratio.heightRatio);
    if (!left || !top || !width || !height)
        return std::nullopt;
    return Rect{*left, *top, *width, *height};
}

std::vector<LayoutRatio> recordLayout(std::span<const Placement> controls, Size client)
{
    std::vector<LayoutRatio> ratios;
    ratios.reserve(controls.size());
    for (const Placement& p : controls)
        ratios.push_back(recordRatio(p.left, p.top, p.size, client));
    return ratios;
}

std::vector<std::optional<Rect>> resizeLayout(std::span<const LayoutRatio> ratios, Size client)
{
    std::vector<std::optional<Rect>> rects;
    rects.reserve(ratios.size());
    for (const LayoutRatio& r : ratios)
        rects.push_back(r.hasSize ? placeControl(r, client) : std::nullopt);
    return rects;
}

} // namespace tikora::layout
