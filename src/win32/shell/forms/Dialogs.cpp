#include "Dialogs.h"

#include "Form2Description.h"
#include "Identity.h"
#include "Text.h"

#include <commdlg.h>

#include <vector>

namespace tikora::forms {

void showInformation(HWND owner, std::string_view text)
{
    MessageBoxW(owner, widen(text).c_str(), widen(kApplicationTitle).c_str(), MB_ICONINFORMATION | MB_OK);
}

void showWarning(HWND owner, std::string_view text)
{
    MessageBoxW(owner, widen(text).c_str(), widen(kApplicationTitle).c_str(), MB_ICONWARNING | MB_OK);
}

namespace {

struct DisableScope {
    HWND owner;
    std::vector<HWND> disabled;
};

// A named callback: a lambda does not convert to the 32-bit build's stdcall pointer.
BOOL CALLBACK collectEnabled(HWND window, LPARAM data)
{
    auto& s = *reinterpret_cast<DisableScope*>(data);
    if (window != s.owner && IsWindowVisible(window) && IsWindowEnabled(window))
        s.disabled.push_back(window);
    return TRUE;
}

} // namespace

void showInformationOverAll(HWND mainWindow, std::string_view text)
{
    HWND owner = GetLastActivePopup(mainWindow);
    if (!owner || !IsWindowVisible(owner))
        owner = mainWindow;
    // The box disables only its owner; the rest of this thread's windows are disabled here, as a
    // task-modal box would, and only those that were enabled are enabled again.
    DisableScope scope{owner, {}};
    EnumThreadWindows(GetCurrentThreadId(), collectEnabled, reinterpret_cast<LPARAM>(&scope));
    for (HWND window : scope.disabled)
        EnableWindow(window, FALSE);
    showInformation(owner, text);
    for (HWND window : scope.disabled) {
        if (IsWindow(window))
            EnableWindow(window, TRUE);
    }
}

std::wstring choosePictureFile(HWND owner)
{
    // One entry: its description, then its patterns separated by semicolons, each ending in a
    // null; a second null ends the list. File names are not case-sensitive here.
    std::wstring filter = widen(form2::kPictureFiles.description) + L'\0';
    for (size_t i = 0; i < form2::kPictureFiles.patterns.size(); ++i)
        filter += (i ? L";" : L"") + widen(form2::kPictureFiles.patterns[i]);
    filter += L'\0';
    std::vector<wchar_t> path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    // No check that the file exists: a typed name that is not there fails like any bad picture.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&dialog))
        return {};
    return path.data();
}

} // namespace tikora::forms
