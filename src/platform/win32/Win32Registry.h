#pragma once

#include "platform/Registry.h"

#include <cstdint>

namespace zarvo {

// The current user's registry through advapi32. Error codes are passed on as
// Windows returns them.
class Win32Registry : public Registry {
public:
    Win32Registry() = default;
    ~Win32Registry() override;
    Win32Registry(const Win32Registry&) = delete;
    Win32Registry& operator=(const Win32Registry&) = delete;

    long Open(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) override;
    long Create(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) override;
    long Close(RegKey key) override;

    long QueryValue(RegKey key, WStringView name, std::uint32_t* type, std::vector<std::uint8_t>* data) override;
    long SetValue(RegKey key, WStringView name, std::uint32_t type, const std::vector<std::uint8_t>& data) override;
    long DeleteValue(RegKey key, WStringView name) override;
    long DeleteKey(RegKey parent, WStringView name) override;

    long EnumKey(RegKey key, std::uint32_t index, WString* name) override;
    long EnumValue(RegKey key, std::uint32_t index, RegValue* value) override;
    long QueryInfo(RegKey key, RegKeyInfo* info) override;

    // Counts the notifications of RegNotifyChangeKeyValue on the key and its
    // sub-keys; one key is watched at a time.
    std::uint64_t ChangeCount(RegKey parent, WStringView path) override;

private:
    void StopWatching();

    struct Watch {
        RegKey parent = 0;
        WString path;
        void* key = nullptr;   // HKEY
        void* event = nullptr; // HANDLE
    };
    Watch watch_;
    std::uint64_t changes_ = 0;
};

} // namespace zarvo
