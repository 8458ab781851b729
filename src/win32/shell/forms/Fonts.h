#pragma once

#include "Descriptions.h"
#include "Gdi.h"

#include <windows.h>

namespace tikora::forms {

// A font by its Windows face name with the Chinese character set, so that Windows substitutes
// a face that has the characters when the named one is missing; `points` at `dpi`.
Font makeFont(const FontSpec& spec, double points, UINT dpi);
inline Font makeFont(const FontSpec& spec, UINT dpi)
{
    return makeFont(spec, spec.points, dpi);
}

// Twips of a window description to pixels at `dpi` (15 to a pixel at 96 dpi).
int twipsToPixels(int twips, UINT dpi);

} // namespace tikora::forms
