#include "platform/win32/Win32SystemInfo.h"

#include "platform/PlatformFactory.h"
#include "platform/win32/Win32WicCodecs.h"
#include "platform/win32/WinText.h"
#include "settings/SettingsKeys.h"

#include <windows.h>

#include <shlobj.h>

namespace zarvo {

std::filesystem::path Win32SystemInfo::ModulePath() {
    // A path longer than MAX_PATH is possible with long-path support; grow until it fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

void Win32SystemInfo::IdleThisThread() {
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
}

void Win32SystemInfo::GiveBackFreeMemory() {
    HeapCompact(GetProcessHeap(), 0);
}

bool Win32SystemInfo::IsAdministrator() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &administrators)) {
        return false;
    }
    BOOL member = FALSE;
    // No token: the caller's own. A non-elevated administrator under user account
    // control counts as a non-member, which is what the program needs to know.
    const bool answered = CheckTokenMembership(nullptr, administrators, &member) != FALSE;
    FreeSid(administrators);
    return answered && member != FALSE;
}

int Win32SystemInfo::OsMajorVersion() {
    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) {
        return static_cast<int>(extended.dwMajorVersion);
    }
    OSVERSIONINFOW basic = {};
    basic.dwOSVersionInfoSize = sizeof(basic);
    if (GetVersionExW(&basic)) {
        return static_cast<int>(basic.dwMajorVersion);
    }
    return 0;
}

WString Win32SystemInfo::DefaultBackgroundDirectory() {
    static constexpr wchar_t variable[] = L"%systemroot%";
    std::wstring expanded(MAX_PATH, L'\0');
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsW(variable, expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0) {
            // Expansion itself failed: keep the text as an unset variable would leave it.
            expanded = variable;
            break;
        }
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1); // the count includes the terminator
            break;
        }
        expanded.resize(needed);
    }
    return FromWide(expanded) + u"\\Web\\Wallpaper";
}

std::wstring Win32SystemInfo::DataFolder(bool create) {
    PWSTR base = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base))) {
        return {};
    }
    std::wstring folder = std::wstring(base) + L"\\" + ToWide(keys::ProgramName);
    CoTaskMemFree(base);
    if (create) {
        CreateDirectoryW(folder.c_str(), nullptr); // one that is there already will do
    }
    // A file of that name is no folder to write into.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {};
    }
    return folder + L"\\";
}

std::filesystem::path Win32SystemInfo::LocalDataFolder() {
    std::wstring folder = DataFolder(true);
    if (folder.empty()) {
        return {};
    }
    folder.pop_back(); // the trailing backslash
    return std::filesystem::path(folder);
}

std::unique_ptr<SystemInfo> CreateSystemInfo() {
    return std::make_unique<Win32SystemInfo>();
}

PictureFormats Win32SystemInfo::DecodableFormats() {
    return Win32WicCodecs::Decodable();
}

} // namespace zarvo
