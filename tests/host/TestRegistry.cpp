/*
 * Gives tests the platform's user registry, made by MakePlatformTestRegistry over a temporary
 * folder. It wipes the program's settings key, its sub-keys and its value under the Run key both
 * when the fixture is built and when it goes, so each test starts and ends without them. Every
 * read and write goes through OpenKey, which opens a key under the current user for reading and
 * writing and closes it when it leaves scope. SetRaw creates missing keys; the other helpers only
 * open existing ones. Reads report absence with fixed answers: 0xDEADBEEF from Dword, "<missing>"
 * from String, false from the Has checks.
 */
#include "host/TestRegistry.h"

#include "settings/RegData.h"

namespace zarvo::test {

namespace {
constexpr char16_t SettingsKey[] = u"Software\\Zarvo Desktop";
constexpr char16_t RunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Holds a key open for the life of the object; when opening fails, key_ stays 0 and Close is
// skipped, so callers only check ok().
class OpenKey {
public:
    OpenKey(Registry& registry, WStringView path, bool create) : registry_(registry) {
        const auto rights = access::Read | access::Write;
        result_ = create ? registry.Create(hkey::CurrentUser, path, rights, &key_)
                         : registry.Open(hkey::CurrentUser, path, rights, &key_);
    }
    ~OpenKey() {
        if (ok()) {
            registry_.Close(key_);
        }
    }
    bool ok() const { return result_ == regerr::Success; }
    RegKey key() const { return key_; }

private:
    Registry& registry_;
    RegKey key_ = 0;
    long result_;
};
} // namespace

std::unique_ptr<Registry> MakePlatformTestRegistry(const TempDir& dir); // per platform

// dir_ is declared before registry_, so the temporary folder exists when the factory receives it;
// Wipe then clears anything an earlier run left behind.
TestRegistry::TestRegistry() : registry_(MakePlatformTestRegistry(dir_)) {
    Wipe();
}

// A second registry object over the same folder, built apart from registry_.
std::unique_ptr<Registry> TestRegistry::Another() const {
    return MakePlatformTestRegistry(dir_);
}

TestRegistry::~TestRegistry() {
    Wipe();
}

void TestRegistry::Wipe() {
    RegKey settings = 0;
    if (registry_->Open(hkey::CurrentUser, SettingsKey, access::Read | access::Write, &settings) == regerr::Success) {
        // Sub-keys first: the registry deletes only keys without sub-keys.
        for (;;) {
            WString name;
            // Index 0 is asked each time because every deletion shifts the remaining sub-keys
            // down. The loop ends when none is left or one cannot be deleted, and only one level
            // of sub-keys is removed.
            if (registry_->EnumKey(settings, 0, &name) != regerr::Success ||
                registry_->DeleteKey(settings, name) != regerr::Success) {
                break;
            }
        }
        registry_->Close(settings);
    }
    RegKey software = 0;
    // Deleting the settings key itself needs its parent key open.
    if (registry_->Open(hkey::CurrentUser, u"Software", access::Read | access::Write, &software) == regerr::Success) {
        registry_->DeleteKey(software, u"Zarvo Desktop");
        registry_->Close(software);
    }
    DeleteValue(RunKey, u"Zarvo Desktop");
}

std::uint32_t TestRegistry::Dword(WStringView keyPath, WStringView name) {
    OpenKey key(*registry_, keyPath, false);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!key.ok() || registry_->QueryValue(key.key(), name, &type, &data) != regerr::Success ||
        type != regtype::Dword) {
        return 0xDEADBEEF;
    }
    // A DWORD value whose bytes do not decode also yields 0xDEADBEEF.
    return DecodeDword(data).value_or(0xDEADBEEF);
}

bool TestRegistry::HasValue(WStringView keyPath, WStringView name) {
    OpenKey key(*registry_, keyPath, false);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    return key.ok() && registry_->QueryValue(key.key(), name, &type, &data) == regerr::Success;
}

bool TestRegistry::HasKey(WStringView keyPath) {
    return OpenKey(*registry_, keyPath, false).ok();
}

WString TestRegistry::String(WStringView keyPath, WStringView name) {
    OpenKey key(*registry_, keyPath, false);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!key.ok() || registry_->QueryValue(key.key(), name, &type, &data) != regerr::Success) {
        return u"<missing>";
    }
    WString text = DecodeUtf16(data);
    // Stored strings may carry their terminating NULs; stripping them lets tests compare with
    // plain text, e.g. "abc" followed by two NULs comes back as "abc".
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

void TestRegistry::SetDword(WStringView keyPath, WStringView name, std::uint32_t value) {
    SetRaw(keyPath, name, regtype::Dword, EncodeDword(value));
}

void TestRegistry::SetString(WStringView keyPath, WStringView name, WStringView text) {
    SetRaw(keyPath, name, regtype::Sz, EncodeString(text));
}

void TestRegistry::SetRaw(WStringView keyPath, WStringView name, std::uint32_t type, std::vector<std::uint8_t> data) {
    // Writing creates any missing key, so a test can seed settings before the program has run.
    OpenKey key(*registry_, keyPath, true);
    if (key.ok()) {
        registry_->SetValue(key.key(), name, type, data);
    }
}

void TestRegistry::DeleteValue(WStringView keyPath, WStringView name) {
    OpenKey key(*registry_, keyPath, false);
    if (key.ok()) {
        registry_->DeleteValue(key.key(), name);
    }
}

} // namespace zarvo::test
