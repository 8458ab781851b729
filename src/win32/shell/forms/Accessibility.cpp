#include "Accessibility.h"

// Defines the identifiers of oleacc.h here, rather than linking a library for a few GUIDs.
#include <initguid.h>
// After initguid.h and windows.h, which it needs.
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

namespace tikora::forms {

namespace {

// Windows 8's: UI Automation's LiveSetting as an annotation, and the event that a live region
// changed. Windows 7 may refuse the setting, but passes the event on to screen readers that
// listen for it, as NVDA does.
// {C12BCD8E-2A8E-4950-8AE7-3625111D58EB}, UIAutomationClient.h
constexpr GUID kLiveSettingProperty{0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kPolite = 1;
constexpr DWORD kLiveRegionChanged = 0x8019; // EVENT_OBJECT_LIVEREGIONCHANGED

const MSAAPROPID kDescribed[] = {PROPID_ACC_DESCRIPTION, PROPID_ACC_HELP};
// Everything this program annotates, taken back at once.
const MSAAPROPID kAnnotated[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_HELP, kLiveSettingProperty};

// A STATIC child there for screen readers: see makeUnseen.
LRESULT CALLBACK UnseenProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR quietText)
{
    if (const auto* text = reinterpret_cast<const std::wstring*>(quietText)) {
        if (uMsg == WM_GETTEXTLENGTH)
            return LRESULT(text->size());
        if (uMsg == WM_GETTEXT) {
            if (wParam == 0 || !lParam)
                return 0;
            const size_t copied = std::min(text->size(), size_t(wParam) - 1);
            wchar_t* out = reinterpret_cast<wchar_t*>(lParam);
            std::copy_n(text->data(), copied, out);
            out[copied] = L'\0';
            return LRESULT(copied);
        }
    }
    switch (uMsg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_SETTEXT:
        // Stored as the window's text only: some STATIC implementations paint the new text at
        // once, over the parent's drawing.
        return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    case WM_SETFONT:
        return DefSubclassProc(hwnd, uMsg, wParam, FALSE);
    default:
        break;
    }
    return DefSubclassProc(hwnd, uMsg, wParam, lParam);
}

} // namespace

// Answers Active Accessibility, on the window's thread, with the text of its source at the
// moment it is asked. Counted as COM objects are: it goes with its last reference, which may
// be a reader's, after its source has gone.
class DescriptionServer final : public IAccPropServer {
public:
    explicit DescriptionServer(std::function<std::wstring()> source) : source_(std::move(source)) {}
    DescriptionServer(const DescriptionServer&) = delete;
    DescriptionServer& operator=(const DescriptionServer&) = delete;

    void detach() { source_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAccPropServer)) {
            *object = static_cast<IAccPropServer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE GetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT* value, BOOL* has) override
    {
        if (!value || !has)
            return E_POINTER;
        value->vt = VT_EMPTY;
        *has = FALSE;
        if (!source_)
            return S_OK;
        try {
            const std::wstring text = source_();
            BSTR copy = SysAllocStringLen(text.data(), UINT(text.size()));
            if (!copy)
                return E_OUTOFMEMORY;
            value->vt = VT_BSTR;
            value->bstrVal = copy;
            *has = TRUE;
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

private:
    ~DescriptionServer() = default;

    LONG references_ = 1;
    std::function<std::wstring()> source_;
};

void ReleaseServer::operator()(DescriptionServer* server) const
{
    server->Release();
}

AccessibleProperties::AccessibleProperties()
{
    // In-process on this thread's apartment; none where COM is not set up or the service is missing.
    void* service = nullptr;
    if (SUCCEEDED(
            CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices, &service)))
        service_ = static_cast<IAccPropServices*>(service);
}

AccessibleProperties::~AccessibleProperties()
{
    if (service_) {
        for (HWND control : annotated_)
            service_->ClearHwndProps(control, DWORD(OBJID_CLIENT), CHILDID_SELF, kAnnotated,
                                     int(std::size(kAnnotated)));
    }
    // A reader that still holds one gets no answer rather than one from what is gone.
    for (const auto& server : servers_)
        server->detach();
    if (service_)
        service_->Release();
}

void AccessibleProperties::setName(HWND control, const std::wstring& name)
{
    if (!service_ || !control)
        return;
    if (SUCCEEDED(service_->SetHwndPropStr(control, DWORD(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str())))
        annotated_.push_back(control);
}

void AccessibleProperties::setPoliteLiveRegion(HWND control)
{
    if (!service_ || !control)
        return;
    VARIANT polite;
    polite.vt = VT_I4;
    polite.lVal = kPolite;
    if (SUCCEEDED(service_->SetHwndProp(control, DWORD(OBJID_CLIENT), CHILDID_SELF, kLiveSettingProperty, polite)))
        annotated_.push_back(control);
}

void AccessibleProperties::describeWith(HWND control, std::function<std::wstring()> source)
{
    if (!service_ || !control)
        return;
    // Made with the reference this object keeps.
    std::unique_ptr<DescriptionServer, ReleaseServer> server(new DescriptionServer(std::move(source)));
    if (SUCCEEDED(service_->SetHwndPropServer(control, DWORD(OBJID_CLIENT), CHILDID_SELF, kDescribed,
                                              int(std::size(kDescribed)), server.get(), ANNO_THIS))) {
        annotated_.push_back(control);
        servers_.push_back(std::move(server));
    }
}

LiveRegion::LiveRegion(HWND parent, HINSTANCE instance, AccessibleProperties& properties)
{
    // Visible, so that it is part of what screen readers find, but drawn by nobody.
    hwnd_ = CreateWindowExW(WS_EX_TRANSPARENT, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, parent,
                            nullptr, instance, nullptr);
    if (!hwnd_)
        return;
    makeUnseen(hwnd_);
    properties.setPoliteLiveRegion(hwnd_);
}

void LiveRegion::say(const std::wstring& text)
{
    if (!hwnd_)
        return;
    SetWindowTextW(hwnd_, text.c_str());
    // After the text: the reader reads the name when it gets to the event.
    NotifyWinEvent(kLiveRegionChanged, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void LiveRegion::place(const RECT& rect)
{
    if (hwnd_)
        SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void makeUnseen(HWND control, const std::wstring* quietText)
{
    SetWindowSubclass(control, UnseenProc, 0, reinterpret_cast<DWORD_PTR>(quietText));
}

bool programIsInFront()
{
    DWORD process = 0;
    const HWND front = GetForegroundWindow();
    return front && GetWindowThreadProcessId(front, &process) && process == GetCurrentProcessId();
}

} // namespace tikora::forms
