#include "host/FatalStartRig.h"
#include "platform/win32/Win32SystemInfo.h"
#include "settings/SettingsKeys.h"

#include <windows.h>

#include <shlobj.h>

#include <fstream>

namespace zarvo::test {
namespace {

std::filesystem::path LocalAppData() {
    PWSTR base = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base))) {
        return {};
    }
    const std::filesystem::path folder(base);
    CoTaskMemFree(base);
    return folder;
}

// For one test, a file stands where the program's local data folder belongs,
// so that the folder can be neither found nor made; what the folder held comes
// back afterwards.
class DataFolderBlocked {
public:
    explicit DataFolderBlocked(const std::filesystem::path& folder) : folder_(folder), held_(folder) {
        held_ += L".held-by-test";
        had_ = std::filesystem::is_directory(folder_);
        if (had_) {
            std::filesystem::rename(folder_, held_);
        }
        std::ofstream(folder_) << "not a folder";
    }
    ~DataFolderBlocked() {
        std::error_code ignored;
        std::filesystem::remove(folder_, ignored);
        if (had_) {
            std::filesystem::rename(held_, folder_, ignored);
        }
    }
    DataFolderBlocked(const DataFolderBlocked&) = delete;
    DataFolderBlocked& operator=(const DataFolderBlocked&) = delete;

private:
    std::filesystem::path folder_;
    std::filesystem::path held_;
    bool had_ = false;
};

TEST(Win32SystemInfo, LocalDataFolderIsTheProgramsFolderInLocalAppData) {
    const std::filesystem::path expected = LocalAppData() / L"" ZARVO_PRODUCT_NAME;
    EXPECT_EQ(Win32SystemInfo().LocalDataFolder().wstring(), expected.wstring());
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    DataFolderBlocked blocked(expected);
    EXPECT_TRUE(Win32SystemInfo().LocalDataFolder().empty());
}

// Without a folder for the export nothing is cleared: the start ends after the
// same message, with the settings key as it was.
TEST_F(FatalStartTest, SettingsKeyThatCannotBeExportedIsLeftAsItIs) {
    RecordDialogWindow* const window = Open(services);
    ASSERT_NE(window, nullptr);
    host.Click(*window, idc::RunOnLoginCheck);
    dialog.reset();
    registry.SetString(keys::Settings, keys::Minutes, u"11");
    rig.ui.ClearRecords();
    const std::size_t quits = host.quitCodes().size();

    std::string said;
    {
        DataFolderBlocked blocked(LocalAppData() / L"" ZARVO_PRODUCT_NAME);
        said = FailingStart(services);
    }
    EXPECT_EQ(said, NotKeptLine);
    EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{texts::SettingsWriteFailed});
    EXPECT_EQ(registry.String(keys::Settings, keys::Minutes), u"11");
    EXPECT_EQ(registry.Dword(keys::Dirs, keys::Count), 1u);
    EXPECT_TRUE(registry.HasValue(keys::Run, keys::RunValue));
    EXPECT_EQ(std::vector<int>(host.quitCodes().begin() + static_cast<std::ptrdiff_t>(quits), host.quitCodes().end()),
              (std::vector<int>{2, 0}));
}

} // namespace
} // namespace zarvo::test
