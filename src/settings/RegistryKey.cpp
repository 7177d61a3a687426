/*
 * Holds one registry key handle for the settings code. Each call checks that a key is held, then
 * goes through the Registry object. The RegData helpers turn raw value bytes into strings and
 * numbers, and type and size mismatches come back as error codes. Until Open succeeds, every value
 * and sub-key call returns InvalidHandle.
 */
#include "settings/RegistryKey.h"

#include "settings/RegData.h"

namespace zarvo {

long RegistryKey::Open(RegKey parent, WStringView path, std::uint32_t access) {
    RegKey opened = 0;
    const long result = registry_.Open(parent, path, access, &opened);
    if (result != regerr::Success) {
        return result;
    }
    // The new handle is stored only after the old one is closed, so reopening does not leave the
    // old handle open.
    Close();
    key_ = opened;
    open_ = true;
    return regerr::Success;
}

long RegistryKey::CreateSubKeyWithDefault(WStringView name, WStringView text) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    RegKey created = 0;
    long result = registry_.Create(key_, name, access::Read | access::Write, &created);
    if (result != regerr::Success) {
        return result;
    }
    // The empty name sets the sub-key's default value. The temporary handle is closed whatever
    // SetValue returned, and that result is what the caller gets.
    result = registry_.SetValue(created, u"", regtype::Sz, EncodeString(text));
    registry_.Close(created);
    return result;
}

long RegistryKey::QueryDword(WStringView name, std::uint32_t* value) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    const long result = registry_.QueryValue(key_, name, &type, &data);
    if (result != regerr::Success) {
        return result;
    }
    const auto number = DecodeDword(data);
    // A REG_BINARY of four bytes and a REG_DWORD of another size both give UnsupportedType.
    if (type != regtype::Dword || !number) {
        return regerr::UnsupportedType;
    }
    *value = *number;
    return regerr::Success;
}

long RegistryKey::QueryString(WStringView name, WString* text, std::size_t capacity) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    const long result = registry_.QueryValue(key_, name, &type, &data);
    if (result != regerr::Success) {
        return result;
    }
    if (type != regtype::Sz && type != regtype::ExpandSz) {
        return regerr::UnsupportedType;
    }
    // Capacity counts characters and data counts bytes. With capacity 4, up to 8 bytes pass (three
    // characters and the terminator), and 10 bytes give MoreData.
    if (data.size() > capacity * 2) {
        return regerr::MoreData;
    }
    const WString units = DecodeUtf16(data);
    // The text stops at the first zero unit and what follows it is dropped. Data with no zero unit
    // at all is InvalidData.
    const auto end = units.find(u'\0');
    if (end == WString::npos) {
        return regerr::InvalidData;
    }
    *text = units.substr(0, end);
    return regerr::Success;
}

long RegistryKey::SetDword(WStringView name, std::uint32_t value) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    return registry_.SetValue(key_, name, regtype::Dword, EncodeDword(value));
}

long RegistryKey::SetString(WStringView name, WStringView text) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    return registry_.SetValue(key_, name, regtype::Sz, EncodeString(text));
}

long RegistryKey::SetBinary(WStringView name, const std::vector<std::uint8_t>& data) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    return registry_.SetValue(key_, name, regtype::Binary, data);
}

long RegistryKey::QueryBinary(WStringView name, std::vector<std::uint8_t>* data) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    std::uint32_t type = 0;
    const long result = registry_.QueryValue(key_, name, &type, data);
    if (result != regerr::Success) {
        return result;
    }
    // Only the type is checked here; any length, even zero bytes, gives Success.
    return type == regtype::Binary ? regerr::Success : regerr::UnsupportedType;
}

long RegistryKey::DeleteSubKey(WStringView name) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    return registry_.DeleteKey(key_, name);
}

long RegistryKey::DeleteValue(WStringView name) {
    if (!open_) {
        return regerr::InvalidHandle;
    }
    return registry_.DeleteValue(key_, name);
}

long RegistryKey::Close() {
    if (!open_) {
        return regerr::Success;
    }
    // open_ is cleared before the close call, so a failed close still leaves the holder empty, and
    // the destructor does not try again.
    open_ = false;
    return registry_.Close(key_);
}

} // namespace zarvo
