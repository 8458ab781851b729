#pragma once

namespace tikora::forms {

// The windows name Windows font faces; where those are missing, the substitutes from the
// installed Chinese and metric-compatible Latin fonts take their place, inside this program
// only.
void installFontSubstitutes();

// Pixel size above which Qt no longer caches rendered glyphs: it draws larger ones from their
// outlines every time, and stops thickening a face that has no bold of its own.
inline constexpr int kLargestCachedGlyph = 64;

} // namespace tikora::forms
