#pragma once

#include <windows.h>

#include <functional>
#include <optional>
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

// A yes/no question with the application title; No is the default, and Esc answers it.
bool askYesNo(HWND owner, std::string_view question);

// Why a typed text is refused, in Chinese; empty to take it.
using TextCheck = std::function<std::string(const std::wstring& typed)>;

// A small dialog asking for one line of text, starting with `text` selected; nothing when
// cancelled. OK asks `check` first: a refused text stays in the box, with the reason shown
// over it, to be put right or cancelled.
std::optional<std::wstring> askText(HWND owner, std::string_view caption, std::string_view prompt,
                                    const std::wstring& text, const TextCheck& check);

// The about box: the program's icon and `text`, with `details` (the licence) in a box of its
// own to scroll through.
void showAbout(HWND owner, std::string_view caption, std::string_view text, std::string_view details);

} // namespace tikora::forms
