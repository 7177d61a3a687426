#pragma once

#include "common/Text.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarvo {

// An open registry key. The predefined roots have the numbers Windows gives them.
using RegKey = std::uintptr_t;

namespace hkey {
constexpr RegKey ClassesRoot = 0x80000000u;
constexpr RegKey CurrentUser = 0x80000001u;
constexpr RegKey LocalMachine = 0x80000002u;
constexpr RegKey Users = 0x80000003u;
constexpr RegKey PerformanceData = 0x80000004u;
constexpr RegKey CurrentConfig = 0x80000005u;
constexpr RegKey DynData = 0x80000006u;
constexpr RegKey PerformanceText = 0x80000050u;
constexpr RegKey PerformanceNlsText = 0x80000060u;
} // namespace hkey

// Value types, as Windows numbers them.
namespace regtype {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t Sz = 1;
constexpr std::uint32_t ExpandSz = 2;
constexpr std::uint32_t Binary = 3;
constexpr std::uint32_t Dword = 4;
constexpr std::uint32_t DwordBigEndian = 5;
constexpr std::uint32_t Link = 6;
constexpr std::uint32_t MultiSz = 7;
constexpr std::uint32_t ResourceList = 8;
constexpr std::uint32_t FullResourceDescriptor = 9;
constexpr std::uint32_t ResourceRequirementsList = 10;
constexpr std::uint32_t Qword = 11;
} // namespace regtype

// Windows error codes, returned on every platform.
namespace regerr {
constexpr long Success = 0;
constexpr long FileNotFound = 2;
constexpr long AccessDenied = 5;
constexpr long InvalidHandle = 6;
constexpr long OutOfMemory = 14;
constexpr long InvalidParameter = 87;
constexpr long MoreData = 234;
constexpr long NoMoreItems = 259;
constexpr long KeyDeleted = 1018;
} // namespace regerr

// Access rights, as Windows numbers them.
namespace access {
constexpr std::uint32_t QueryValue = 0x0001;
constexpr std::uint32_t SetValue = 0x0002;
constexpr std::uint32_t CreateSubKey = 0x0004;
constexpr std::uint32_t EnumerateSubKeys = 0x0008;
constexpr std::uint32_t Read = 0x20019;
constexpr std::uint32_t Write = 0x20006;
} // namespace access

struct RegKeyInfo {
    std::uint32_t subKeys = 0;
    std::uint32_t maxSubKeyNameLength = 0; // characters, without terminator
    std::uint32_t values = 0;
    std::uint32_t maxValueNameLength = 0; // characters, without terminator
    std::uint32_t maxValueDataSize = 0;   // bytes
};

struct RegValue {
    WString name;
    std::uint32_t type = regtype::None;
    std::vector<std::uint8_t> data; // exactly as stored: REG_SZ is UTF-16LE with its terminator
};

// The current user's registry: advapi32 on Windows, a settings file of our own on
// Linux. Every call returns 0 or a Windows error code; names compare without
// regard to letter case and keep their case.
class Registry {
public:
    virtual ~Registry() = default;

    virtual long Open(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) = 0;
    // Creates the key (and missing keys on the way) or opens it when it exists.
    virtual long Create(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) = 0;
    virtual long Close(RegKey key) = 0;

    virtual long QueryValue(RegKey key, WStringView name, std::uint32_t* type, std::vector<std::uint8_t>* data) = 0;
    virtual long SetValue(RegKey key, WStringView name, std::uint32_t type, const std::vector<std::uint8_t>& data) = 0;
    virtual long DeleteValue(RegKey key, WStringView name) = 0;
    // Fails with AccessDenied while the sub-key has sub-keys of its own.
    virtual long DeleteKey(RegKey parent, WStringView name) = 0;

    // Enumeration in a stable order; NoMoreItems past the last entry.
    virtual long EnumKey(RegKey key, std::uint32_t index, WString* name) = 0;
    virtual long EnumValue(RegKey key, std::uint32_t index, RegValue* value) = 0;
    virtual long QueryInfo(RegKey key, RegKeyInfo* info) = 0;

    // A number that moves whenever the key `path` under `parent`, or anything
    // below it, may have changed, by this process or another; 0 where the
    // registry cannot tell. Cheap enough to ask each time the program is
    // idle; asked from one thread.
    virtual std::uint64_t ChangeCount(RegKey parent, WStringView path) {
        (void)parent;
        (void)path;
        return 0;
    }

    // Runs `steps` (calls on this registry) as one change: other processes and
    // a process killed at any moment see all of its writes or none. Where the
    // registry cannot group writes, the steps simply run in order and the
    // caller orders them so that every state in between is whole. Returns the
    // steps' result, or the error of storing them.
    virtual long Transact(const std::function<long()>& steps) { return steps(); }

    // Where settings that could not be read were kept before starting afresh;
    // answered once. Only a registry of our own (the Linux settings file) can need this.
    virtual std::optional<std::filesystem::path> TakeKeptAsideFile() { return std::nullopt; }

    // Whether everything this registry holds lives in one file of our own (the
    // Linux settings file) rather than in the system's registry.
    virtual bool KeepsOwnFile() const { return false; }
    // Copies that file, as it stands, to a new file beside it that nothing had
    // ("<file>.<tag>-<time>") and answers the copy once it is on disk; nullopt
    // when no copy could be made.
    virtual std::optional<std::filesystem::path> CopyFileAside(const std::string& tag) {
        (void)tag;
        return std::nullopt;
    }
};

} // namespace zarvo
