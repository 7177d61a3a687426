#include "platform/win32/Win32Registry.h"

#include "platform/PlatformFactory.h"
#include "platform/win32/WinText.h"

#include <windows.h>

namespace zarvo {

namespace {

// Windows defines the predefined roots as 32-bit numbers sign-extended into a
// pointer (HKEY_CURRENT_USER is 0xFFFFFFFF80000001 in a 64-bit process), while
// RegKey carries them as the plain numbers 0x80000000 and up. Handles are 32-bit
// significant, so any such number is taken back to Windows' form and back.
HKEY ToHkey(RegKey key) {
    if (key <= 0xFFFFFFFFu && (key & 0x80000000u) != 0) {
        const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
        return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(number));
    }
    return reinterpret_cast<HKEY>(key);
}

RegKey FromHkey(HKEY key) {
    const auto value = reinterpret_cast<std::intptr_t>(key);
    if (value < 0 && value >= INT32_MIN) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    }
    return static_cast<RegKey>(value);
}

static_assert(sizeof(LONG) == sizeof(std::int32_t));
static_assert(REG_SZ == regtype::Sz && REG_DWORD == regtype::Dword && REG_MULTI_SZ == regtype::MultiSz &&
              REG_QWORD == regtype::Qword);
static_assert(ERROR_MORE_DATA == regerr::MoreData && ERROR_NO_MORE_ITEMS == regerr::NoMoreItems &&
              ERROR_FILE_NOT_FOUND == regerr::FileNotFound && ERROR_ACCESS_DENIED == regerr::AccessDenied &&
              ERROR_INVALID_HANDLE == regerr::InvalidHandle && ERROR_KEY_DELETED == regerr::KeyDeleted);
static_assert(KEY_READ == access::Read && KEY_WRITE == access::Write && KEY_QUERY_VALUE == access::QueryValue &&
              KEY_SET_VALUE == access::SetValue && KEY_CREATE_SUB_KEY == access::CreateSubKey &&
              KEY_ENUMERATE_SUB_KEYS == access::EnumerateSubKeys);

// The longest names the registry allows, with the terminator.
constexpr DWORD MaxKeyNameChars = 256;
constexpr DWORD MaxValueNameChars = 16384;

} // namespace

long Win32Registry::Open(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) {
    HKEY opened = nullptr;
    const std::wstring widePath = ToWide(path);
    const LONG result = RegOpenKeyExW(ToHkey(parent), widePath.c_str(), 0, access, &opened);
    if (result == ERROR_SUCCESS) {
        *key = FromHkey(opened);
    }
    return result;
}

long Win32Registry::Create(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) {
    HKEY created = nullptr;
    const std::wstring widePath = ToWide(path);
    const LONG result = RegCreateKeyExW(ToHkey(parent), widePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                        nullptr, &created, nullptr);
    if (result == ERROR_SUCCESS) {
        *key = FromHkey(created);
    }
    return result;
}

long Win32Registry::Close(RegKey key) {
    return RegCloseKey(ToHkey(key));
}

long Win32Registry::QueryValue(RegKey key, WStringView name, std::uint32_t* type, std::vector<std::uint8_t>* data) {
    const std::wstring wideName = ToWide(name);
    DWORD valueType = REG_NONE;
    DWORD size = 0;
    LONG result = RegQueryValueExW(ToHkey(key), wideName.c_str(), nullptr, &valueType, nullptr, &size);
    // The value may grow between the size query and the read: ask again until it fits.
    std::vector<std::uint8_t> bytes;
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        bytes.resize(size);
        DWORD read = size;
        result = RegQueryValueExW(ToHkey(key), wideName.c_str(), nullptr, &valueType,
                                  bytes.empty() ? nullptr : bytes.data(), &read);
        if (result == ERROR_SUCCESS) {
            bytes.resize(read);
            break;
        }
        if (result == ERROR_MORE_DATA && read <= size) {
            // Some keys cannot tell their size in advance; grow by steps.
            read = size < 4096 ? 4096 : size * 2;
        }
        size = read;
    }
    if (result != ERROR_SUCCESS) {
        return result;
    }
    if (type != nullptr) {
        *type = valueType;
    }
    if (data != nullptr) {
        *data = std::move(bytes);
    }
    return ERROR_SUCCESS;
}

long Win32Registry::SetValue(RegKey key, WStringView name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
    const std::wstring wideName = ToWide(name);
    const auto size = static_cast<DWORD>(data.size());
    if (size != 0 && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
        // For string types the system looks at the character after the data and,
        // when it is zero, stores a terminator the caller did not give: it reads
        // past the caller's buffer, and the value is not what was asked for. The
        // copy ends in a character that is never zero, so exactly `size` bytes are
        // stored and nothing outside the copy is read.
        std::vector<std::uint8_t> padded(data);
        padded.push_back(0xFF);
        padded.push_back(0xFF);
        return RegSetValueExW(ToHkey(key), wideName.c_str(), 0, type, padded.data(), size);
    }
    return RegSetValueExW(ToHkey(key), wideName.c_str(), 0, type, data.empty() ? nullptr : data.data(), size);
}

long Win32Registry::DeleteValue(RegKey key, WStringView name) {
    const std::wstring wideName = ToWide(name);
    return RegDeleteValueW(ToHkey(key), wideName.c_str());
}

long Win32Registry::DeleteKey(RegKey parent, WStringView name) {
    const std::wstring wideName = ToWide(name);
    return RegDeleteKeyW(ToHkey(parent), wideName.c_str());
}

long Win32Registry::EnumKey(RegKey key, std::uint32_t index, WString* name) {
    wchar_t buffer[MaxKeyNameChars];
    DWORD length = MaxKeyNameChars;
    const LONG result = RegEnumKeyExW(ToHkey(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_SUCCESS) {
        *name = FromWideBuffer(buffer, length);
    }
    return result;
}

long Win32Registry::EnumValue(RegKey key, std::uint32_t index, RegValue* value) {
    std::wstring nameBuffer(MaxValueNameChars, L'\0');
    std::vector<std::uint8_t> bytes;
    DWORD size = 0;
    DWORD dataSize = 0;
    // First the name and the data size, then the data; a value that grows in
    // between is read again.
    for (;;) {
        DWORD nameLength = MaxValueNameChars;
        DWORD type = REG_NONE;
        bytes.resize(size);
        dataSize = size;
        const LONG result = RegEnumValueW(ToHkey(key), index, nameBuffer.data(), &nameLength, nullptr, &type,
                                          bytes.empty() ? nullptr : bytes.data(), &dataSize);
        if (result == ERROR_MORE_DATA && dataSize > size) {
            size = dataSize;
            continue;
        }
        if (result == ERROR_MORE_DATA) {
            size = size < 4096 ? 4096 : size * 2;
            continue;
        }
        if (result != ERROR_SUCCESS) {
            return result;
        }
        if (dataSize > size) {
            // Asked without a buffer: only the size came back.
            size = dataSize;
            continue;
        }
        bytes.resize(dataSize);
        value->name = FromWideBuffer(nameBuffer.data(), nameLength);
        value->type = type;
        value->data = std::move(bytes);
        return ERROR_SUCCESS;
    }
}

long Win32Registry::QueryInfo(RegKey key, RegKeyInfo* info) {
    DWORD subKeys = 0;
    DWORD maxSubKeyLength = 0;
    DWORD values = 0;
    DWORD maxValueNameLength = 0;
    DWORD maxValueDataSize = 0;
    const LONG result = RegQueryInfoKeyW(ToHkey(key), nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLength, nullptr,
                                         &values, &maxValueNameLength, &maxValueDataSize, nullptr, nullptr);
    if (result == ERROR_SUCCESS) {
        info->subKeys = subKeys;
        info->maxSubKeyNameLength = maxSubKeyLength;
        info->values = values;
        info->maxValueNameLength = maxValueNameLength;
        info->maxValueDataSize = maxValueDataSize;
    }
    return result;
}

Win32Registry::~Win32Registry() {
    StopWatching();
}

void Win32Registry::StopWatching() {
    if (watch_.key != nullptr) {
        RegCloseKey(static_cast<HKEY>(watch_.key));
    }
    if (watch_.event != nullptr) {
        CloseHandle(watch_.event);
    }
    watch_ = Watch{};
}

std::uint64_t Win32Registry::ChangeCount(RegKey parent, WStringView path) {
    constexpr DWORD kFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
    if (watch_.key != nullptr && (watch_.parent != parent || watch_.path != path)) {
        StopWatching();
    }
    if (watch_.key != nullptr) {
        if (WaitForSingleObject(watch_.event, 0) != WAIT_OBJECT_0) {
            return changes_;
        }
        ++changes_;
        // A notification is given once: ask for the next. A deleted key
        // cannot be watched any more; it is opened again at the next call.
        if (RegNotifyChangeKeyValue(static_cast<HKEY>(watch_.key), TRUE, kFilter, watch_.event, TRUE) !=
            ERROR_SUCCESS) {
            StopWatching();
        }
        return changes_;
    }
    // A key not watched yet, or watched no longer: whatever happened to it
    // meanwhile counts as a change.
    ++changes_;
    HKEY key = nullptr;
    const std::wstring widePath = ToWide(path);
    if (RegOpenKeyExW(ToHkey(parent), widePath.c_str(), 0, KEY_NOTIFY, &key) != ERROR_SUCCESS) {
        return changes_;
    }
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr || RegNotifyChangeKeyValue(key, TRUE, kFilter, event, TRUE) != ERROR_SUCCESS) {
        if (event != nullptr) {
            CloseHandle(event);
        }
        RegCloseKey(key);
        return changes_;
    }
    watch_ = Watch{parent, WString(path), key, event};
    return changes_;
}

std::unique_ptr<Registry> CreateUserRegistry() {
    return std::make_unique<Win32Registry>();
}

} // namespace zarvo
