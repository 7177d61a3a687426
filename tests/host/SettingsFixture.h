/*
 * Builds the settings objects over a test registry. Members are initialised in the order they are
 * declared, not the order of the initialiser list: registry comes before key, system before
 * programPath, window and ui before list, and key, list and programPath all come before store.
 */
#pragma once

#include "common/PathText.h"
#include "host/ScriptedUserInterface.h"
#include "host/TestRegistry.h"
#include "platform/PlatformFactory.h"
#include "settings/DirectoryList.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "ui/ControlIds.h"
#include "ui/RecordDialogWindow.h"

#include <gtest/gtest.h>

namespace zarvo::test {

// The pieces the main dialog owns for its settings, over the real registry.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
        : system(CreateSystemInfo()), key(registry.registry()), list(window, key, ui, *system),
          programPath(PathToText(system->ModulePath())), store(key, list, programPath) {}

    // The directory list box's items, as the recorded window holds them.
    std::vector<WString> Entries() const { return window.Items(idc::DirectoryListBox); }

    TestRegistry registry;
    std::unique_ptr<SystemInfo> system;
    RecordDialogWindow window;
    ScriptedUserInterface ui;
    RegistryKey key;
    DirectoryList list;
    WString programPath;
    SettingsStore store;
};

} // namespace zarvo::test
