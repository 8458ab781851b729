#include "MessageLoop.h"

namespace tikora::forms {

namespace {

// A WM_QUIT taken by an inner loop is posted again for the outer one.
void dispatch(const MSG& msg, HWND dialog)
{
    if (dialog && IsDialogMessageW(dialog, const_cast<MSG*>(&msg)))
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
            PostQuitMessage(int(msg.wParam));
            break;
        }
        dispatch(msg, dialog);
    }
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
}

void pumpUntil(HANDLE event)
{
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED)
            return;
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));
                WaitForSingleObject(event, INFINITE);
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

} // namespace tikora::forms
