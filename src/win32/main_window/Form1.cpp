#include "Form1.h"

#include "BuiltInPictures.h"
#include "Dialogs.h"
#include "Dpi.h"
#include "Fonts.h"
#include "Form2.h"
#include "Form2Description.h"
#include "MessageLoop.h"
#include "PictureRules.h"
#include "ScreenPlacement.h"
#include "Text.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>

namespace tikora {

using countdown::Label;
using countdown::Timer;
using namespace std::chrono;

namespace {

constexpr wchar_t kClassName[] = L"TikoraForm1";
constexpr int kFirstControlId = 100;

// The timer thread's waitable timers, and the messages it posts: one per timer, then its
// failure message.
constexpr int kTimer1Index = 0;
constexpr int kTimer2Index = 1;
constexpr int kFrameIndex = 2;
constexpr UINT kFirstTimerMessage = WM_APP + 1;
constexpr UINT kTimer1Due = kFirstTimerMessage + kTimer1Index;
constexpr UINT kTimer2Due = kFirstTimerMessage + kTimer2Index;
constexpr UINT kFrameDue = kFirstTimerMessage + kFrameIndex;
constexpr UINT kTimerFailed = kFirstTimerMessage + forms::TimerThread::kTimers;

// Posted once the window shows, to tell what could not be restored.
constexpr UINT kShowStartMessages = WM_APP + 8;

// Keyboard shortcuts of the main window besides the menu's.
constexpr WORD kLeaveFullScreen = 40002;
constexpr WORD kOpenMenu = 40003;

// Posted when the countdown has changed the figures or its timers: what changed is told once its
// call has returned.
constexpr UINT kFollowCount = WM_APP + 20;
// When the announcer's next text is due.
constexpr UINT_PTR kSpeechTimer = 1;

COLORREF toColorRef(forms::StoredColour colour)
{
    if (const std::optional<forms::Rgb> rgb = forms::toRgb(colour))
        return RGB(rgb->red, rgb->green, rgb->blue);
    return GetSysColor(forms::systemColourIndex(colour));
}

timing::TickSchedule::Duration refreshPeriod(HWND hwnd)
{
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    DWORD hertz = 0;
    if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info) &&
        EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode))
        hertz = mode.dmDisplayFrequency;
    // 0 and 1 stand for the hardware's default rate.
    if (hertz <= 1)
        hertz = 60;
    return duration_cast<timing::TickSchedule::Duration>(duration<double>(1.0 / hertz));
}

layout::Rect toLayout(const RECT& r)
{
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

MONITORINFO monitorInfo(HMONITOR monitor)
{
    MONITORINFO info{sizeof(info)};
    if (!GetMonitorInfoW(monitor, &info)) {
        SetRectEmpty(&info.rcMonitor);
        SetRectEmpty(&info.rcWork);
    }
    return info;
}

// Where workspace coordinates (a window placement's) have their origin on the screen: the top
// left of the primary monitor's work area.
POINT workspaceOrigin()
{
    const MONITORINFO primary = monitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    return {primary.rcWork.left, primary.rcWork.top};
}

// The display stays on while the count runs, and the figures come ahead of other work.
void keepCounting(bool counting)
{
    SetThreadExecutionState(counting ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
    SetThreadPriority(GetCurrentThread(), counting ? THREAD_PRIORITY_ABOVE_NORMAL : THREAD_PRIORITY_NORMAL);
}

// The program's version as its version record has it: "1.0.0.31".
std::string programVersion(HINSTANCE instance)
{
    const HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    const HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const DWORD size = found ? SizeofResource(instance, found) : 0;
    // VS_VERSIONINFO: three WORDs and the key "VS_VERSION_INFO" with its null, then the fixed
    // part on the next four-byte boundary.
    constexpr size_t kFixedOffset = (3 * sizeof(WORD) + sizeof(L"VS_VERSION_INFO") + 3) / 4 * 4;
    VS_FIXEDFILEINFO fixed{};
    if (!data || size < kFixedOffset + sizeof(fixed))
        return {};
    std::memcpy(&fixed, data + kFixedOffset, sizeof(fixed));
    if (fixed.dwSignature != 0xFEEF04BD)
        return {};
    return std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionLS));
}

bool intersects(const RECT& a, const RECT& b)
{
    RECT overlap;
    return IntersectRect(&overlap, &a, &b) != FALSE;
}

} // namespace

Form1::Form1(HINSTANCE instance) : instance_(instance)
{
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);

    // The design size at the dpi of the monitor the window opens on, centred in its work area.
    const POINT origin{0, 0};
    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    const UINT dpi = forms::dpiForMonitor(monitor);
    RECT frame{0, 0, forms::twipsToPixels(form1::kForm.clientWidth, int(dpi)),
               forms::twipsToPixels(form1::kForm.clientHeight, int(dpi))};
    forms::adjustWindowRectForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const RECT work = monitorInfo(monitor).rcWork;
    CreateWindowExW(0, kClassName, forms::widen(form1::kForm.caption).c_str(), WS_OVERLAPPEDWINDOW,
                    work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2,
                    width, height, nullptr, nullptr, instance, this);

    // The menu's shortcuts (F11 among them) with the menu closed, Esc, and Shift+F10 for the
    // menu itself, which Windows' default handling gives but Wine's does not. The Menu key
    // comes as WM_CONTEXTMENU from both.
    std::vector<ACCEL> keys = MainWindowMenu::shortcutKeys();
    keys.push_back({FVIRTKEY, VK_ESCAPE, kLeaveFullScreen});
    keys.push_back({FVIRTKEY | FSHIFT, VK_F10, kOpenMenu});
    shortcuts_ = CreateAcceleratorTableW(keys.data(), int(keys.size()));
}

Form1::~Form1()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
    if (shortcuts_)
        DestroyAcceleratorTable(shortcuts_);
    SetThreadExecutionState(ES_CONTINUOUS);
}

void Form1::show(int showCommand)
{
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
    // The first control in tab order (Start) has the focus, so Space starts the count.
    const std::vector<const forms::ControlSpec*> order = forms::tabOrder(form1::kForm.controls);
    if (!order.empty()) {
        focused_ = controls_[size_t(order.front() - form1::kForm.controls.data())].hwnd;
        SetFocus(focused_);
    }
    if (!startMessages_.empty())
        PostMessageW(hwnd_, kShowStartMessages, 0, 0);
}

int Form1::run()
{
    return forms::runMessageLoop(hwnd_, shortcuts_);
}

LRESULT CALLBACK Form1::WindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    Form1* self = nullptr;
    if (uMsg == WM_NCCREATE) {
        self = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    return self->HandleMessage(uMsg, wParam, lParam);
}

LRESULT Form1::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        dpi_ = forms::dpiForWindow(hwnd_);
        monitor_ = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
        framePeriod_ = refreshPeriod(hwnd_);
        timerThread_ = std::make_unique<forms::TimerThread>(hwnd_, kFirstTimerMessage);
        if (const DWORD error = timerThread_->error()) {
            // No window rather than a clock that never moves.
            forms::showWarning(nullptr, forms::timerFailureText(error, true));
            return -1;
        }
        timer1_.emplace(*timerThread_, kTimer1Index, countdown::missedTicks(Timer::Timer1));
        timer2_.emplace(*timerThread_, kTimer2Index, countdown::missedTicks(Timer::Timer2));
        createControls();
        Form_Load();
        menu_ = std::make_unique<MainWindowMenu>(hwnd_);
        showState();
        return 0;
    case WM_SIZE:
        Form_Resize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        // The focused button is remembered while another window is active, as dialogs do.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focused = GetFocus();
            if (focused && IsChild(hwnd_, focused))
                focused_ = focused;
        }
        break;
    case WM_SETFOCUS:
        if (focused_ && IsWindow(focused_))
            SetFocus(focused_);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT:
        Form_Paint();
        return 0;
    case WM_PRINTCLIENT:
        Form_PrintClient(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_COMMAND:
        // From the right-click menu, a shortcut, or a control.
        if (const main_menu::MenuItem* item = MainWindowMenu::itemFor(LOWORD(wParam)); item && HIWORD(wParam) <= 1) {
            Menu_Click(*item);
            return 0;
        }
        if (LOWORD(wParam) == kLeaveFullScreen && HIWORD(wParam) == 1) {
            if (fullScreen_) {
                leaveFullScreen();
                showState();
            }
            return 0;
        }
        if (LOWORD(wParam) == kOpenMenu && HIWORD(wParam) == 1) {
            Form_ContextMenu(GetFocus(), -1);
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= kFirstControlId) {
            const size_t index = LOWORD(wParam) - kFirstControlId;
            if (index < controls_.size()) {
                const std::string_view name = controls_[index].spec->name;
                if (name == "Comok")
                    Comok_Click();
                else if (name == "Comgjsz")
                    Comgjsz_Click();
            }
        }
        return 0;
    case kTimer1Due:
        timer1_->deliver([this] { Timer1_Timer(); });
        return 0;
    case kTimer2Due:
        timer2_->deliver([this] { Timer2_Timer(); });
        return 0;
    case kFrameDue:
        frameDue();
        return 0;
    case kTimerFailed:
        forms::showWarning(hwnd_, forms::timerFailureText(DWORD(wParam), false));
        return 0;
    case kFollowCount:
        followPending_ = false;
        followCount();
        return 0;
    case WM_TIMER:
        if (wParam == kSpeechTimer)
            speakDue();
        return 0;
    case WM_ACTIVATEAPP:
        // Back in front: what is waiting is said now.
        if (wParam)
            speakDue();
        break;
    case WM_DPICHANGED:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DISPLAYCHANGE:
        // Another resolution or another arrangement of monitors.
        framePeriod_ = refreshPeriod(hwnd_);
        if (fullScreen_)
            fitToMonitor(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST));
        break;
    case WM_WINDOWPOSCHANGING:
        // Full screen, whatever moves or sizes the window (a move to another monitor with
        // Win+Shift+Arrow, a program) leaves it covering exactly the monitor it goes to.
        if (fullScreen_ && !IsIconic(hwnd_)) {
            auto& pos = *reinterpret_cast<WINDOWPOS*>(lParam);
            if ((pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
                RECT proposed;
                GetWindowRect(hwnd_, &proposed);
                if (!(pos.flags & SWP_NOMOVE))
                    OffsetRect(&proposed, pos.x - proposed.left, pos.y - proposed.top);
                if (!(pos.flags & SWP_NOSIZE)) {
                    proposed.right = proposed.left + pos.cx;
                    proposed.bottom = proposed.top + pos.cy;
                }
                const RECT m = monitorInfo(MonitorFromRect(&proposed, MONITOR_DEFAULTTONEAREST)).rcMonitor;
                pos.x = m.left;
                pos.y = m.top;
                pos.cx = m.right - m.left;
                pos.cy = m.bottom - m.top;
                pos.flags &= ~UINT(SWP_NOMOVE | SWP_NOSIZE);
            }
        }
        break;
    case WM_WINDOWPOSCHANGED:
        onMoved();
        break;
    case WM_SYSCOMMAND:
        // No screen saver while the count runs.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE && countdown_.state() == countdown::State::Running)
            return 0;
        // The menu's items in the system menu; a shortcut of an item there comes this way too.
        if (const main_menu::MenuItem* item = MainWindowMenu::itemFor(int(wParam & 0xFFF0))) {
            Menu_Click(*item);
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        // On the title bar Windows shows the system menu, which holds the same items.
        if (lParam != -1 && DefWindowProcW(hwnd_, WM_NCHITTEST, 0, lParam) != HTCLIENT)
            break;
        Form_ContextMenu(reinterpret_cast<HWND>(wParam), lParam);
        return 0;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
        // Opened, or a shortcut looks up its item: both menus as things are now.
        if (menu_)
            menu_->update(situation());
        break;
    case kShowStartMessages: {
        const std::vector<std::string> messages = std::move(startMessages_);
        startMessages_.clear();
        for (const std::string& message : messages)
            warn(message);
        return 0;
    }
    case WM_DESTROY:
        // The timer thread posts to this window: it goes first, with the timers it serves.
        timer1_.reset();
        timer2_.reset();
        timerThread_.reset();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, uMsg, wParam, lParam);
}

void Form1::createControls()
{
    controls_.resize(form1::kForm.controls.size());
    for (size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        c.spec = &form1::kForm.controls[i];
        const layout::Rect r = forms::toPixels(c.spec->rect, int(dpi_));
        c.rect = {r.left, r.top, r.left + r.width, r.top + r.height};
        c.text = forms::widen(c.spec->text);
    }
    // The controls that take the focus are made first, in tab order: the keyboard visits
    // children in the order they were made. The rest follow as listed.
    std::vector<size_t> order;
    for (const forms::ControlSpec* spec : forms::tabOrder(form1::kForm.controls))
        order.push_back(size_t(spec - form1::kForm.controls.data()));
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    }
    for (size_t i : order) {
        Control& c = controls_[i];
        const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + int(i)));
        const int x = c.rect.left;
        const int y = c.rect.top;
        const int w = c.rect.right - c.rect.left;
        const int h = c.rect.bottom - c.rect.top;
        switch (c.spec->kind) {
        case forms::Kind::CommandButton:
            c.hwnd = CreateWindowExW(0, WC_BUTTONW, c.text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                     x, y, w, h, hwnd_, id, instance_, nullptr);
            setButtonPicture(c);
            // Whichever has the focus, a screen reader reading it tells the state and time left.
            accessibility_.describeWith(
                c.hwnd, [this] { return forms::widen(speech::describe(speech::progressOf(countdown_))); });
            break;
        case forms::Kind::Label:
            c.hwnd = CreateWindowExW(WS_EX_TRANSPARENT, WC_STATICW, c.text.c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_NOPREFIX |
                                         (c.spec->alignment == forms::Alignment::Centre  ? SS_CENTER
                                          : c.spec->alignment == forms::Alignment::Right ? SS_RIGHT
                                                                                         : SS_LEFT),
                                     x, y, w, h, hwnd_, id, instance_, nullptr);
            // The hundredths' label answers with `c.text` itself: its new text a hundred times a
            // second would be a new name for screen readers each time.
            forms::makeUnseen(c.hwnd, &c == &label(Label::Labhm) ? &c.text : nullptr);
            break;
        default:
            break;
        }
        if (c.hwnd || c.spec->kind == forms::Kind::Label)
            setControlFont(c, (c.spec->font ? *c.spec->font : *form1::kForm.font).points);
    }
    // Over the figures, last of the controls as a screen reader goes through them.
    liveRegion_.emplace(hwnd_, instance_, accessibility_);
    liveRegion_->place(figuresRect());

    const forms::Picture background =
        forms::resourcePicture(instance_, builtInPicture(control("Image1").spec->picture));
    picture_ = forms::toBitmap(background);
    pictureWidth_ = background.width;
    pictureHeight_ = background.height;
}

void Form1::setControlFont(Control& c, double points)
{
    c.points = points;
    c.font = forms::makeFont(c.spec->font ? *c.spec->font : *form1::kForm.font, points, dpi_, fontFaces_);
    if (c.hwnd)
        SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(c.font.get()), TRUE);
}

void Form1::setButtonPicture(Control& c)
{
    if (c.hwnd && c.spec->kind == forms::Kind::CommandButton && c.spec->picture)
        c.pictures =
            forms::setButtonPicture(c.hwnd, forms::resourcePicture(instance_, builtInPicture(c.spec->picture)), dpi_);
}

void Form1::Form_Load()
{
    for (Label clock : {Label::Labfen, Label::Labmiao, Label::Labhm})
        setControlFont(label(clock), form1::kClockFontPoints);
    countdown_.Form_Load();
    RecordLayout();
}

void Form1::RecordLayout()
{
    RECT client;
    GetClientRect(hwnd_, &client);
    std::vector<layout::Placement> placements;
    placements.reserve(controls_.size());
    for (const Control& c : controls_) {
        // A timer has a position but no size.
        const bool sized = c.spec->kind != forms::Kind::Timer;
        placements.push_back(
            {c.rect.left, c.rect.top,
             sized ? std::optional<layout::Size>({c.rect.right - c.rect.left, c.rect.bottom - c.rect.top})
                   : std::nullopt});
    }
    ratios = layout::recordLayout(placements, {client.right, client.bottom});
}

void Form1::Form_Resize(int clientWidth, int clientHeight)
{
    // Nothing is recorded before Load.
    const std::vector<std::optional<layout::Rect>> rects = layout::resizeLayout(ratios, {clientWidth, clientHeight});
    for (size_t i = 0; i < rects.size() && i < controls_.size(); ++i) {
        if (!rects[i])
            continue;
        Control& c = controls_[i];
        const layout::Rect& r = *rects[i];
        c.rect = {r.left, r.top, r.left + r.width, r.top + r.height};
        if (c.hwnd)
            MoveWindow(c.hwnd, r.left, r.top, r.width, r.height, c.spec->kind == forms::Kind::CommandButton);
    }
    if (liveRegion_)
        liveRegion_->place(figuresRect());
    backgroundStale_ = true;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void Form1::ensureBuffers(int width, int height)
{
    if (buffer_ && bufferSize_.cx == width && bufferSize_.cy == height)
        return;
    HDC screen = GetDC(hwnd_);
    buffer_.reset(CreateCompatibleBitmap(screen, width, height));
    background_.reset(CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(hwnd_, screen);
    bufferSize_ = {width, height};
    backgroundStale_ = true;
}

void Form1::renderBackground()
{
    forms::MemoryDc dc(CreateCompatibleDC(nullptr));
    forms::SelectObjectScope target(dc.get(), background_.get());
    const RECT all{0, 0, bufferSize_.cx, bufferSize_.cy};
    forms::Brush white(CreateSolidBrush(toColorRef(*form1::kForm.backColour)));
    FillRect(dc.get(), &all, white.get());

    const RECT& image = control("Image1").rect;
    RECT visible;
    if (picture_ && pictureWidth_ > 0 && pictureHeight_ > 0 && IntersectRect(&visible, &image, &all)) {
        // Only the part of the picture inside the window is scaled.
        const double sx = double(pictureWidth_) / std::max(1L, image.right - image.left);
        const double sy = double(pictureHeight_) / std::max(1L, image.bottom - image.top);
        const int srcLeft = int((visible.left - image.left) * sx);
        const int srcTop = int((visible.top - image.top) * sy);
        const int srcWidth = std::max(1, int((visible.right - visible.left) * sx + 0.5));
        const int srcHeight = std::max(1, int((visible.bottom - visible.top) * sy + 0.5));
        forms::MemoryDc source(CreateCompatibleDC(nullptr));
        forms::SelectObjectScope picture(source.get(), picture_.get());
        SetStretchBltMode(dc.get(), HALFTONE);
        SetBrushOrgEx(dc.get(), 0, 0, nullptr);
        StretchBlt(dc.get(), visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top,
                   source.get(), srcLeft, srcTop, std::min(srcWidth, pictureWidth_ - srcLeft),
                   std::min(srcHeight, pictureHeight_ - srcTop), SRCCOPY);
    }
    backgroundStale_ = false;
}

void Form1::compose(HDC target, const RECT& area)
{
    forms::MemoryDc composed(CreateCompatibleDC(target));
    forms::SelectObjectScope composedTarget(composed.get(), buffer_.get());
    {
        forms::MemoryDc background(CreateCompatibleDC(target));
        forms::SelectObjectScope backgroundSource(background.get(), background_.get());
        BitBlt(composed.get(), area.left, area.top, area.right - area.left, area.bottom - area.top, background.get(),
               area.left, area.top, SRCCOPY);
    }
    SetBkMode(composed.get(), TRANSPARENT);
    // Back to front, so that the first control of the description ends up on top.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        const Control& c = *it;
        if (c.spec->kind != forms::Kind::Label || !intersects(c.rect, area))
            continue;
        const int saved = SaveDC(composed.get());
        // Not wrapped, as on Linux: a figure larger than its label is cut off at its edges.
        IntersectClipRect(composed.get(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        SelectObject(composed.get(), c.font.get());
        SetTextColor(composed.get(), toColorRef(c.spec->foreColour.value_or(0)));
        RECT box = c.rect;
        const UINT align = c.spec->alignment == forms::Alignment::Centre  ? DT_CENTER
                           : c.spec->alignment == forms::Alignment::Right ? DT_RIGHT
                                                                          : DT_LEFT;
        DrawTextW(composed.get(), c.text.c_str(), int(c.text.size()), &box, align | DT_TOP | DT_NOPREFIX);
        RestoreDC(composed.get(), saved);
    }
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, composed.get(), area.left,
           area.top, SRCCOPY);
}

bool Form1::prepareBuffers()
{
    RECT client;
    GetClientRect(hwnd_, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return false;
    ensureBuffers(client.right, client.bottom);
    if (backgroundStale_)
        renderBackground();
    return true;
}

void Form1::Form_Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (prepareBuffers()) {
        // The buttons draw themselves.
        for (const Control& c : controls_) {
            if (c.spec->kind == forms::Kind::CommandButton)
                ExcludeClipRect(dc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        }
        compose(dc, ps.rcPaint);
    }
    EndPaint(hwnd_, &ps);
    lastPaint_ = forms::now();
}

void Form1::Form_PrintClient(HDC dc)
{
    // What a themed button asks for behind its rounded corners (DrawThemeParentBackground), and
    // what other programs ask for to picture the window: the composed client area, buttons
    // left out.
    RECT client;
    GetClientRect(hwnd_, &client);
    RECT area;
    const int clip = GetClipBox(dc, &area);
    if (clip == ERROR || clip == NULLREGION || !IntersectRect(&area, &area, &client))
        area = client;
    if (IsRectEmpty(&area) || !prepareBuffers())
        return;
    compose(dc, area);
}

void Form1::requestRepaint(const RECT& rect)
{
    UnionRect(&pendingRepaint_, &pendingRepaint_, &rect);
    if (framePending_)
        return;
    // At most one paint per screen refresh: a change sooner than that waits for the next one.
    const auto since = forms::now() - lastPaint_;
    if (since >= framePeriod_) {
        frameDue();
        return;
    }
    framePending_ = true;
    // Without its timer the frame is painted now rather than never.
    if (!timerThread_->arm(kFrameIndex, framePeriod_ - since))
        frameDue();
}

void Form1::frameDue()
{
    framePending_ = false;
    if (IsRectEmpty(&pendingRepaint_))
        return;
    InvalidateRect(hwnd_, &pendingRepaint_, FALSE);
    SetRectEmpty(&pendingRepaint_);
}

Form1::Control& Form1::control(const char* name)
{
    for (Control& c : controls_) {
        if (std::strcmp(c.spec->name, name) == 0)
            return c;
    }
    return controls_.front();
}

Form1::Control& Form1::label(Label which)
{
    switch (which) {
    case Label::Labfen:
        return control("Labfen");
    case Label::Labmiao:
        return control("Labmiao");
    case Label::Labhm:
        break;
    }
    return control("Labhm");
}

forms::Timer& Form1::timer(Timer which)
{
    return which == Timer::Timer1 ? *timer1_ : *timer2_;
}

void Form1::Comok_Click()
{
    countdown_.Comok_Click();
    // Start also goes on from a pause.
    showState();
}

void Form1::Comgjsz_Click()
{
    // A new dialog each time: it starts with an empty title box.
    Form2 dialog(*this, instance_);
    dialog.showModal();
}

void Form1::Timer1_Timer()
{
    countdown_.Timer1_Timer();
    // After time-up there is nothing to pause.
    if (countdown_.state() == countdown::State::Finished)
        showState();
}

void Form1::Timer2_Timer()
{
    countdown_.Timer2_Timer();
}

void Form1::setCaption(Label which, std::string_view text)
{
    Control& c = label(which);
    std::wstring wide = forms::widen(text);
    if (wide == c.text)
        return;
    c.text = std::move(wide);
    // The hundredths' STATIC answers with `c.text` itself.
    if (which != Label::Labhm) {
        SetWindowTextW(c.hwnd, c.text.c_str());
        followCountSoon();
    }
    requestRepaint(c.rect);
}

void Form1::setTimerEnabled(Timer which, bool enabled)
{
    timer(which).setEnabled(enabled);
    followCountSoon();
    if (which == Timer::Timer1)
        keepCounting(enabled);
}

void Form1::setTimerInterval(Timer which, int milliseconds)
{
    timer(which).setInterval(milliseconds);
}

void Form1::setTimerPaused(Timer which, bool paused)
{
    timer(which).setPaused(paused);
    followCountSoon();
    if (which == Timer::Timer1)
        keepCounting(!paused);
}

void Form1::showInformation(std::string_view text)
{
    // One time-up box at a time, whatever reaches Start while it is open.
    if (informationShown_)
        return;
    informationShown_ = true;
    forms::showInformationOverAll(hwnd_, text);
    informationShown_ = false;
}

void Form1::setTitleFontSize(double points)
{
    Control& title = control("Labbt");
    setControlFont(title, points);
    requestRepaint(title.rect);
}

void Form1::setTitleCaption(const std::wstring& text)
{
    Control& title = control("Labbt");
    // Told once the dialog that set it has gone; a title restored before the window shows is
    // not news.
    if (text != title.text && IsWindowVisible(hwnd_)) {
        announcer_.titleChanged(forms::narrow(text));
        followCountSoon();
    }
    title.text = text;
    SetWindowTextW(title.hwnd, text.c_str());
    requestRepaint(title.rect);
    remembered_.title = forms::narrow(text);
    rememberChange();
}

forms::PixelSize Form1::pictureDisplaySize() const
{
    // Pictures are decoded for the window filling its screen, not for its current size.
    const RECT monitor = monitorInfo(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST)).rcMonitor;
    const layout::Size screen{monitor.right - monitor.left, monitor.bottom - monitor.top};
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].spec->kind != forms::Kind::Image)
            continue;
        if (const auto r = layout::placeControl(ratios[i], screen))
            return {r->width, r->height};
    }
    return {screen.width, screen.height};
}

std::string Form1::loadBackground(const std::wstring& path)
{
    // Shared with the decoding thread, which may outlive this call when it takes too long:
    // it then stops at its next read or band, and frees what it holds.
    struct Job {
        forms::LoadedPicture loaded;
        forms::Handle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> cancelled{false};
    };
    const auto job = std::make_shared<Job>();
    std::thread([job, path, display = pictureDisplaySize()] {
        forms::LoadControl control;
        control.timeLimitMs = DWORD(pictures::kDecodeTimeLimitMs);
        control.cancelled = &job->cancelled;
        try {
            job->loaded = forms::LoadPicture(path, display, control);
        } catch (const std::bad_alloc&) {
            job->loaded = forms::LoadedPicture{{}, "内存不足，无法载入这张图片"};
        }
        SetEvent(job->done.get());
    }).detach();
    if (!forms::pumpUntil(job->done.get(), DWORD(pictures::kDecodeTimeLimitMs))) {
        job->cancelled = true;
        return pictures::reason::takesTooLong();
    }
    if (!job->loaded.ok())
        return job->loaded.reason;
    picture_ = forms::toBitmap(job->loaded.picture);
    pictureWidth_ = job->loaded.picture.width;
    pictureHeight_ = job->loaded.picture.height;
    backgroundStale_ = true;
    InvalidateRect(hwnd_, nullptr, FALSE);
    return {};
}

void Form1::toggleFullScreen()
{
    if (fullScreen_) {
        leaveFullScreen();
        return;
    }
    savedPlacement_.length = sizeof(savedPlacement_);
    const HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
    const MONITORINFO info = monitorInfo(monitor);
    if (!GetWindowPlacement(hwnd_, &savedPlacement_) || IsRectEmpty(&info.rcMonitor))
        return;
    savedStyle_ = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    savedWork_ = info.rcWork;
    savedDpi_ = dpi_;
    if (IsZoomed(hwnd_)) {
        const POINT origin = workspaceOrigin();
        savedNormal_ = savedPlacement_.rcNormalPosition;
        OffsetRect(&savedNormal_, origin.x, origin.y);
    } else {
        GetWindowRect(hwnd_, &savedNormal_);
    }
    // Neither framed nor maximised while it covers the monitor.
    SetWindowLongPtrW(hwnd_, GWL_STYLE, savedStyle_ & ~LONG_PTR(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE));
    const RECT& m = info.rcMonitor;
    SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    fullScreen_ = true;
}

void Form1::leaveFullScreen()
{
    fullScreen_ = false;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, savedStyle_ & ~LONG_PTR(WS_MAXIMIZE));
    const bool maximised = savedPlacement_.showCmd == SW_SHOWMAXIMIZED;
    const RECT work = monitorInfo(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST)).rcWork;
    if (EqualRect(&work, &savedWork_) && dpi_ == savedDpi_) {
        // Back to exactly where it was: its normal place first, then maximised again if it was.
        WINDOWPLACEMENT normal = savedPlacement_;
        normal.showCmd = SW_SHOWNORMAL;
        SetWindowPlacement(hwnd_, &normal);
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
        // Since then it has gone to another monitor, or the scaling has changed: the same size
        // in inches at the same relative place on the monitor it is on now.
        const layout::Rect r =
            layout::carryOver(toLayout(savedNormal_), toLayout(savedWork_), int(savedDpi_), toLayout(work), int(dpi_));
        SetWindowPos(hwnd_, nullptr, r.left, r.top, r.width, r.height,
                     SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (maximised)
        ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
}

void Form1::fitToMonitor(HMONITOR monitor)
{
    const RECT m = monitorInfo(monitor).rcMonitor;
    if (!IsRectEmpty(&m))
        SetWindowPos(hwnd_, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

void Form1::onMoved()
{
    // Painting keeps to the refresh rate of the monitor the window is on.
    const HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
    if (monitor != monitor_) {
        monitor_ = monitor;
        framePeriod_ = refreshPeriod(hwnd_);
    }
}

void Form1::followCountSoon()
{
    if (!std::exchange(followPending_, true))
        PostMessageW(hwnd_, kFollowCount, 0, 0);
}

void Form1::followCount()
{
    announcer_.progressed(speech::progressOf(countdown_));
    speakDue();
}

void Form1::speakDue()
{
    KillTimer(hwnd_, kSpeechTimer);
    // Kept until a window of the program is in front again.
    if (!liveRegion_ || !forms::programIsInFront())
        return;
    const auto now = speech::Announcer::Clock::now();
    if (const std::optional<std::string> text = announcer_.take(now))
        liveRegion_->say(forms::widen(*text));
    if (const auto due = announcer_.nextDue())
        SetTimer(hwnd_, kSpeechTimer, UINT(std::max<milliseconds::rep>(0, ceil<milliseconds>(*due - now).count())),
                 nullptr);
}

RECT Form1::figuresRect()
{
    RECT all = label(Label::Labfen).rect;
    for (Label figure : {Label::Labmiao, Label::Labhm})
        UnionRect(&all, &all, &label(figure).rect);
    return all;
}

void Form1::onDpiChanged(UINT dpi, const RECT& suggested)
{
    dpi_ = dpi;
    for (Control& c : controls_) {
        if (c.font)
            setControlFont(c, c.points);
        setButtonPicture(c);
    }
    if (fullScreen_) {
        // The monitor Windows suggests, covered exactly, rather than a frameless window of the
        // suggested size: the one the suggested rectangle starts on, which is the new monitor
        // after a move and the same one after a change of scaling.
        fitToMonitor(MonitorFromPoint(POINT{suggested.left, suggested.top}, MONITOR_DEFAULTTONEAREST));
    } else {
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    monitor_ = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
    framePeriod_ = refreshPeriod(hwnd_);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

std::string Form1::setBackground(const std::wstring& path)
{
    const std::string reason = loadBackground(path);
    if (reason.empty()) {
        remembered_.picture = forms::narrow(path);
        rememberChange();
    }
    return reason;
}

void Form1::rememberWith(settings::Store& store)
{
    keeper_ = std::make_unique<settings::Keeper>(store);
    const settings::Keeper::Restored restored = keeper_->restore();
    remembered_ = restored.values;
    if (!restored.message.empty())
        startMessages_.push_back(restored.message);
    const settings::Remembered& values = restored.values;
    if (values.title) {
        setTitleFontSize(form2::kTitleFontPoints);
        setTitleCaption(forms::widen(*values.title));
    }
    if (values.picture) {
        // A remembered picture that cannot be used leaves the built-in one, and stays
        // remembered until the user picks another.
        if (const std::string reason = loadBackground(forms::widen(*values.picture)); !reason.empty())
            startMessages_.push_back(settings::rememberedPictureMessage(*values.picture, reason));
    }
    countdown_.setLength(values.lengthMinutes);
    setAlwaysOnTop(values.alwaysOnTop);
    showState();
}

void Form1::Form_ContextMenu(HWND from, LPARAM where)
{
    if (!menu_ || !IsWindowEnabled(hwnd_))
        return;
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    if (where == -1) {
        // From the keyboard (the Menu key, Shift+F10): at the control that has the focus, or
        // at the top left of the window.
        RECT r{};
        if (from && from != hwnd_ && IsChild(hwnd_, from)) {
            GetWindowRect(from, &r);
        } else {
            GetClientRect(hwnd_, &r);
            MapWindowPoints(hwnd_, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
            r.right = r.left;
            r.bottom = r.top;
        }
        at = {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    }
    menu_->update(situation());
    menu_->popUp(at);
}

void Form1::Menu_Click(const main_menu::MenuItem& item)
{
    using main_menu::Command;
    // A shortcut whose item is shown disabled does nothing, as the item would.
    if (!main_menu::stateOf(item, situation()).enabled)
        return;
    switch (item.command) {
    case Command::PauseContinue:
        if (countdown_.state() == countdown::State::Paused)
            countdown_.resume();
        else
            countdown_.pause();
        break;
    case Command::Restart:
        restart();
        break;
    case Command::Length:
        chooseLength(item.minutes);
        break;
    case Command::CustomLength:
        chooseCustomLength();
        break;
    case Command::AlwaysOnTop:
        setAlwaysOnTop(!isAlwaysOnTop());
        rememberChange();
        break;
    case Command::FullScreen:
        toggleFullScreen();
        break;
    case Command::Remember:
        setRemembering(!(keeper_ && keeper_->isRemembering()));
        break;
    case Command::About:
        showAbout();
        break;
    }
    showState();
}

void Form1::restart()
{
    // A count under way is not reset by a stray click or key: the question comes first, while
    // the count goes on behind it.
    if (countdown_.isCounting() && !forms::askYesNo(hwnd_, main_menu::kRestartQuestion))
        return;
    countdown_.restart();
}

void Form1::chooseLength(int minutes)
{
    countdown_.setLength(minutes);
    remembered_.lengthMinutes = minutes;
    rememberChange();
}

void Form1::chooseCustomLength()
{
    std::optional<int> minutes;
    const auto typed =
        forms::askText(hwnd_, main_menu::kCustomLengthCaption, main_menu::kCustomLengthPrompt,
                       std::to_wstring(countdown_.length()), [&](const std::wstring& text) {
                           minutes = main_menu::parseMinutes(forms::narrow(text));
                           return minutes ? std::string() : main_menu::lengthRefusal(countdown_.length());
                       });
    if (typed && minutes)
        chooseLength(*minutes);
}

bool Form1::isAlwaysOnTop() const
{
    return (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void Form1::setAlwaysOnTop(bool on)
{
    remembered_.alwaysOnTop = on;
    if (on != isAlwaysOnTop())
        SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Form1::setRemembering(bool on)
{
    if (keeper_)
        warn(keeper_->setRemembering(on, remembered_));
}

void Form1::showAbout()
{
    forms::showAbout(hwnd_, main_menu::kAboutCaption, main_menu::aboutText(programVersion(instance_)),
                     main_menu::kLicence);
}

main_menu::Situation Form1::situation() const
{
    return {.state = countdown_.state(),
            .lengthMinutes = countdown_.length(),
            .alwaysOnTop = isAlwaysOnTop(),
            .fullScreen = fullScreen_,
            .remembering = keeper_ && keeper_->isRemembering(),
            .canRemember = keeper_ != nullptr};
}

void Form1::showState()
{
    const bool paused = countdown_.state() == countdown::State::Paused;
    std::wstring caption = forms::widen(form1::kForm.caption);
    if (paused)
        caption += forms::widen(form1::kPausedMark);
    // Windows tells screen readers of the new name.
    if (forms::windowText(hwnd_) != caption)
        SetWindowTextW(hwnd_, caption.c_str());
    // Seen with no title bar too, in full screen: Start reads 继续.
    Control& start = control("Comok");
    const std::wstring startText = forms::widen(paused ? form1::kContinueText : start.spec->text);
    if (start.text != startText) {
        start.text = startText;
        SetWindowTextW(start.hwnd, startText.c_str());
    }
    if (menu_)
        menu_->update(situation());
}

void Form1::rememberChange()
{
    if (keeper_)
        warn(keeper_->changed(remembered_));
}

void Form1::warn(const std::string& message)
{
    if (message.empty())
        return;
    // Over the dialog that is open, if any.
    HWND over = GetLastActivePopup(hwnd_);
    forms::showWarning(over && IsWindowVisible(over) ? over : hwnd_, message);
}

} // namespace tikora
