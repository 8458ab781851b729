#pragma once

#include "FontFallback.h"
#include "FormDescription.h"
#include "Gdi.h"

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tikora::forms {

// The face each font chain stands for on this machine: the first installed face of the chain,
// looked up once with EnumFontFamiliesExW, so that what stands in for a missing face is this
// program's choice and not left to GDI's substitution.
class FontFaces {
public:
    explicit FontFaces(std::span<const FontChain> chains);

    // The face to create a font named `face` with, and its character set.
    std::wstring faceFor(std::string_view face) const;
    BYTE characterSet(std::string_view face) const;

private:
    struct Choice {
        std::string_view face;
        std::wstring chosen;
        BYTE characterSet = DEFAULT_CHARSET;
    };
    const Choice* find(std::string_view face) const;

    std::vector<Choice> choices_;
};

// `spec`'s font at `points` and `dpi`, in the face `faces` chose for it.
Font makeFont(const FontSpec& spec, double points, UINT dpi, const FontFaces& faces);
inline Font makeFont(const FontSpec& spec, UINT dpi, const FontFaces& faces)
{
    return makeFont(spec, spec.points, dpi, faces);
}

} // namespace tikora::forms
