#include "Dpi.h"

#include "OldWindows.h"

#include <string>

namespace tikora::forms {

namespace {

// MDT_EFFECTIVE_DPI, from a header that needs a newer Windows than the program supports.
constexpr int kEffectiveDpi = 0;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

struct DpiFunctions {
    GetDpiForWindowFunction getDpiForWindow = nullptr;                   // Windows 10 1607
    AdjustWindowRectExForDpiFunction adjustWindowRectExForDpi = nullptr; // Windows 10 1607
    GetDpiForMonitorFunction getDpiForMonitor = nullptr;                 // Windows 8.1, shcore.dll
};

template <typename Function> Function lookUp(HMODULE module, const char* name)
{
    if (!module)
        return nullptr;
    // Through void(*)(), which converts to any function pointer type without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A DLL from the system folder only, never one that lies beside the program.
HMODULE loadSystemLibrary(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += name;
    return LoadLibraryW(path.c_str());
}

const DpiFunctions& functions()
{
    static const DpiFunctions found = [] {
        DpiFunctions f;
        if constexpr (kPretendOldWindows)
            return f;
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        f.getDpiForWindow = lookUp<GetDpiForWindowFunction>(user32, "GetDpiForWindow");
        f.adjustWindowRectExForDpi = lookUp<AdjustWindowRectExForDpiFunction>(user32, "AdjustWindowRectExForDpi");
        // Loaded once and kept for the life of the program.
        f.getDpiForMonitor = lookUp<GetDpiForMonitorFunction>(loadSystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
        return f;
    }();
    return found;
}

UINT deviceContextDpi()
{
    int dpi = 0;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    traceForTests("dpi %d from the screen's device context", dpi);
    return dpi > 0 ? UINT(dpi) : USER_DEFAULT_SCREEN_DPI;
}

} // namespace

UINT dpiForWindow(HWND window)
{
    if (const auto getDpiForWindow = functions().getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    return dpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

UINT dpiForMonitor(HMONITOR monitor)
{
    if (const auto getDpiForMonitor = functions().getDpiForMonitor) {
        UINT x = 0;
        UINT y = 0;
        if (monitor && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && x > 0)
            return x;
    }
    return deviceContextDpi();
}

BOOL adjustWindowRectForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi)
{
    if (const auto adjust = functions().adjustWindowRectExForDpi)
        return adjust(rect, style, menu, exStyle, dpi);
    return AdjustWindowRectEx(rect, style, menu, exStyle);
}

} // namespace tikora::forms
