/*
 * Copies text between WString and the Windows API's wide strings unit by unit; FromWideBuffer
 * stops at the first zero or at count.
 */
#include "platform/win32/WinText.h"

namespace zarvo {

std::wstring ToWide(WStringView text) {
    return std::wstring(text.begin(), text.end());
}

WString FromWide(std::wstring_view text) {
    return WString(text.begin(), text.end());
}

WString FromWideBuffer(const wchar_t* buffer, std::size_t count) {
    std::size_t length = 0;
    while (length < count && buffer[length] != L'\0') {
        ++length;
    }
    return FromWide(std::wstring_view(buffer, length));
}

} // namespace zarvo
