#include "FormDescription.h"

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

} // namespace tikora::forms
