#include "Fonts.h"

#include "Text.h"

#include <string_view>

namespace tikora::forms {

namespace {

} // namespace

Font makeFont(const FontSpec& spec, double points, UINT dpi)
{
    LOGFONTW font{};
    // Negative: the character height, not the cell height, as point sizes mean.
    font.lfHeight = -LONG(pointsToPixels(points, int(dpi)));
    font.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    // The figures' face is a Latin one; the Chinese faces need GB2312 to be matched at all.
    font.lfCharSet = std::string_view(spec.face) == "Microsoft Sans Serif" ? ANSI_CHARSET : GB2312_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring face = widen(spec.face);
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return Font(CreateFontIndirectW(&font));
}

} // namespace tikora::forms
