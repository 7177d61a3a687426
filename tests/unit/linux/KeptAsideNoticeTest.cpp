/*
 * Checks that a settings file that cannot be read is kept aside and that the user is told so,
 * once. A damaged registry file is loaded through the settings store as on a first start. The
 * notice must then show one warning box naming the kept copy, whose content equals the damaged
 * text, and must show nothing on a second call.
 */
#include "settings/KeptAsideNotice.h"
#include "host/ScriptedUserInterface.h"
#include "host/TempDir.h"
#include "platform/PlatformFactory.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "settings/DirectoryList.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsStore.h"
#include "ui/RecordDialogWindow.h"

#include <fstream>
#include <gtest/gtest.h>

namespace zarvo::test {
namespace {

TEST(KeptAsideNotice, UnreadableSettingsAreKeptAndTheUserIsTold) {
    TempDir dir;
    const auto settingsFile = dir / "registry.reg";
    const std::string damaged = "this is not a registry file\n[HKEY_CURRENT_USER\\Software\n";
    std::ofstream(settingsFile) << damaged;

    RegFileRegistry registry(settingsFile, dir / "autostart");
    auto system = CreateSystemInfo();
    RecordDialogWindow window;
    ScriptedUserInterface ui;
    RegistryKey key(registry);
    DirectoryList list(window, key, ui, *system);
    SettingsStore store(key, list, u"/usr/bin/zarvo-desktop");
    AppSettings settings;
    EXPECT_EQ(store.LoadOrCreateSettings(settings), 0u); // a first start on a fresh settings file

    TellAboutKeptAsideSettings(registry, ui, &window);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    const std::string text = ToUtf8(ui.Boxes()[0].text);
    const auto at = text.find(dir.path().string());
    ASSERT_NE(at, std::string::npos) << text;
    // Takes the text from the folder's path to the end of its line as the kept copy's name; if no
    // newline follows, find gives npos and substr keeps the rest of the text.
    const std::string keptName = text.substr(at, text.find('\n', at) - at);
    std::ifstream kept(keptName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
    EXPECT_EQ(ui.Boxes()[0].flags, mb::IconWarning);

    TellAboutKeptAsideSettings(registry, ui, &window); // told once
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

} // namespace
} // namespace zarvo::test
