#pragma once

#include "ProportionalLayout.h"

namespace tikora::layout {

// A window's rectangle saved on one screen area (`from`, at `fromDpi` dots per inch) and
// brought back on another (`to`, at `toDpi`), as after the window has moved to another monitor
// or the scaling has changed: the same size in inches and its centre at the same relative
// place, kept inside the area and never larger than it. Unchanged when nothing changed.
// Densities are > 0.
Rect carryOver(const Rect& window, const Rect& from, int fromDpi, const Rect& to, int toDpi);

} // namespace tikora::layout
