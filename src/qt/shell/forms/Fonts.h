#pragma once

#include "FontFallback.h"

#include <span>

class QFont;
class QString;

namespace tikora::forms {

// The windows name Windows font faces; where one is missing, the first installed face of its
// chain takes its place, inside this program only.
void installFontSubstitutes(std::span<const FontChain> chains);

// Pixel size above which Qt no longer caches rendered glyphs: it draws larger ones from their
// outlines every time, and stops thickening a face that has no bold of its own.
inline constexpr int kLargestCachedGlyph = 64;

// Whether the face has a bold of its own, rather than one thickened from its regular.
bool hasBoldFace(const QString& family);

// How much thicker a bold made from a regular face is drawn: FreeType's measure, a 24th of the em.
double syntheticBoldWidth(const QFont& font);

// Whether a bold `font` must be thickened by the program itself to look bold at `pixelRatio`.
// Qt thickens a face without a bold of its own only while glyphs fit its cache, and by a 24th of
// the em in logical pixels applied to device pixels, so at any ratio but 1 the strokes come out
// thinner than a bold's.
bool needsOwnBold(const QFont& font, double pixelRatio);

} // namespace tikora::forms
