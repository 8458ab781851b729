// A console program run under Wine next to the clock: it reads and drives the clock's windows
// from outside, the way a screen reader or a test tool would, and answers in UTF-8 lines.
//
// Commands come one per line on standard input; each answer ends with a line holding a single
// ".", and a failed command answers "! reason" first. Window handles are hexadecimal.
//
//   top                     every top-level window: hwnd, visible, class, caption
//   find CAPTION            visible top-level windows with exactly this caption
//   children HWND           every descendant: hwnd, parent, id, visible, enabled, class,
//                           x y w h relative to HWND's client area, style, text
//   window HWND             visible, enabled, zoomed, iconic, foreground, window rect,
//                           client width and height, client origin on the screen, style,
//                           caption
//   text HWND               the window's text
//   click HWND              posts BM_CLICK (posted, so that a modal window it opens does not
//                           block the probe)
//   key HWND VK             posts WM_KEYDOWN and WM_KEYUP of a virtual key to a window
//   type HWND VK            brings HWND's top-level window to the front and sends the key as
//                           real keyboard input (SendInput), so it goes where the focus is
//   mouse X Y               a left click at X, Y on the screen, as real mouse input (SendInput):
//                           it goes to whatever window is there, and nowhere if that window is
//                           disabled
//   owner HWND              the window's owner, 0 for none
//   settext HWND TEXT       WM_SETTEXT
//   show HWND N             ShowWindowAsync with SW_ value N
//   clientsize HWND W H     resizes the window so that its client area is W x H
//   move HWND X Y           moves the window's top-left corner to X, Y on the screen
//   place HWND X Y W H      moves and sizes the window, and returns once its thread has done so
//   close HWND              posts WM_CLOSE
//   reg ROOT\KEY [NAME]     a registry value (64-bit view): "sz TEXT", "dword N" or "missing";
//                           ROOT is HKLM or HKCU; without NAME, whether the key exists
//   ticks HWND BUTTON N     clicks BUTTON and prints, for each of the next N changes of HWND's
//                           text, the milliseconds since the click and the new text
//   inspect HWND REQUEST    asks tikora-probe-hook.dll, hooked into HWND's thread, what only
//                           HWND's process can see (requests: see hook.cpp)
//   dpichanged HWND DPI X Y W H
//                           sends WM_DPICHANGED with DPI and the suggested window rectangle, as
//                           Windows does when the scaling changes; the rectangle is written into
//                           HWND's process, where the message's pointer must lead
//   syscommand HWND SC      sends WM_SYSCOMMAND with SC and prints the result
//   steps HWND MS           watches HWND's text for MS milliseconds: how many times it changed,
//                           and the milliseconds really watched
//   hung CLASS              makes a window of that class, which answers nothing while the
//                           probe waits for its next command (a program that hangs); its hwnd
//   destroy HWND            destroys a window the probe made
//   run COMMAND LINE        runs the command line exactly as written and waits for it to end:
//                           its exit code
//   post HWND MSG WP LP     posts a message (numbers, 0x for hexadecimal), as a menu posts its
//                           WM_COMMAND: a modal window it opens does not block the probe
//   keys HWND VK...         brings HWND's top-level window to the front and presses the keys
//                           together as real keyboard input (a chord such as Ctrl+P: each key
//                           down in order, then up in reverse)
//   rmouse X Y              a right click at X, Y on the screen, as real mouse input
//   exstyle HWND            the window's extended style, hexadecimal
//   front HWND              brings HWND's top-level window to the front: "1" once it is the
//                           foreground window, "0" if it is not within a few seconds
//   listen                  from now on records the live-region changes of every other program
//                           as a screen reader gets them: out of context, each object's name
//                           read through Active Accessibility as the event comes
//   heard                   the changes recorded since last asked, one a line:
//                           "TIME\tHWND\tNAME", TIME the event's in milliseconds on the clock of
//                           the program that raised it
//   quit
#include <windows.h>
// After windows.h, which they need.
#include <mmsystem.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kSendTimeoutMs = 5000;

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Line breaks and tabs inside a window text would break the line format.
std::string Field(const std::wstring& text)
{
    std::wstring clean = text;
    for (auto& c : clean) {
        if (c == L'\n' || c == L'\r' || c == L'\t')
            c = L' ';
    }
    return Utf8(clean);
}

void Write(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::string Hex(HWND hwnd)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
    return buffer;
}

HWND ParseHwnd(const std::string& text)
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(text.c_str(), nullptr, 16)));
}

// Another process's window text; a window that does not answer in time reads as "?".
std::wstring TextOf(HWND hwnd)
{
    for (;;) {
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
            return L"?";
        // Room for one character more than the length: a text that filled it grew between the
        // two messages, and is read again rather than cut short.
        std::wstring text(length + 2, L'\0');
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                                 kSendTimeoutMs, &copied))
            return L"?";
        if (copied < text.size() - 1) {
            text.resize(copied);
            return text;
        }
    }
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

struct Words {
    std::string line;
    std::vector<std::string> items;
    std::vector<size_t> starts;
    // The line from word `from` on, spaces kept as typed.
    std::string rest(size_t from) const { return from < starts.size() ? line.substr(starts[from]) : std::string(); }
};

Words Split(const std::string& line)
{
    Words words;
    words.line = line;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos >= line.size())
            break;
        const size_t end = line.find(' ', pos);
        words.starts.push_back(pos);
        words.items.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? line.size() : end;
    }
    return words;
}

// Callbacks are named functions: a lambda does not convert to the 32-bit stdcall pointer.
BOOL CALLBACK ListTopWindow(HWND hwnd, LPARAM data)
{
    const auto* caption = reinterpret_cast<const std::wstring*>(data);
    const std::wstring text = TextOf(hwnd);
    if (caption) {
        if (IsWindowVisible(hwnd) && text == *caption)
            Write(Hex(hwnd));
    } else {
        Write(Hex(hwnd) + "\t" + (IsWindowVisible(hwnd) ? "1" : "0") + "\t" + Field(ClassOf(hwnd)) + "\t" +
              Field(text));
    }
    return TRUE;
}

void ListTop(const std::wstring* caption)
{
    EnumWindows(ListTopWindow, reinterpret_cast<LPARAM>(caption));
}

BOOL CALLBACK ListChild(HWND hwnd, LPARAM data)
{
    const HWND origin = reinterpret_cast<HWND>(data);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    MapWindowPoints(HWND_DESKTOP, origin, reinterpret_cast<POINT*>(&rect), 2);
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%lx", GetDlgCtrlID(hwnd),
                  IsWindowVisible(hwnd) ? 1 : 0, IsWindowEnabled(hwnd) ? 1 : 0, static_cast<int>(rect.left),
                  static_cast<int>(rect.top), static_cast<int>(rect.right - rect.left),
                  static_cast<int>(rect.bottom - rect.top),
                  static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)));
    // Columns: hwnd, parent, id, visible, enabled, x, y, w, h, style, class, text.
    Write(Hex(hwnd) + "\t" + Hex(GetParent(hwnd)) + "\t" + numbers + "\t" + Field(ClassOf(hwnd)) + "\t" +
          Field(TextOf(hwnd)));
    return TRUE;
}

void ListChildren(HWND root)
{
    EnumChildWindows(root, ListChild, reinterpret_cast<LPARAM>(root));
}

bool Describe(HWND hwnd, std::string& error)
{
    if (!IsWindow(hwnd)) {
        error = "no such window";
        return false;
    }
    RECT window{};
    RECT client{};
    POINT origin{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    ClientToScreen(hwnd, &origin);
    char numbers[240];
    std::snprintf(numbers, sizeof numbers, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%lx",
                  IsWindowVisible(hwnd) ? 1 : 0, IsWindowEnabled(hwnd) ? 1 : 0, IsZoomed(hwnd) ? 1 : 0,
                  IsIconic(hwnd) ? 1 : 0, GetForegroundWindow() == hwnd ? 1 : 0, static_cast<int>(window.left),
                  static_cast<int>(window.top), static_cast<int>(window.right - window.left),
                  static_cast<int>(window.bottom - window.top), static_cast<int>(client.right),
                  static_cast<int>(client.bottom), static_cast<int>(origin.x), static_cast<int>(origin.y),
                  static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)));
    Write(std::string(numbers) + "\t" + Field(TextOf(hwnd)));
    return true;
}

bool ResizeClient(HWND hwnd, int width, int height, std::string& error)
{
    RECT rect{0, 0, width, height};
    const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
    if (!AdjustWindowRectEx(&rect, style, GetMenu(hwnd) != nullptr, exStyle)) {
        error = "AdjustWindowRectEx failed";
        return false;
    }
    if (!SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS)) {
        error = "SetWindowPos failed";
        return false;
    }
    return true;
}

bool TypeKey(HWND hwnd, WORD vk, std::string& error)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    SetForegroundWindow(top);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = vk;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, inputs, sizeof(INPUT)) != 2) {
        error = "SendInput failed";
        return false;
    }
    return true;
}

bool PressKeys(HWND hwnd, const std::vector<std::string>& keys, std::string& error)
{
    SetForegroundWindow(GetAncestor(hwnd, GA_ROOT));
    std::vector<INPUT> inputs;
    for (const std::string& key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(std::strtoul(key.c_str(), nullptr, 0));
        inputs.push_back(input);
    }
    for (size_t i = keys.size(); i-- > 0;) {
        INPUT input = inputs[i];
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size()) {
        error = "SendInput failed";
        return false;
    }
    return true;
}

bool Click(int x, int y, std::string& error, bool right = false)
{
    if (!SetCursorPos(x, y)) {
        error = "SetCursorPos failed";
        return false;
    }
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    if (SendInput(2, inputs, sizeof(INPUT)) != 2) {
        error = "SendInput failed";
        return false;
    }
    return true;
}

bool ReadRegistry(const std::string& path, const std::string& name, std::string& error)
{
    const size_t slash = path.find('\\');
    const std::string root = path.substr(0, slash);
    HKEY base = nullptr;
    if (root == "HKLM")
        base = HKEY_LOCAL_MACHINE;
    else if (root == "HKCU")
        base = HKEY_CURRENT_USER;
    else {
        error = "unknown root " + root;
        return false;
    }
    const std::wstring sub = slash == std::string::npos ? L"" : Wide(path.substr(slash + 1));
    HKEY key = nullptr;
    if (RegOpenKeyExW(base, sub.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        Write("missing");
        return true;
    }
    if (name.empty()) {
        Write("key");
        RegCloseKey(key);
        return true;
    }
    const std::wstring value = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        Write("missing");
        RegCloseKey(key);
        return true;
    }
    std::vector<BYTE> data(size + sizeof(wchar_t));
    RegQueryValueExW(key, value.c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        Write("sz " + Field(reinterpret_cast<const wchar_t*>(data.data())));
    } else if (type == REG_DWORD) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        Write("dword " + std::to_string(number));
    } else {
        Write("type " + std::to_string(type));
    }
    return true;
}

// The click and the polling are timed with the performance counter, the clock the program
// itself schedules its ticks on.
bool WatchTicks(HWND label, HWND button, int count, std::string& error)
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER start{};
    QueryPerformanceFrequency(&frequency);
    std::wstring last = TextOf(label);
    timeBeginPeriod(1);
    QueryPerformanceCounter(&start);
    PostMessageW(button, BM_CLICK, 0, 0);
    const double limitMs = 2000.0 * (count + 5);
    int seen = 0;
    while (seen < count) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        const double ms =
            1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
        if (ms > limitMs) {
            error = "the text stopped changing after " + std::to_string(seen) + " changes";
            timeEndPeriod(1);
            return false;
        }
        const std::wstring text = TextOf(label);
        if (text != last) {
            char line[64];
            std::snprintf(line, sizeof line, "%.2f\t", ms);
            Write(line + Field(text));
            std::fflush(stdout);
            last = text;
            ++seen;
        }
        Sleep(1);
    }
    timeEndPeriod(1);
    return true;
}

// The hook of each thread asked so far, installed once and kept while the probe runs.
HHOOK HookThread(DWORD thread, std::string& error)
{
    static std::map<DWORD, HHOOK> hooks;
    static HMODULE module = [] {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path);
        folder.resize(folder.find_last_of(L"\\/") + 1);
        return LoadLibraryW((folder + L"tikora-probe-hook.dll").c_str());
    }();
    if (const auto it = hooks.find(thread); it != hooks.end())
        return it->second;
    // Through void (*)(): GetProcAddress knows nothing of the function's type.
    const auto proc =
        module ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(module, "InspectHook")))
               : nullptr;
    if (!proc) {
        error = "tikora-probe-hook.dll or its InspectHook not found";
        return nullptr;
    }
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, proc, module, thread);
    if (!hook)
        error = "SetWindowsHookEx failed (" + std::to_string(GetLastError()) + ")";
    else
        hooks[thread] = hook;
    return hook;
}

bool Inspect(HWND hwnd, const std::string& request, std::string& error)
{
    constexpr DWORD kSharedChars = 16384;
    if (!HookThread(GetWindowThreadProcessId(hwnd, nullptr), error))
        return false;
    const std::wstring name = L"Local\\TikoraProbe." + std::to_wstring(GetCurrentProcessId());
    HANDLE shared = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedChars * sizeof(wchar_t),
                                       name.c_str());
    auto* text =
        shared ? static_cast<wchar_t*>(MapViewOfFile(shared, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (!text) {
        error = "no shared memory";
        if (shared)
            CloseHandle(shared);
        return false;
    }
    const std::wstring wide = Wide(request);
    wmemcpy(text, wide.c_str(), wide.size());
    text[wide.size()] = L'\0';
    static const UINT message = RegisterWindowMessageW(L"TikoraProbeInspect");
    DWORD_PTR result = 0;
    const bool answered =
        SendMessageTimeoutW(hwnd, message, GetCurrentProcessId(), 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
    const std::wstring answer(text, wcsnlen(text, kSharedChars - 1));
    UnmapViewOfFile(text);
    CloseHandle(shared);
    if (!answered) {
        error = "the window did not answer";
        return false;
    }
    if (answer == wide) {
        error = "the hook did not run in the window's process";
        return false;
    }
    if (answer.rfind(L"! ", 0) == 0) {
        error = Utf8(answer.substr(2));
        return false;
    }
    Write(Utf8(answer));
    return true;
}

bool SendDpiChanged(HWND hwnd, int dpi, const RECT& suggested, std::string& error)
{
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
    if (!target) {
        error = "OpenProcess failed";
        return false;
    }
    void* remote = VirtualAllocEx(target, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    bool ok = remote && WriteProcessMemory(target, remote, &suggested, sizeof suggested, &written);
    DWORD_PTR result = 0;
    if (ok)
        ok = SendMessageTimeoutW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                                 SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
    if (remote)
        VirtualFreeEx(target, remote, 0, MEM_RELEASE);
    CloseHandle(target);
    if (!ok)
        error = "WM_DPICHANGED could not be sent";
    return ok;
}

// Polled about every millisecond: a text that changes every 10 ms is seen at each change.
bool CountSteps(HWND label, int milliseconds, std::string& error)
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER start{};
    LARGE_INTEGER now{};
    QueryPerformanceFrequency(&frequency);
    std::wstring last = TextOf(label);
    timeBeginPeriod(1);
    QueryPerformanceCounter(&start);
    int changes = 0;
    double ms = 0;
    while (ms < milliseconds) {
        const std::wstring text = TextOf(label);
        if (text == L"?") {
            error = "the window stopped answering";
            timeEndPeriod(1);
            return false;
        }
        if (text != last) {
            last = text;
            ++changes;
        }
        Sleep(1);
        QueryPerformanceCounter(&now);
        ms = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    }
    timeEndPeriod(1);
    char line[64];
    std::snprintf(line, sizeof line, "%d\t%.1f", changes, ms);
    Write(line);
    return true;
}

bool MakeHungWindow(const std::string& className, std::string& error)
{
    const std::wstring name = Wide(className);
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = "RegisterClassEx failed";
        return false;
    }
    const HWND hwnd = CreateWindowExW(0, name.c_str(), L"hung", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        error = "CreateWindowEx failed";
        return false;
    }
    Write(Hex(hwnd));
    return true;
}

// The command line as typed: Windows programs parse their own, and some (NSIS's "_?=") want
// arguments that no argument-quoting runner would leave alone.
bool RunAndWait(const std::string& commandLine, std::string& error)
{
    std::wstring line = Wide(commandLine);
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        error = "CreateProcess failed: " + std::to_string(GetLastError());
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Write(std::to_string(code));
    return true;
}

constexpr DWORD kLiveRegionChanged = 0x8019; // EVENT_OBJECT_LIVEREGIONCHANGED, Windows 8's

struct Heard {
    DWORD time;
    HWND hwnd;
    std::wstring name;
};

std::mutex heardLock;
std::vector<Heard> heard;

void CALLBACK OnLiveRegionChanged(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD time)
{
    std::wstring name = L"?";
    IAccessible* accessible = nullptr;
    VARIANT element;
    VariantInit(&element);
    if (SUCCEEDED(AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child), &accessible,
                                            &element)) &&
        accessible) {
        BSTR text = nullptr;
        if (SUCCEEDED(accessible->get_accName(element, &text)))
            name = text ? text : L"";
        SysFreeString(text);
        accessible->Release();
    }
    VariantClear(&element);
    const std::lock_guard<std::mutex> lock(heardLock);
    heard.push_back({time, hwnd, name});
}

// Out-of-context events come to the thread that asked for them, through its message loop.
void ListenOn(std::promise<bool>* ready)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWINEVENTHOOK hook = SetWinEventHook(kLiveRegionChanged, kLiveRegionChanged, nullptr, OnLiveRegionChanged, 0,
                                               0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    ready->set_value(hook != nullptr);
    if (!hook)
        return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
}

bool Listen(std::string& error)
{
    static bool listening = false;
    if (listening)
        return true;
    std::promise<bool> ready;
    std::thread(ListenOn, &ready).detach();
    listening = ready.get_future().get();
    if (!listening)
        error = "SetWinEventHook failed";
    return listening;
}

void ListHeard()
{
    std::vector<Heard> taken;
    {
        const std::lock_guard<std::mutex> lock(heardLock);
        taken.swap(heard);
    }
    for (const Heard& h : taken)
        Write(std::to_string(h.time) + "\t" + Hex(h.hwnd) + "\t" + Field(h.name));
}

bool Run(const Words& words, std::string& error)
{
    const auto& w = words.items;
    const std::string& command = w[0];
    auto need = [&](size_t count) {
        if (w.size() < count + 1) {
            error = command + " needs " + std::to_string(count) + " argument(s)";
            return false;
        }
        return true;
    };
    if (command == "top") {
        ListTop(nullptr);
        return true;
    }
    if (command == "listen")
        return Listen(error);
    if (command == "heard") {
        ListHeard();
        return true;
    }
    if (command == "find") {
        const std::wstring caption = Wide(words.rest(1));
        ListTop(&caption);
        return true;
    }
    if (!need(1))
        return false;
    if (command == "mouse" && need(2))
        return Click(std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), error);
    if (command == "hung")
        return MakeHungWindow(w[1], error);
    if (command == "run")
        return RunAndWait(words.rest(1), error);
    if (command == "rmouse" && need(2))
        return Click(std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), error, true);
    const HWND hwnd = ParseHwnd(w[1]);
    if (command != "reg" && !IsWindow(hwnd)) {
        error = "no such window " + w[1];
        return false;
    }
    if (command == "front") {
        const HWND top = GetAncestor(hwnd, GA_ROOT);
        SetForegroundWindow(top);
        // Another process's window comes to the front once its thread has been told.
        for (int i = 0; i < 500 && GetForegroundWindow() != top; ++i)
            Sleep(10);
        Write(GetForegroundWindow() == top ? "1" : "0");
        return true;
    }
    if (command == "children") {
        ListChildren(hwnd);
        return true;
    }
    if (command == "window")
        return Describe(hwnd, error);
    if (command == "owner") {
        Write(Hex(GetWindow(hwnd, GW_OWNER)));
        return true;
    }
    if (command == "text") {
        Write(Field(TextOf(hwnd)));
        return true;
    }
    if (command == "click")
        return PostMessageW(hwnd, BM_CLICK, 0, 0) || (error = "PostMessage failed", false);
    if (command == "destroy")
        return DestroyWindow(hwnd) || (error = "DestroyWindow failed", false);
    if (command == "close")
        return PostMessageW(hwnd, WM_CLOSE, 0, 0) || (error = "PostMessage failed", false);
    if (command == "key" && need(2)) {
        const auto vk = static_cast<WPARAM>(std::strtoul(w[2].c_str(), nullptr, 0));
        PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
        PostMessageW(hwnd, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31));
        return true;
    }
    if (command == "type" && need(2))
        return TypeKey(hwnd, static_cast<WORD>(std::strtoul(w[2].c_str(), nullptr, 0)), error);
    if (command == "settext") {
        const std::wstring text = Wide(words.rest(2));
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                                 kSendTimeoutMs, &result)) {
            error = "WM_SETTEXT was not answered";
            return false;
        }
        return true;
    }
    if (command == "show" && need(2)) {
        ShowWindowAsync(hwnd, std::atoi(w[2].c_str()));
        return true;
    }
    if (command == "clientsize" && need(3))
        return ResizeClient(hwnd, std::atoi(w[2].c_str()), std::atoi(w[3].c_str()), error);
    if (command == "move" && need(3)) {
        if (!SetWindowPos(hwnd, nullptr, std::atoi(w[2].c_str()), std::atoi(w[3].c_str()), 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS)) {
            error = "SetWindowPos failed";
            return false;
        }
        return true;
    }
    if (command == "place" && need(5)) {
        if (!SetWindowPos(hwnd, nullptr, std::atoi(w[2].c_str()), std::atoi(w[3].c_str()), std::atoi(w[4].c_str()),
                          std::atoi(w[5].c_str()), SWP_NOZORDER | SWP_NOACTIVATE)) {
            error = "SetWindowPos failed";
            return false;
        }
        return true;
    }
    if (command == "reg")
        return ReadRegistry(w[1], words.rest(2), error);
    if (command == "inspect" && need(2))
        return Inspect(hwnd, words.rest(2), error);
    if (command == "dpichanged" && need(6)) {
        const RECT suggested{std::atoi(w[3].c_str()), std::atoi(w[4].c_str()),
                             std::atoi(w[3].c_str()) + std::atoi(w[5].c_str()),
                             std::atoi(w[4].c_str()) + std::atoi(w[6].c_str())};
        return SendDpiChanged(hwnd, std::atoi(w[2].c_str()), suggested, error);
    }
    if (command == "syscommand" && need(2)) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(hwnd, WM_SYSCOMMAND, std::strtoul(w[2].c_str(), nullptr, 0), 0, SMTO_ABORTIFHUNG,
                                 kSendTimeoutMs, &result)) {
            error = "WM_SYSCOMMAND was not answered";
            return false;
        }
        Write(std::to_string(result));
        return true;
    }
    if (command == "post" && need(4)) {
        const auto number = [&](size_t i) { return std::strtoull(w[i].c_str(), nullptr, 0); };
        if (!PostMessageW(hwnd, static_cast<UINT>(number(2)), static_cast<WPARAM>(number(3)),
                          static_cast<LPARAM>(number(4)))) {
            error = "PostMessage failed";
            return false;
        }
        return true;
    }
    if (command == "keys" && need(2))
        return PressKeys(hwnd, std::vector<std::string>(w.begin() + 2, w.end()), error);
    if (command == "exstyle") {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
        Write(buffer);
        return true;
    }
    if (command == "ticks" && need(3))
        return WatchTicks(hwnd, ParseHwnd(w[2]), std::atoi(w[3].c_str()), error);
    if (command == "steps" && need(2))
        return CountSteps(hwnd, std::atoi(w[2].c_str()), error);
    if (error.empty())
        error = "unknown command " + command;
    return false;
}

} // namespace

int wmain()
{
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const Words words = Split(line);
        if (words.items.empty())
            continue;
        if (words.items[0] == "quit")
            break;
        std::string error;
        if (!Run(words, error))
            Write("! " + error);
        Write(".");
        std::fflush(stdout);
    }
    return 0;
}
