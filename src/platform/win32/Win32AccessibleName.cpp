/*
 * Sets or clears the accessible name annotation of a control's client object through an annotation
 * service created for this one call and released at its end; if creation fails, the function
 * returns with nothing changed.
 */
#include "platform/win32/Win32AccessibleName.h"

#include <initguid.h>

#include <oleacc.h>

namespace zarvo {

void AnnotateAccessibleName(HWND control, const std::wstring& name) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))) ||
        services == nullptr) {
        return;
    }
    // ClearHwndProps takes an array of property IDs and a count; this one-element array holds only
    // the name.
    MSAAPROPID property = PROPID_ACC_NAME;
    if (name.empty()) {
        services->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, &property, 1);
    } else {
        std::wstring text = name;
        services->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, text.data());
    }
    services->Release();
}

} // namespace zarvo
