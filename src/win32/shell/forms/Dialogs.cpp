#include "Dialogs.h"

#include "Form2Description.h"
#include "Identity.h"
#include "ResourceIds.h"
#include "Text.h"

#include <commdlg.h>

#include <vector>

namespace tikora::forms {

namespace {

struct AskText {
    std::string_view caption;
    std::string_view prompt;
    std::wstring text;
    const TextCheck* check = nullptr;
};

void selectAll(HWND dialog, int control)
{
    const HWND edit = GetDlgItem(dialog, control);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK AskTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* ask = reinterpret_cast<AskText*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ask = reinterpret_cast<AskText*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, widen(ask->caption).c_str());
        SetDlgItemTextW(dialog, IDC_ASK_PROMPT, widen(ask->prompt).c_str());
        SetDlgItemTextW(dialog, IDC_ASK_TEXT, ask->text.c_str());
        selectAll(dialog, IDC_ASK_TEXT);
        // The focus is set: the dialog manager leaves it there.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ask->text = windowText(GetDlgItem(dialog, IDC_ASK_TEXT));
            if (const std::string refused = ask->check ? (*ask->check)(ask->text) : std::string(); !refused.empty()) {
                showWarning(dialog, refused);
                selectAll(dialog, IDC_ASK_TEXT);
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

struct About {
    std::string_view caption;
    std::string_view text;
    std::string_view details;
};

// An edit box breaks lines at CR LF only.
std::wstring withCrLf(std::string_view text)
{
    std::wstring out;
    for (const wchar_t c : widen(text)) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

// Paragraphs as one line each, for a box that wraps them at its own width: a text wrapped at
// 80 columns would be broken twice in a narrower box.
std::wstring asParagraphs(std::string_view text)
{
    const std::wstring wide = widen(text);
    std::wstring out;
    for (size_t i = 0; i < wide.size(); ++i) {
        const bool lineBreak = wide[i] == L'\n';
        const bool joined = lineBreak && i > 0 && wide[i - 1] != L'\n' && i + 1 < wide.size() && wide[i + 1] != L'\n';
        if (joined)
            out += L' ';
        else if (lineBreak)
            out += L"\r\n";
        else
            out += wide[i];
    }
    return out;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* about = reinterpret_cast<const About*>(lParam);
        SetWindowTextW(dialog, widen(about->caption).c_str());
        SetDlgItemTextW(dialog, IDC_ABOUT_TEXT, withCrLf(about->text).c_str());
        SetDlgItemTextW(dialog, IDC_ABOUT_DETAILS, asParagraphs(about->details).c_str());
        // OK has the focus, so that the licence shows from its start, nothing selected.
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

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

bool askYesNo(HWND owner, std::string_view question)
{
    return MessageBoxW(owner, widen(question).c_str(), widen(kApplicationTitle).c_str(),
                       MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

std::optional<std::wstring> askText(HWND owner, std::string_view caption, std::string_view prompt,
                                    const std::wstring& text, const TextCheck& check)
{
    AskText ask{caption, prompt, text, &check};
    if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ASK_TEXT), owner, AskTextProc,
                        reinterpret_cast<LPARAM>(&ask)) != IDOK)
        return std::nullopt;
    return ask.text;
}

void showAbout(HWND owner, std::string_view caption, std::string_view text, std::string_view details)
{
    About about{caption, text, details};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProc,
                    reinterpret_cast<LPARAM>(&about));
}

} // namespace tikora::forms
