#pragma once

#include <windows.h>

namespace tikora::forms {

// The program's message loop: keyboard shortcuts of `window`, then its dialog keys (Tab moves
// between the buttons, Space clicks the focused one). Returns the exit code.
int runMessageLoop(HWND window, HACCEL shortcuts);

// Shows `dialog` modally over `owner` until `open` turns false; the owner's timers go on.
void runModal(HWND dialog, HWND owner, const bool& open);

// Handles messages, painting and timers included, until `event` is signalled (true) or
// `timeoutMs` have passed (false).
bool pumpUntil(HANDLE event, DWORD timeoutMs);

} // namespace tikora::forms
