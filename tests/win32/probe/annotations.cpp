// A stand-in for Active Accessibility's annotation service (CLSID_AccPropServices), registered
// in a copy of the Wine test prefix: Wine's own answers E_NOTIMPL to every annotation, so a
// program's names, live settings and descriptions would go nowhere. This one keeps them as
// Windows does, by element (window, object, child) and property, and the probe's hook reads
// them back inside the program's process through ReadAnnotations: a value as it was set, and a
// property served by the program's own IAccPropServer as that server answers at the moment of
// reading, which is what a screen reader gets from Windows.
//
// Everything runs on the thread of the program that made the service (an apartment-threaded
// COM object used where it was made), where the hook runs too.
#include <windows.h>
// After windows.h, which they need.
#include <initguid.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <tuple>

namespace {

// {C12BCD8E-2A8E-4950-8AE7-3625111D58EB}: UI Automation's LiveSetting.
constexpr GUID kLiveSettingProperty{0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};

struct Annotation {
    GUID property{};
    std::wstring text; // a string value
    LONG number = 0;   // an integer value
    bool isText = false;
    IAccPropServer* server = nullptr; // held while annotated
};

using Element = std::tuple<HWND, DWORD, DWORD>;

std::wstring PropertyName(const GUID& id)
{
    if (IsEqualGUID(id, PROPID_ACC_NAME))
        return L"name";
    if (IsEqualGUID(id, PROPID_ACC_DESCRIPTION))
        return L"description";
    if (IsEqualGUID(id, PROPID_ACC_HELP))
        return L"help";
    if (IsEqualGUID(id, PROPID_ACC_ROLE))
        return L"role";
    if (IsEqualGUID(id, kLiveSettingProperty))
        return L"live-setting";
    wchar_t text[64] = {};
    StringFromGUID2(id, text, 64);
    return text;
}

// Element -> property name -> annotation, ordered so that answers come in a fixed order.
std::map<Element, std::map<std::wstring, Annotation>>& Store()
{
    static std::map<Element, std::map<std::wstring, Annotation>> store;
    return store;
}

void Forget(Annotation& annotation)
{
    if (annotation.server)
        annotation.server->Release();
    annotation.server = nullptr;
}

Annotation& Slot(HWND hwnd, DWORD object, DWORD child, const GUID& property)
{
    Annotation& slot = Store()[{hwnd, object, child}][PropertyName(property)];
    Forget(slot);
    slot = Annotation{};
    slot.property = property;
    return slot;
}

class Services final : public IAccPropServices {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAccPropServices)) {
            *object = static_cast<IAccPropServices*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One object for the process, kept until it ends.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                            AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND hwnd, DWORD object, DWORD child, MSAAPROPID property,
                                          VARIANT value) override
    {
        if (value.vt == VT_BSTR)
            return SetHwndPropStr(hwnd, object, child, property, value.bstrVal ? value.bstrVal : L"");
        if (value.vt != VT_I4)
            return E_INVALIDARG;
        Slot(hwnd, object, child, property).number = value.lVal;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND hwnd, DWORD object, DWORD child, MSAAPROPID property,
                                             LPCWSTR text) override
    {
        if (!text)
            return E_INVALIDARG;
        Annotation& slot = Slot(hwnd, object, child, property);
        slot.text = text;
        slot.isText = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND hwnd, DWORD object, DWORD child, const MSAAPROPID* properties,
                                                int count, IAccPropServer* server, AnnoScope) override
    {
        if (!properties || count < 0 || !server)
            return E_INVALIDARG;
        for (int i = 0; i < count; ++i) {
            Slot(hwnd, object, child, properties[i]).server = server;
            server->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND hwnd, DWORD object, DWORD child, const MSAAPROPID* properties,
                                             int count) override
    {
        if (!properties || count < 0)
            return E_INVALIDARG;
        const auto found = Store().find({hwnd, object, child});
        if (found == Store().end())
            return S_OK;
        for (int i = 0; i < count; ++i) {
            const auto slot = found->second.find(PropertyName(properties[i]));
            if (slot != found->second.end()) {
                Forget(slot->second);
                found->second.erase(slot);
            }
        }
        if (found->second.empty())
            Store().erase(found);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                 AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override
    {
        return E_NOTIMPL;
    }
};

Services& TheServices()
{
    static Services services;
    return services;
}

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return TheServices().QueryInterface(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// What a property's annotation gives now.
std::wstring ValueOf(const Annotation& annotation)
{
    if (!annotation.server)
        return annotation.isText ? L"set\t" + annotation.text : L"set\t" + std::to_wstring(annotation.number);
    VARIANT value;
    VariantInit(&value);
    BOOL has = FALSE;
    // The element's identity string is not looked at by a server that serves one element.
    const HRESULT result = annotation.server->GetPropValue(nullptr, 0, annotation.property, &value, &has);
    std::wstring answer = L"server\t";
    if (FAILED(result))
        answer += L"! failed";
    else if (!has)
        answer += L"! none";
    else if (value.vt == VT_BSTR)
        answer += value.bstrVal ? value.bstrVal : L"";
    else if (value.vt == VT_I4)
        answer += std::to_wstring(value.lVal);
    else
        answer += L"! type " + std::to_wstring(value.vt);
    VariantClear(&value);
    return answer;
}

} // namespace

extern "C" {

__declspec(dllexport) HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    static Factory factory;
    if (!IsEqualCLSID(clsid, CLSID_AccPropServices)) {
        if (object)
            *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, object);
}

__declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
{
    return S_FALSE;
}

// The annotations of the element (hwnd, OBJID_CLIENT, CHILDID_SELF), one line each:
// "PROPERTY\tset\tVALUE" or "PROPERTY\tserver\tVALUE"; nothing for none. Into `out` of `size`
// characters, cut short if need be.
__declspec(dllexport) void STDMETHODCALLTYPE ReadAnnotations(HWND hwnd, wchar_t* out, DWORD size)
{
    if (!out || size == 0)
        return;
    std::wstring lines;
    const auto found = Store().find({hwnd, DWORD(OBJID_CLIENT), DWORD(CHILDID_SELF)});
    if (found != Store().end()) {
        for (const auto& [property, annotation] : found->second) {
            if (!lines.empty())
                lines += L"\n";
            lines += property + L"\t" + ValueOf(annotation);
        }
    }
    const size_t length = lines.size() < size - 1 ? lines.size() : size - 1;
    wmemcpy(out, lines.c_str(), length);
    out[length] = L'\0';
}

} // extern "C"
