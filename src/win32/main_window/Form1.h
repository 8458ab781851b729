#pragma once

#include "Accessibility.h"
#include "ButtonPicture.h"
#include "Countdown.h"
#include "CountdownSpeech.h"
#include "FontChains.h"
#include "Fonts.h"
#include "Form1Description.h"
#include "Gdi.h"
#include "MainMenu.h"
#include "MainWindowMenu.h"
#include "Pictures.h"
#include "ProportionalLayout.h"
#include "RememberedSettings.h"
#include "Timer.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tikora {

// The main window: the countdown figures over a background picture, a title line, Start and
// the settings button. Every control keeps its relative place and size when it is resized.
//
// The background and the labels are drawn by the window itself, in one buffered paint; each
// label is also a real STATIC child holding its text, so that screen readers and other
// programs read the figures, but it paints nothing of its own.
class Form1 : private countdown::CountdownView {
public:
    explicit Form1(HINSTANCE instance);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1() override;

    HWND window() const { return hwnd_; }
    // The faces chosen for the fonts the windows name, once for the program's run.
    const forms::FontFaces& fontFaces() const { return fontFaces_; }
    void show(int showCommand);
    // Runs the program until the window is closed.
    int run();

    // What the settings dialog changes: the title line and the background picture.
    void setTitleFontSize(double points);
    void setTitleCaption(const std::wstring& text);
    // Replaces the background with the picture in `path` (none for an empty path), decoded off
    // this thread while the window goes on counting. Empty on success, otherwise why the file
    // could not be used, in Chinese; the picture the window had then stays.
    std::string loadBackground(const std::wstring& path);
    // The background the settings dialog chooses: loaded as above, and remembered once shown.
    std::string setBackground(const std::wstring& path);

    // Restores what `store` keeps, if anything, and from then on saves there while remembering
    // is on. Before the window is shown; without it the menu cannot turn remembering on. What
    // could not be restored is told once the window shows.
    void rememberWith(settings::Store& store);

    // Test builds: every fresh count starts from these counters.
    void setTrialCount(countdown::FreshCount start) { countdown_.setTrialCount(start); }

private:
    struct Control {
        const forms::ControlSpec* spec = nullptr;
        HWND hwnd = nullptr; // none for a timer and the image
        RECT rect{};         // in client pixels
        forms::Font font;
        forms::ImageList pictures; // a button's picture, at the window's dpi
        double points = 0;
        std::wstring text;
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

    void Form_Load();
    void Form_Resize(int clientWidth, int clientHeight);
    void Form_Paint();
    void Form_PrintClient(HDC dc);
    void Comok_Click();
    void Comgjsz_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void RecordLayout();

    // The menu, around the design.
    void Menu_Click(const main_menu::MenuItem& item);
    void Form_ContextMenu(HWND from, LPARAM where);
    void restart();
    void chooseLength(int minutes);
    void chooseCustomLength();
    bool isAlwaysOnTop() const;
    void setAlwaysOnTop(bool on);
    void setRemembering(bool on);
    void showAbout();
    main_menu::Situation situation() const;
    // The caption (marked while paused), Start's text and the menu's items as things are now.
    void showState();
    // Saves the settings if remembering is on and they changed.
    void rememberChange();
    void warn(const std::string& message);

    void createControls();
    void setControlFont(Control& control, double points);
    void setButtonPicture(Control& control);
    Control& control(const char* name);
    Control& label(countdown::Label label);
    forms::Timer& timer(countdown::Timer timer);
    void requestRepaint(const RECT& rect);
    void frameDue();
    void ensureBuffers(int width, int height);
    bool prepareBuffers();
    // Composes `area` of the client area in `buffer_` and copies it to `target`.
    void compose(HDC target, const RECT& area);
    void renderBackground();
    forms::PixelSize pictureDisplaySize() const;
    void toggleFullScreen();
    void leaveFullScreen();
    void fitToMonitor(HMONITOR monitor);
    void onDpiChanged(UINT dpi, const RECT& suggested);
    void onMoved();
    // What a screen reader is told of the count, once the countdown's call that changed it has
    // returned, whichever it was; and the announcer's texts as they fall due.
    void followCountSoon();
    void followCount();
    void speakDue();
    RECT figuresRect();

    // What the countdown drives.
    void setCaption(countdown::Label label, std::string_view text) override;
    void setTimerEnabled(countdown::Timer timer, bool enabled) override;
    void setTimerInterval(countdown::Timer timer, int milliseconds) override;
    void setTimerPaused(countdown::Timer timer, bool paused) override;
    void showInformation(std::string_view text) override;

    HINSTANCE instance_;
    forms::FontFaces fontFaces_{fonts::kChains};
    HWND hwnd_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    std::vector<Control> controls_;
    std::vector<layout::LayoutRatio> ratios;
    countdown::Countdown countdown_{*this};

    std::unique_ptr<forms::TimerThread> timerThread_;
    std::optional<forms::Timer> timer1_;
    std::optional<forms::Timer> timer2_;

    // Painting: the whole client area is composed in `buffer_`; `background_` holds the white
    // back colour with the visible part of the picture already scaled, remade on resizing.
    forms::Bitmap picture_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    forms::Bitmap buffer_;
    forms::Bitmap background_;
    SIZE bufferSize_{};
    bool backgroundStale_ = true;
    RECT pendingRepaint_{};
    bool framePending_ = false;
    timing::TickSchedule::Duration lastPaint_{};
    timing::TickSchedule::Duration framePeriod_{};

    HWND focused_ = nullptr;
    HACCEL shortcuts_ = nullptr;
    bool informationShown_ = false;

    std::unique_ptr<MainWindowMenu> menu_;
    std::unique_ptr<settings::Keeper> keeper_;
    // The settings as they are now, whether or not they are remembered.
    settings::Remembered remembered_;
    // What to tell the user once the window shows.
    std::vector<std::string> startMessages_;

    // Full screen: the frame style and placement to go back to, with the normal rectangle on the
    // screen, the work area and the dpi they belong to.
    bool fullScreen_ = false;
    LONG_PTR savedStyle_ = 0;
    WINDOWPLACEMENT savedPlacement_{sizeof(WINDOWPLACEMENT)};
    RECT savedNormal_{};
    RECT savedWork_{};
    UINT savedDpi_ = USER_DEFAULT_SCREEN_DPI;

    // The monitor the window is on, whose refresh rate paces the painting.
    HMONITOR monitor_ = nullptr;

    // After the countdown, which the buttons' descriptions read: they go first.
    forms::AccessibleProperties accessibility_;
    std::optional<forms::LiveRegion> liveRegion_;
    speech::Announcer announcer_;
    bool followPending_ = false;
};

} // namespace tikora
