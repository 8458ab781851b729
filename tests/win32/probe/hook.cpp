// Loaded into the clock's process by the probe (a WH_CALLWNDPROC hook on a window's thread), so
// that it can read what only that process can: the face GDI really gave a control's font, the
// size of a button's picture, what a window paints through WM_PRINTCLIENT. The probe sends the
// window the registered message "TikoraProbeInspect" with its process id; the request and the
// answer pass through the probe's shared memory "Local\TikoraProbe.<pid>", one line each way.
//
//   font          "FACE\tHEIGHT\tWEIGHT": GetTextFaceW with the control's font selected, and
//                 the font's lfHeight and lfWeight
//   image         "W H" of a button's picture (an icon, a bitmap or an image list), or "none"
//   print X Y     "R G B" of the client pixel X, Y as the window paints it into WM_PRINTCLIENT
//   menu system   the window's system menu, one line an item, submenus after their item and
//                 one level deeper: "LEVEL\tID\tFLAGS\tTEXT\tSHORTCUT\tX,Y,W,H", FLAGS a
//                 comma-separated list of separator, submenu, disabled, checked, radio; the text
//                 and the shortcut are the two parts of the item's text around its tab; the
//                 item's rectangle on the screen while its menu is open, "-" otherwise
//   menu popup    the same of the pop-up menu the window's thread has open, "! none" if none
//   annotations   what the program annotated of the window for screen readers, as the stand-in
//                 annotation service keeps it (annotations.cpp): "PROPERTY\tset|server\tVALUE"
//                 lines, the value of a server as it answers now
//   settexts      how many times the window has been sent WM_SETTEXT since the hook came into
//                 its thread: each tells screen readers of a new name
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

namespace {

constexpr size_t kSharedChars = 16384;

std::wstring Font(HWND hwnd)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    if (!font)
        return L"! the window has no font of its own";
    LOGFONTW logical{};
    GetObjectW(font, sizeof logical, &logical);
    HDC dc = GetDC(hwnd);
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(hwnd, dc);
    return std::wstring(face) + L"\t" + std::to_wstring(logical.lfHeight) + L"\t" + std::to_wstring(logical.lfWeight);
}

std::wstring BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return L"none";
    return std::to_wstring(info.bmWidth) + L" " + std::to_wstring(info.bmHeight);
}

std::wstring Image(HWND hwnd)
{
    BUTTON_IMAGELIST list{};
    if (SendMessageW(hwnd, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list)) && list.himl) {
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(list.himl, &width, &height);
        return std::to_wstring(width) + L" " + std::to_wstring(height);
    }
    if (const auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd, BM_GETIMAGE, IMAGE_ICON, 0))) {
        ICONINFO info{};
        if (!GetIconInfo(icon, &info))
            return L"none";
        std::wstring size = BitmapSize(info.hbmColor ? info.hbmColor : info.hbmMask);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return size;
    }
    return BitmapSize(reinterpret_cast<HBITMAP>(SendMessageW(hwnd, BM_GETIMAGE, IMAGE_BITMAP, 0)));
}

std::wstring Print(HWND hwnd, int x, int y)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    if (x < 0 || y < 0 || x >= client.right || y >= client.bottom)
        return L"! the point lies outside the client area";
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(hwnd, screen);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    // Magenta shows where the window paints nothing.
    HBRUSH marker = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &client, marker);
    DeleteObject(marker);
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const COLORREF pixel = GetPixel(dc, x, y);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return std::to_wstring(GetRValue(pixel)) + L" " + std::to_wstring(GetGValue(pixel)) + L" " +
           std::to_wstring(GetBValue(pixel));
}

void ListMenu(HMENU menu, int level, std::wstring& out)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        std::wstring flags;
        const auto flag = [&flags](bool on, const wchar_t* name) {
            if (on)
                flags += (flags.empty() ? L"" : L",") + std::wstring(name);
        };
        flag(info.fType & MFT_SEPARATOR, L"separator");
        flag(info.hSubMenu != nullptr, L"submenu");
        flag(info.fState & MFS_DISABLED, L"disabled");
        flag(info.fState & MFS_CHECKED, L"checked");
        flag(info.fType & MFT_RADIOCHECK, L"radio");
        std::wstring label = text;
        std::wstring shortcut;
        if (const size_t tab = label.find(L'\t'); tab != std::wstring::npos) {
            shortcut = label.substr(tab + 1);
            label.resize(tab);
        }
        // Where the item is on the screen while its menu is open.
        RECT rect{};
        std::wstring where = L"-";
        if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &rect))
            where = std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"," +
                    std::to_wstring(rect.right - rect.left) + L"," + std::to_wstring(rect.bottom - rect.top);
        if (!out.empty())
            out += L"\n";
        out += std::to_wstring(level) + L"\t" + std::to_wstring(info.wID) + L"\t" + flags + L"\t" + label + L"\t" +
               shortcut + L"\t" + where;
        if (info.hSubMenu)
            ListMenu(info.hSubMenu, level + 1, out);
    }
}

BOOL CALLBACK FindPopupMenu(HWND hwnd, LPARAM data)
{
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (std::wcscmp(name, L"#32768") != 0 || !IsWindowVisible(hwnd))
        return TRUE;
    // Listed top first: the open submenus come before the menu they were opened from, which
    // is the last one found.
    if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
        *reinterpret_cast<HWND*>(data) = hwnd;
    return TRUE;
}

std::wstring Menu(HWND hwnd, const std::wstring& which)
{
    HMENU menu = nullptr;
    if (which == L"system") {
        menu = GetSystemMenu(hwnd, FALSE);
    } else if (which == L"popup") {
        HWND popup = nullptr;
        EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&popup));
        if (!popup)
            return L"! none";
        menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    } else {
        return L"! unknown menu " + which;
    }
    if (!menu)
        return L"! none";
    std::wstring out;
    ListMenu(menu, 0, out);
    return out;
}

std::wstring Annotations(HWND hwnd)
{
    using Read = void(WINAPI*)(HWND, wchar_t*, DWORD);
    const HMODULE service = GetModuleHandleW(L"tikora-probe-annotations.dll");
    // Through void (*)(): GetProcAddress knows nothing of the function's type.
    const auto read =
        service ? reinterpret_cast<Read>(reinterpret_cast<void (*)()>(GetProcAddress(service, "ReadAnnotations")))
                : nullptr;
    if (!read)
        return L"! the program has not loaded the stand-in annotation service";
    std::wstring text(kSharedChars, L'\0');
    read(hwnd, text.data(), DWORD(text.size()));
    text.resize(wcslen(text.c_str()));
    return text;
}

// Per window, on the hooked threads.
std::map<HWND, unsigned long>& TextsSent()
{
    static std::map<HWND, unsigned long> counts;
    return counts;
}

std::wstring Answer(HWND hwnd, const std::wstring& request)
{
    if (request.rfind(L"menu ", 0) == 0)
        return Menu(hwnd, request.substr(5));
    if (request == L"annotations")
        return Annotations(hwnd);
    if (request == L"settexts")
        return std::to_wstring(TextsSent()[hwnd]);
    if (request == L"font")
        return Font(hwnd);
    if (request == L"image")
        return Image(hwnd);
    int x = 0;
    int y = 0;
    if (std::swscanf(request.c_str(), L"print %d %d", &x, &y) == 2)
        return Print(hwnd, x, y);
    return L"! unknown request " + request;
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK InspectHook(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT inspect = RegisterWindowMessageW(L"TikoraProbeInspect");
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_SETTEXT)
        ++TextsSent()[call->hwnd];
    if (code == HC_ACTION && call->message == inspect) {
        const std::wstring name = L"Local\\TikoraProbe." + std::to_wstring(call->wParam);
        if (HANDLE shared = OpenFileMappingW(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, name.c_str())) {
            if (auto* text = static_cast<wchar_t*>(MapViewOfFile(shared, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, 0))) {
                const std::wstring answer = Answer(call->hwnd, std::wstring(text, wcsnlen(text, kSharedChars - 1)));
                const size_t length = answer.size() < kSharedChars - 1 ? answer.size() : kSharedChars - 1;
                wmemcpy(text, answer.c_str(), length);
                text[length] = L'\0';
                UnmapViewOfFile(text);
            }
            CloseHandle(shared);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
