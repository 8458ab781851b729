#include "Form1.h"

namespace tikora {

namespace {

constexpr wchar_t kClassName[] = L"TikoraForm1";
constexpr wchar_t kCaption[] = L"Tikora软件1.0版";
constexpr int kClientWidthTwips = 11475;
constexpr int kClientHeightTwips = 7650;
constexpr int kTwipsPerInch = 1440;

} // namespace

Form1::Form1(HINSTANCE instance) : instance_(instance)
{
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);

    const UINT dpi = GetDpiForSystem();
    RECT frame{0, 0, MulDiv(kClientWidthTwips, int(dpi), kTwipsPerInch),
               MulDiv(kClientHeightTwips, int(dpi), kTwipsPerInch)};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    CreateWindowExW(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                    work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2,
                    width, height, nullptr, nullptr, instance, this);
}

Form1::~Form1()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void Form1::show(int showCommand)
{
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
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
    case WM_DESTROY:
        hwnd_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, uMsg, wParam, lParam);
}

} // namespace tikora
