#include "Fonts.h"

#include "Text.h"

namespace tikora::forms {

namespace {

// A named callback: a lambda does not convert to the 32-bit build's stdcall pointer.
int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data)
{
    *reinterpret_cast<bool*>(data) = true;
    return 0; // one is enough
}

// Whether a family of that name with that character set is installed.
bool installed(HDC dc, std::string_view face, BYTE characterSet)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = characterSet;
    const std::wstring name = widen(face);
    if (name.empty() || name.size() >= LF_FACESIZE)
        return false;
    name.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

} // namespace

FontFaces::FontFaces(std::span<const FontChain> chains)
{
    HDC screen = GetDC(nullptr);
    for (const FontChain& chain : chains) {
        const BYTE characterSet = BYTE(chain.characterSet);
        const std::string_view chosen =
            chooseFace(chain, [&](std::string_view face) { return installed(screen, face, characterSet); });
        choices_.push_back({chain.face, widen(chosen), characterSet});
    }
    ReleaseDC(nullptr, screen);
}

const FontFaces::Choice* FontFaces::find(std::string_view face) const
{
    for (const Choice& choice : choices_) {
        if (choice.face == face)
            return &choice;
    }
    return nullptr;
}

std::wstring FontFaces::faceFor(std::string_view face) const
{
    const Choice* choice = find(face);
    return choice ? choice->chosen : widen(face);
}

BYTE FontFaces::characterSet(std::string_view face) const
{
    const Choice* choice = find(face);
    return choice ? choice->characterSet : BYTE(DEFAULT_CHARSET);
}

Font makeFont(const FontSpec& spec, double points, UINT dpi, const FontFaces& faces)
{
    LOGFONTW font{};
    // Negative: the character height, not the cell height, as point sizes mean.
    font.lfHeight = -LONG(pointsToPixels(points, int(dpi)));
    font.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = faces.characterSet(spec.face);
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    faces.faceFor(spec.face).copy(font.lfFaceName, LF_FACESIZE - 1);
    return Font(CreateFontIndirectW(&font));
}

} // namespace tikora::forms
