#include "Dialogs.h"

#include "Descriptions.h"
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

std::wstring choosePictureFile(HWND owner)
{
    // One entry: its description, then its patterns, each ending in a null; a second null ends
    // the list.
    static constexpr wchar_t kFilter[] = L"所有图片文件 \0*.jpg;*.jpeg;*.bmp;*.gif;*.png\0";
    std::vector<wchar_t> path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFilter;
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
