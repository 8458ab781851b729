#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tikora::forms {

// Message boxes with the application title, as boxes without a title of their own carry.
void showInformation(HWND owner, std::string_view text);
void showWarning(HWND owner, std::string_view text);

// The common file-open dialog for a background picture; empty when cancelled.
std::wstring choosePictureFile(HWND owner);

} // namespace tikora::forms
