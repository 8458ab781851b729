#include "MessageLoop.h"

namespace tikora::forms {

namespace {

// Tab, Space and the other dialog keys of `dialog` first.
void dispatch(MSG& msg, HWND dialog)
{
    if (dialog && IsDialogMessageW(dialog, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace

int runMessageLoop(HWND window, HACCEL shortcuts)
{
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (shortcuts && (msg.hwnd == window || IsChild(window, msg.hwnd)) &&
            TranslateAcceleratorW(window, shortcuts, &msg))
            continue;
        dispatch(msg, IsWindow(window) ? window : nullptr);
    }
    return int(msg.wParam);
}

void runModal(HWND dialog, HWND owner, const bool& open)
{
    EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    MSG msg{};
    while (open) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // For the outer loop, which ends the program.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        dispatch(msg, dialog);
    }
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
}

bool pumpUntil(HANDLE event, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD wait = now >= deadline ? 0 : DWORD(deadline - now);
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &event, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken == WAIT_TIMEOUT || woken == WAIT_FAILED)
            return false;
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // For the outer loop, which ends the program.
                PostQuitMessage(int(msg.wParam));
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

} // namespace tikora::forms
