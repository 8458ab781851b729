#pragma once

namespace tikora::forms {

// The windows name Windows font faces; where those are missing, the substitutes from the
// installed Chinese and metric-compatible Latin fonts take their place, inside this program
// only.
void installFontSubstitutes();

} // namespace tikora::forms
