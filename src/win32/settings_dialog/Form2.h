#pragma once

#include "Accessibility.h"
#include "ButtonPicture.h"
#include "Form2Description.h"
#include "Gdi.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tikora {

class Form1;

// The settings dialog: the title text and the background picture of the main window. Made
// fresh for every showing, so the title box starts empty; Enter and Esc do nothing, only OK
// and the close box close it.
class Form2 {
public:
    Form2(Form1& mainWindow, HINSTANCE instance);
    Form2(const Form2&) = delete;
    Form2& operator=(const Form2&) = delete;
    ~Form2();

    // Returns when OK or the close box has closed the dialog.
    void showModal();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

    void createControls();
    void setButtonPictures(UINT dpi);
    void Comimg_Click();
    void Comok_Click();
    void unload();

    Form1& mainWindow_;
    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    HWND comok_ = nullptr;
    HWND comimg_ = nullptr;
    HWND frame1_ = nullptr;
    HWND textbt_ = nullptr;
    struct Child {
        const forms::ControlSpec* spec;
        HWND hwnd;
        forms::Font font;
    };
    std::vector<Child> children_;
    forms::ImageList comokPictures_;
    forms::AccessibleProperties accessibility_;
    bool open_ = false;

    // The path the file dialog returned.
    std::wstring wjm;
};

} // namespace tikora
