#include "Form2.h"

#include "BuiltInPictures.h"
#include "Dialogs.h"
#include "Dpi.h"
#include "Fonts.h"
#include "Form1.h"
#include "MessageLoop.h"
#include "Pictures.h"
#include "Text.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace tikora {

namespace {

constexpr wchar_t kClassName[] = L"TikoraForm2";
constexpr int kFirstControlId = 100;
// Sizable, with a title bar and close box, without minimise and maximise buttons.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

const forms::ControlSpec* findSpec(const char* name)
{
    for (const forms::ControlSpec& spec : form2::kForm.controls) {
        if (std::strcmp(spec.name, name) == 0)
            return &spec;
    }
    return nullptr;
}

// The group box drawn by hand: its title is red, which a themed group box does not allow.
LRESULT CALLBACK RedFrameProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (uMsg != WM_PAINT)
        return DefSubclassProc(hwnd, uMsg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT box;
    GetClientRect(hwnd, &box);
    const std::wstring title = forms::windowText(hwnd);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    forms::SelectObjectScope selected(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT edge = box;
    edge.top += metrics.tmHeight / 2;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    SIZE extent{};
    GetTextExtentPoint32W(dc, title.c_str(), int(title.size()), &extent);
    const int indent = metrics.tmAveCharWidth;
    RECT label{box.left + indent, box.top, box.left + indent + extent.cx + 4, box.top + metrics.tmHeight};
    FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutW(dc, label.left + 2, label.top, title.c_str(), int(title.size()));
    EndPaint(hwnd, &ps);
    return 0;
}

// A control's rectangle in dialog pixels at `dpi`. Controls inside the frame are placed
// relative to it; they are children of the dialog itself so that their notifications come here.
RECT place(const forms::ControlSpec& spec, UINT dpi)
{
    RECT r{spec.rect.left, spec.rect.top, spec.rect.left + spec.rect.width, spec.rect.top + spec.rect.height};
    if (spec.container) {
        if (const forms::ControlSpec* frame = findSpec(spec.container))
            OffsetRect(&r, frame->rect.left, frame->rect.top);
    }
    const int d = int(dpi);
    return RECT{forms::twipsToPixels(r.left, d), forms::twipsToPixels(r.top, d), forms::twipsToPixels(r.right, d),
                forms::twipsToPixels(r.bottom, d)};
}

} // namespace

Form2::Form2(Form1& mainWindow, HINSTANCE instance) : mainWindow_(mainWindow), instance_(instance)
{
    WNDCLASSEXW wc{sizeof(wc)};
    if (!GetClassInfoExW(instance, kClassName, &wc)) {
        wc = WNDCLASSEXW{sizeof(wc)};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);
    }
    // Centred on the screen the main window is on, at that screen's dpi.
    HMONITOR monitor = MonitorFromWindow(mainWindow.window(), MONITOR_DEFAULTTONEAREST);
    const UINT dpi = forms::dpiForWindow(mainWindow.window());
    RECT frame{0, 0, forms::twipsToPixels(form2::kForm.clientWidth, int(dpi)),
               forms::twipsToPixels(form2::kForm.clientHeight, int(dpi))};
    forms::adjustWindowRectForDpi(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(monitor, &info);
    const RECT& work = info.rcWork;
    CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, forms::widen(form2::kForm.caption).c_str(), kStyle,
                    work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2,
                    width, height, mainWindow.window(), nullptr, instance, this);
}

Form2::~Form2()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void Form2::showModal()
{
    if (!hwnd_)
        return;
    open_ = true;
    // The title box has the focus, as the first control in tab order.
    SetFocus(textbt_);
    forms::runModal(hwnd_, mainWindow_.window(), open_);
}

LRESULT CALLBACK Form2::WindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    Form2* self = nullptr;
    if (uMsg == WM_NCCREATE) {
        self = static_cast<Form2*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Form2*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    return self->HandleMessage(uMsg, wParam, lParam);
}

LRESULT Form2::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        createControls();
        return 0;
    case WM_COMMAND:
        // Enter and Esc arrive as IDOK and IDCANCEL from the dialog keys: neither does anything.
        if (HIWORD(wParam) == BN_CLICKED) {
            const HWND from = reinterpret_cast<HWND>(lParam);
            if (from && from == comok_)
                Comok_Click();
            else if (from && from == comimg_)
                Comimg_Click();
        }
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const HWND from = reinterpret_cast<HWND>(lParam);
        // The group's title and the typed title are red.
        if (from == frame1_ || from == textbt_)
            SetTextColor(dc, RGB(255, 0, 0));
        if (uMsg == WM_CTLCOLOREDIT)
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another dpi: the same design at the new scale.
        const UINT dpi = HIWORD(wParam);
        for (Child& child : children_) {
            const RECT r = place(*child.spec, dpi);
            MoveWindow(child.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            if (child.spec->font) {
                forms::Font font = forms::makeFont(*child.spec->font, dpi, mainWindow_.fontFaces());
                SendMessageW(child.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
                child.font = std::move(font);
            }
        }
        setButtonPictures(dpi);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // The close box unloads the dialog without applying the title.
        unload();
        return 0;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        open_ = false;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, uMsg, wParam, lParam);
}

void Form2::createControls()
{
    const UINT dpi = forms::dpiForWindow(hwnd_);

    // Made in tab order (title box, OK, picture button), then the label, with the frame last so
    // that it lies behind the controls it holds.
    std::vector<const forms::ControlSpec*> order = forms::tabOrder(form2::kForm.controls);
    for (const forms::ControlSpec& spec : form2::kForm.controls) {
        if (spec.kind == forms::Kind::Label)
            order.push_back(&spec);
    }
    for (const forms::ControlSpec& spec : form2::kForm.controls) {
        if (spec.kind == forms::Kind::Frame)
            order.push_back(&spec);
    }

    int id = kFirstControlId;
    for (const forms::ControlSpec* spec : order) {
        const RECT r = place(*spec, dpi);
        const std::wstring text = forms::widen(spec->text);
        const int x = r.left;
        const int y = r.top;
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        const HMENU menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++));
        HWND control = nullptr;
        switch (spec->kind) {
        case forms::Kind::CommandButton:
            control = CreateWindowExW(0, WC_BUTTONW, text.c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | BS_PUSHBUTTON, x, y, w, h,
                                      hwnd_, menu, instance_, nullptr);
            if (std::strcmp(spec->name, "Comok") == 0)
                comok_ = control;
            else if (std::strcmp(spec->name, "Comimg") == 0)
                comimg_ = control;
            break;
        case forms::Kind::TextBox:
            control = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, text.c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, x, y, w, h,
                                      hwnd_, menu, instance_, nullptr);
            textbt_ = control;
            break;
        case forms::Kind::Label:
            control =
                CreateWindowExW(0, WC_STATICW, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_NOPREFIX, x,
                                y, w, h, hwnd_, menu, instance_, nullptr);
            break;
        case forms::Kind::Frame:
            control =
                CreateWindowExW(0, WC_BUTTONW, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, x,
                                y, w, h, hwnd_, menu, instance_, nullptr);
            SetWindowSubclass(control, RedFrameProc, 0, 0);
            frame1_ = control;
            break;
        default:
            break;
        }
        if (control) {
            children_.push_back({spec, control, {}});
            if (spec->font) {
                children_.back().font = forms::makeFont(*spec->font, dpi, mainWindow_.fontFaces());
                SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(children_.back().font.get()), FALSE);
            }
        }
    }
    setButtonPictures(dpi);
    // Windows would name the title box by a prompt made before it, and there is none: it is
    // named by its prompt, less the marks that point at it, which a voice would read out.
    if (const forms::ControlSpec* prompt = findSpec("Label1"))
        accessibility_.setName(textbt_, forms::widen(forms::promptName(prompt->text)));
}

void Form2::setButtonPictures(UINT dpi)
{
    for (const Child& child : children_) {
        if (child.hwnd == comok_ && child.spec->picture)
            comokPictures_ = forms::setButtonPicture(
                child.hwnd, forms::resourcePicture(instance_, builtInPicture(child.spec->picture)), dpi);
    }
}

void Form2::Comimg_Click()
{
    wjm = forms::choosePictureFile(hwnd_);
    // No clicks here while the picture is read; the main window goes on counting.
    EnableWindow(hwnd_, FALSE);
    const std::string reason = mainWindow_.setBackground(wjm);
    EnableWindow(hwnd_, TRUE);
    if (!reason.empty()) {
        // The background the user had stays.
        forms::showWarning(hwnd_, forms::pictureLoadMessage(wjm, reason));
    }
    // Disabled, the dialog lost its activation; it takes it back.
    SetActiveWindow(hwnd_);
    SetFocus(comimg_);
}

void Form2::Comok_Click()
{
    mainWindow_.setTitleFontSize(form2::kTitleFontPoints);
    mainWindow_.setTitleCaption(forms::windowText(textbt_));
    unload();
}

void Form2::unload()
{
    open_ = false;
    // The owner is enabled before this window goes, so that it is the one activated next.
    EnableWindow(mainWindow_.window(), TRUE);
    if (hwnd_)
        DestroyWindow(hwnd_);
}

} // namespace tikora
