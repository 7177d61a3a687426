#pragma once

#include "common/PathText.h"
#include "engine/ResumeRecord.h"
#include "engine/WallpaperApplier.h"
#include "host/ManualClock.h"
#include "host/ManualDispatcher.h"
#include "host/RecordingDesktop.h"
#include "host/RecordingViews.h"
#include "host/ScriptedUserInterface.h"
#include "host/TempDir.h"
#include "platform/FileOps.h"
#include "platform/PlatformFactory.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zarvo::test {

// What a scan job and its countdown meet around them on a test machine: real
// files and folders, a desktop that records, a person answering from a script,
// a clock and a user-interface queue that the test drives, and windows as records.
struct JobRig {
    // The windows' timed updates follow the test's clock.
    JobRig() {
        dispatcher.FollowClock(clock);
        // Private, as the program's state folder is.
        std::filesystem::create_directory(stateFolder);
        std::filesystem::permissions(stateFolder, std::filesystem::perms::owner_all);
    }

    // Image files (their content does not matter to a recording desktop) in
    // folder below the temporary directory; the full paths, in the order given.
    std::vector<WString> MakeImages(const std::string& folder, const std::vector<std::string>& names) {
        std::vector<WString> paths;
        const std::filesystem::path where = dir / folder;
        std::filesystem::create_directories(where);
        for (const auto& name : names) {
            std::ofstream(where / name) << "image";
            paths.push_back(PathToText(where / name));
        }
        return paths;
    }

    WString Folder(const std::string& folder) const { return PathToText(dir / folder); }

    TempDir dir;
    RecordingDesktop desktop;
    ScriptedUserInterface ui;
    std::unique_ptr<SystemInfo> system = CreateSystemInfo();
    std::unique_ptr<FileOps> files = CreateFileOps();
    // The program's state folder of this rig, and the record kept in it.
    std::filesystem::path stateFolder = dir / "state";
    ResumeRecord resume{*files, [this] { return stateFolder; }};
    WallpaperApplier applier{desktop, ui, *system, *files};
    ManualClock clock;
    RecordingViews views;
    ManualDispatcher dispatcher;
};

inline std::string Ascii(const WString& text) {
    return std::string(text.begin(), text.end());
}

} // namespace zarvo::test
