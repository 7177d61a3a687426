#pragma once

#include "platform/Registry.h"

namespace zarvo {

// The current user's registry through advapi32. Error codes are passed on as
// Windows returns them.
class Win32Registry : public Registry {
public:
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
};

} // namespace zarvo
