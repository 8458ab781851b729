#include "Form1.h"
#include "SettingsFile.h"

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
#ifdef TIKORA_SHORT_COUNT_SECONDS
        // Test build: every count is its last seconds only.
        form1.setTrialCount({0, TIKORA_SHORT_COUNT_SECONDS});
#endif
        // No window: the reason has been shown.
        if (form1.window()) {
            // Read only to find whether the user asked for settings to be remembered.
            tikora::SettingsFile settingsFile(tikora::SettingsFile::defaultPath());
            if (!settingsFile.path().empty())
                form1.rememberWith(settingsFile);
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
