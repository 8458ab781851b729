#pragma once

#include "FormDescription.h"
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

} // namespace tikora::forms
