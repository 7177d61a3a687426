#pragma once

#include "common/Text.h"

#include <string>
#include <string_view>

namespace zarvo {

// The Windows API's wide characters are UTF-16 code units, the same as WString's;
// only the C++ type differs. These copies keep reinterpret_casts out of the callers.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows build needs a 16-bit wchar_t");

// A terminated copy for the API. A name with an embedded zero ends at that zero
// for the API, as it would in any Windows program.
std::wstring ToWide(WStringView text);
WString FromWide(std::wstring_view text);
// Up to the first zero, never past count characters.
WString FromWideBuffer(const wchar_t* buffer, std::size_t count);

} // namespace zarvo
