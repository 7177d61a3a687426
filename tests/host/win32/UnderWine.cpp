/*
 * Wine's ntdll exports wine_get_version and Windows's does not, so finding that export means the
 * tests run under Wine.
 */
#include "host/UnderWine.h"

#include <windows.h>

namespace zarvo::test {

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace zarvo::test
