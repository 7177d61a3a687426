/*
 * Builds and recognises the Run value that starts the program at login, flips that setting by
 * writing or deleting the value, and removes everything the program stored under the current user.
 * Each registry step opens a key first and goes on only when that open succeeded.
 */
#include "settings/RunAtLogin.h"

#include "platform/UserInterface.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"

namespace zarvo {

WString RunAtLogin::CommandFor(WStringView programPath) {
    return u"\"" + WString(programPath) + u"\" /s";
}

// Example: for the path C:\p.exe the value must be "C:\p.exe" /s or "c:\P.EXE" -S and nothing
// more; a trailing space or any other switch fails.
bool RunAtLogin::NamesProgram(WStringView value, WStringView programPath) {
    const WString prefix = u"\"" + WString(programPath) + u"\" ";
    return EqualsNoCase(value, prefix + u"/s") || EqualsNoCase(value, prefix + u"-s");
}

void RunAtLogin::ToggleRunOnLogin(AppSettings& settings, Registry& registry, UserInterface& ui, DialogWindow* owner,
                                  WStringView programPath) {
    settings.RunOnLogin = settings.RunOnLogin ? 0 : 1;
    RegistryKey run(registry);
    bool written = run.Open(hkey::CurrentUser, keys::Run, access::Read | access::Write) == regerr::Success;
    if (written) {
        written = settings.RunOnLogin ? run.SetString(keys::RunValue, CommandFor(programPath)) == regerr::Success
                                      : run.DeleteValue(keys::RunValue) == regerr::Success;
    }
    if (!written) {
        ui.ShowMessage(owner, texts::SettingsWriteFailed, texts::Caption, mb::IconError);
    }
}

bool RunAtLogin::ClearAllSettings(bool ask, RegistryKey& key, UserInterface& ui, DialogWindow* owner) {
    if (ask && ui.ShowMessage(owner, u"Are you sure you want to clean all settings?", texts::Caption,
                              mb::IconQuestion | mb::YesNo) != answer::Yes) {
        return false;
    }
    constexpr std::uint32_t readWrite = access::Read | access::Write;
    // The same key is reopened at each step. A failed open only skips that step, and true is
    // returned even when nothing could be deleted.
    if (key.Open(hkey::CurrentUser, keys::Settings, readWrite) == regerr::Success) {
        key.DeleteSubKey(keys::DirsName);
    }
    if (key.Open(hkey::CurrentUser, keys::Software, readWrite) == regerr::Success) {
        key.DeleteSubKey(keys::ProgramName);
    }
    if (key.Open(hkey::CurrentUser, keys::Run, readWrite) == regerr::Success) {
        key.DeleteValue(keys::RunValue);
    }
    return true;
}

} // namespace zarvo
