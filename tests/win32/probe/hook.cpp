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
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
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

std::wstring Answer(HWND hwnd, const std::wstring& request)
{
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
