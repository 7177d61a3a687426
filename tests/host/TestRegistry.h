#pragma once

#include "host/TempDir.h"
#include "platform/Registry.h"

#include <memory>

namespace zarvo::test {

// The real registry of the platform, emptied of everything the program writes:
// on Linux a settings file in a temporary folder, under Wine the prefix's registry.
class TestRegistry {
public:
    TestRegistry();
    ~TestRegistry();

    Registry& registry() { return *registry_; }
    // The same registry as another process of the user opens it.
    std::unique_ptr<Registry> Another() const;
    // Where the Linux settings file keeps its file (empty under Windows).
    std::filesystem::path RegFilePath() const;
    const TempDir& dir() const { return dir_; }

    // Opens the Run key's parent so tests can inspect values directly.
    std::uint32_t Dword(WStringView keyPath, WStringView name);
    bool HasValue(WStringView keyPath, WStringView name);
    bool HasKey(WStringView keyPath);
    WString String(WStringView keyPath, WStringView name);
    void SetDword(WStringView keyPath, WStringView name, std::uint32_t value);
    void SetString(WStringView keyPath, WStringView name, WStringView text);
    void SetRaw(WStringView keyPath, WStringView name, std::uint32_t type, std::vector<std::uint8_t> data);
    void DeleteValue(WStringView keyPath, WStringView name);

private:
    void Wipe();
    TempDir dir_;
    std::unique_ptr<Registry> registry_;
};

} // namespace zarvo::test
