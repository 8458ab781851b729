#pragma once

#include "Pictures.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <memory>
#include <type_traits>

namespace tikora::forms {

struct ImageListDeleter {
    void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
};
using ImageList = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, ImageListDeleter>;

// `picture` at `width` x `height`: each new pixel the average of the old ones it covers, with
// the colours weighed by their opacity, so that pixels double cleanly at 200 % and edges blend
// at 150 %.
Picture scaledPicture(const Picture& picture, int width, int height);

// Gives a graphical-style button its picture, designed at 96 dpi, scaled to `dpi` and centred
// above the text. The button shows the returned list until it is given another; the caller
// keeps it that long.
ImageList setButtonPicture(HWND button, const Picture& picture, UINT dpi);

} // namespace tikora::forms
