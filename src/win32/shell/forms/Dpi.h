#pragma once

#include <windows.h>

namespace tikora::forms {

// Dots per inch by the newest means the running Windows has. The per-window and per-monitor
// functions (Windows 10 1607 and 8.1) are looked up once at run time, never imported, so that
// the program starts on Windows 7 SP1: there each falls back to the next, down to the screen
// device context's dpi (the system dpi).

// The window's dpi: per window, else its monitor's, else the system's.
UINT dpiForWindow(HWND window);
// The monitor's effective dpi, else the system's.
UINT dpiForMonitor(HMONITOR monitor);
// AdjustWindowRectEx with the frame metrics at `dpi`; where Windows scales no frame per
// monitor, the system's metrics, which are then the ones it draws with.
BOOL adjustWindowRectForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);

} // namespace tikora::forms
