#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tikora::forms {

// Message boxes with the application title, as boxes without a title of their own carry.
void showInformation(HWND owner, std::string_view text);
void showWarning(HWND owner, std::string_view text);

// An information box that blocks every window of this thread until it is dismissed, whichever
// of them is active: it is owned by the last active window that `mainWindow` owns (the
// settings dialog, when it is open) and the others are disabled meanwhile.
void showInformationOverAll(HWND mainWindow, std::string_view text);

// The common file-open dialog for a background picture; empty when cancelled.
std::wstring choosePictureFile(HWND owner);

} // namespace tikora::forms
