/*
 * Keeps a copy of the settings before start-up clears them. With a registry that keeps its own
 * file, that file is copied aside. Otherwise the settings are exported to a temporary file in the
 * local data folder and copied to a free kept name. Either way one line on standard error reports
 * the outcome, and the path returned is the copy's, or nullopt when none exists.
 */
#include "settings/SettingsCopy.h"

#include "common/KeptFileName.h"
#include "common/PathText.h"
#include "common/Product.h"
#include "export/ExportCommand.h"
#include "platform/FileOps.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "settings/SettingsKeys.h"

#include <cstdio>
#include <system_error>

namespace zarvo {

namespace {

constexpr char kCopyTag[] = "cleared";

// True only when the Run key opens for querying and the program's value can be read from it; once
// opened, the key is closed either way.
bool HasRunValue(Registry& registry) {
    RegKey run = 0;
    if (registry.Open(hkey::CurrentUser, keys::Run, access::QueryValue, &run) != regerr::Success) {
        return false;
    }
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    const bool found = registry.QueryValue(run, keys::RunValue, &type, &data) == regerr::Success;
    registry.Close(run);
    return found;
}

std::optional<std::filesystem::path> ExportToLocalData(Registry& registry, SystemInfo& system, FileOps& files,
                                                       UserInterface& ui) {
    const std::filesystem::path folder = system.LocalDataFolder();
    // With no local data folder there is no copy, so the caller clears nothing.
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path copy = UnusedKeptFileName(folder, std::string("Settings.") + kCopyTag, ".reg");
    // The export writes over whatever has its name; only a copy that refuses
    // an existing file gives the kept file its name. The temporary name is
    // one of the program's own, beside a name that was free.
    std::filesystem::path temporary = copy;
    temporary += ".tmp";
    const bool kept =
        ExportCommand::WriteSettingsFile(registry, ui, PathToText(temporary), HasRunValue(registry), false) &&
        files.CopyToNewFile(temporary, copy);
    // The temporary file goes whether or not the copy worked; a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (!kept) {
        return std::nullopt;
    }
    return copy;
}

} // namespace

std::optional<std::filesystem::path> KeepSettingsCopy(Registry& registry, SystemInfo& system, FileOps& files,
                                                      UserInterface& ui) {
    const auto copy =
        registry.KeepsOwnFile() ? registry.CopyFileAside(kCopyTag) : ExportToLocalData(registry, system, files, ui);
    const std::string line =
        copy ? std::string(ZARVO_PRODUCT_NAME ": the settings could not be used; a copy of them is kept as ") +
                   ToUtf8(PathToText(*copy)) + "\n"
             : std::string(ZARVO_PRODUCT_NAME
                           ": the settings could not be used and could not be copied; they are left as they are\n");
    std::fputs(line.c_str(), stderr);
    // Flushed at once so the line is written before the program ends.
    std::fflush(stderr);
    return copy;
}

} // namespace zarvo
