#include "Form1.h"

#include <commctrl.h>
#include <objbase.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // Common Controls 6, as the manifest asks: buttons with a picture beside their text.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The file dialog needs COM on this thread, in a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    int exitCode = 0;
    {
        tikora::Form1 form1(instance);
        // No window: the reason has been shown.
        if (form1.window()) {
            form1.show(showCommand);
            exitCode = form1.run();
        } else {
            exitCode = 1;
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}
