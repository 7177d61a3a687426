#pragma once

#include "platform/Registry.h"

namespace zarvo {

// Error codes of RegistryKey beyond those the registry itself returns.
namespace regerr {
constexpr long InvalidData = 13;       // a string without its terminator
constexpr long UnsupportedType = 1630; // a value of another type than asked for
} // namespace regerr

// Holds at most one open key and closes it when destroyed. Every call returns
// 0 or a Windows error code.
class RegistryKey {
public:
    explicit RegistryKey(Registry& registry) : registry_(registry) {}
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // On success the held key is closed and the new one held; on failure the
    // holder keeps the key it had.
    long Open(RegKey parent, WStringView path, std::uint32_t access);
    // Creates (or opens) a sub-key of the held key and sets its default value;
    // the held key does not change.
    long CreateSubKeyWithDefault(WStringView name, WStringView text);
    // 0 only for a REG_DWORD value.
    long QueryDword(WStringView name, std::uint32_t* value);
    // capacity counts characters with the terminator; 0 only for a REG_SZ or
    // REG_EXPAND_SZ value that fits and is terminated. No expansion.
    long QueryString(WStringView name, WString* text, std::size_t capacity);
    long SetDword(WStringView name, std::uint32_t value);
    long SetString(WStringView name, WStringView text);
    // REG_BINARY, the bytes as given.
    long SetBinary(WStringView name, const std::vector<std::uint8_t>& data);
    // 0 only for a REG_BINARY value.
    long QueryBinary(WStringView name, std::vector<std::uint8_t>* data);
    long DeleteSubKey(WStringView name);
    long DeleteValue(WStringView name);
    long Close();

    bool IsOpen() const { return open_; }
    RegKey Handle() const { return key_; }
    Registry& registry() { return registry_; }

private:
    Registry& registry_;
    RegKey key_ = 0;
    bool open_ = false;
};

} // namespace zarvo
