#include "FormDescription.h"

#include <algorithm>
#include <cmath>

namespace tikora::forms {

int twipsToPixels(int twips, int dotsPerInch)
{
    // In 64 bits: a twips value times a large density overflows an int.
    const long long scaled = static_cast<long long>(twips) * dotsPerInch;
    const long long half = kTwipsPerInch / 2;
    const long long pixels = scaled >= 0 ? (scaled + half) / kTwipsPerInch : -((-scaled + half) / kTwipsPerInch);
    return static_cast<int>(pixels);
}

layout::Rect toPixels(const TwipsRect& twips, int dotsPerInch)
{
    return {twipsToPixels(twips.left, dotsPerInch), twipsToPixels(twips.top, dotsPerInch),
            twipsToPixels(twips.width, dotsPerInch), twipsToPixels(twips.height, dotsPerInch)};
}

layout::Size toPixels(int widthTwips, int heightTwips, int dotsPerInch)
{
    return {twipsToPixels(widthTwips, dotsPerInch), twipsToPixels(heightTwips, dotsPerInch)};
}

int pointsToPixels(double points, int dotsPerInch)
{
    return static_cast<int>(std::lround(points * dotsPerInch / 72.0));
}

std::vector<const ControlSpec*> tabOrder(std::span<const ControlSpec> controls)
{
    std::vector<const ControlSpec*> ordered;
    for (const ControlSpec& c : controls)
        if (takesFocus(c.kind) && c.tabIndex >= 0)
            ordered.push_back(&c);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ControlSpec* a, const ControlSpec* b) { return a->tabIndex < b->tabIndex; });
    return ordered;
}

std::string promptName(std::string_view prompt)
{
    // Dashes, arrows, colons and spaces, as UTF-8: —, →, ：, 、 and the ASCII ones.
    static constexpr std::string_view kMarks[] = {"—", "→", "：", "、", "-", ">", ":", " "};
    const std::string_view whole = prompt;
    bool trimmed = true;
    while (trimmed && !prompt.empty()) {
        trimmed = false;
        for (const std::string_view mark : kMarks)
            if (prompt.ends_with(mark)) {
                prompt.remove_suffix(mark.size());
                trimmed = true;
            }
    }
    // A prompt of nothing but marks is its own name.
    return std::string(prompt.empty() ? whole : prompt);
}

} // namespace tikora::forms
