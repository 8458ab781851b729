#pragma once

#include <windows.h>

namespace tikora {

// The main window: the countdown figures over a background picture, a title line, Start and
// the settings button.
class Form1 {
public:
    explicit Form1(HINSTANCE instance);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1();

    HWND window() const { return hwnd_; }
    void show(int showCommand);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
};

} // namespace tikora
