#pragma once

#include "common/Product.h"
#include "common/Text.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarvo {

// Linux has no Run key that starts programs at login: the session starts
// what it finds in the XDG autostart folder. The settings file keeps the program's
// Run value and this mirror keeps a desktop entry in step with it.
class AutostartMirror {
public:
    explicit AutostartMirror(std::filesystem::path autostartDir) : dir_(std::move(autostartDir)) {}

    std::filesystem::path EntryPath() const { return dir_ / (ZARVO_FILE_SYSTEM_NAME ".desktop"); }

    // Writes the entry for the Run value's command line, or removes it when
    // there is no value. Returns 0 or an errno value.
    int Apply(const std::optional<WString>& commandLine) const;

    // A Windows command line split into arguments as the C runtime does:
    // the program name runs to its closing quote (or the first blank), the
    // other arguments follow the backslash and quote rules.
    static std::vector<WString> SplitWindowsCommandLine(WStringView commandLine);
    // The arguments of the Run value. The program writes "PATH" /s, and a
    // Linux path may hold a double quote, which the Windows rules would take
    // for the end of the name: that exact form is read as PATH and the switch.
    static std::vector<WString> ProgramArguments(WStringView commandLine);
    // The Exec value, quoted by the Desktop Entry rules and escaped as a
    // string value of a desktop file.
    static std::string ExecLine(const std::vector<WString>& arguments);
    static std::string EntryText(const std::vector<WString>& arguments);

private:
    std::filesystem::path dir_;
};

} // namespace zarvo
