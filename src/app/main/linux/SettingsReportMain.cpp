// Runs the settings start-up once, as the program does when it starts, and
// prints what is stored: a first start creates the defaults.

#include "common/PathText.h"
#include "common/Product.h"
#include "platform/PlatformFactory.h"
#include "platform/UserInterface.h"
#include "settings/DirectoryList.h"
#include "settings/KeptAsideNotice.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "ui/RecordDialogWindow.h"

#include <iostream>

namespace {

// Message boxes become lines on the terminal; questions are answered No.
class ConsoleUserInterface : public zarvo::UserInterface {
public:
    // Writes the message to standard error rather than showing a box; its owner window is ignored.
    int ShowMessage(zarvo::DialogWindow*, zarvo::WStringView text, zarvo::WStringView caption,
                    unsigned flags) override {
        std::cerr << zarvo::ToUtf8(caption) << ": " << zarvo::ToUtf8(text) << "\n";
        // The low four bits of flags pick the button set: a Yes/No question is answered No, and
        // every other kind counts as Ok.
        return (flags & 0xF) == zarvo::mb::YesNo ? zarvo::answer::No : zarvo::answer::Ok;
    }
    std::optional<zarvo::WString> BrowseForFolder(zarvo::DialogWindow*, zarvo::WStringView) override { return {}; }
    std::optional<zarvo::WString> AskSaveFile(zarvo::DialogWindow*, const zarvo::SaveFileRequest&) override {
        return {};
    }
    bool OpenPath(zarvo::WStringView) override { return false; }
};

} // namespace

int main() {
    using namespace zarvo;
    auto registry = CreateUserRegistry();
    auto system = CreateSystemInfo();
    ConsoleUserInterface ui;
    RecordDialogWindow window;
    RegistryKey key(*registry);
    // Built on the same key, so the store below and this list read and write the same stored
    // values.
    DirectoryList directories(window, key, ui, *system);
    SettingsStore store(key, directories, PathToText(system->ModulePath()));

    AppSettings settings;
    // Fills settings from what is stored, or writes the defaults on a first start. The result is
    // the number of writes that failed.
    const auto failures = store.LoadOrCreateSettings(settings);
    // Goes through the console interface, so any notice ends up on standard error.
    TellAboutKeptAsideSettings(*registry, ui, &window);
    // Any failed write ends with exit code 1 and prints no report.
    if (failures != 0) {
        ui.ShowMessage(&window, texts::SettingsWriteFailed, texts::Caption, mb::IconError);
        return 1;
    }
    std::cout << "Settings of " ZARVO_PRODUCT_NAME "\n"
              << "  Include sub-directories: " << settings.SubDir << "\n"
              << "  Hide loading:            " << settings.Loading << "\n"
              << "  Order:                   " << (settings.Sort == 1 ? "shuffle" : "by name") << "\n"
              << "  Position:                " << settings.Position << "\n"
              << "  Interval:                " << settings.Hours << " h " << settings.Minutes << " min\n"
              << "  Run on login:            " << settings.RunOnLogin << "\n"
              << "  Directories:\n";
    // The list as the store's load left it, one path per line, converted to UTF-8.
    for (int i = 0; i < directories.Size(); ++i) {
        std::cout << "    " << ToUtf8(directories.At(i)) << "\n";
    }
    return 0;
}
