#pragma once

#include "common/Text.h"
#include "engine/BackgroundList.h"
#include "platform/DirectoryReader.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace zarvo {

// Collects the .bmp, .jpg and .jpeg files of a directory, and on request of
// all its sub-directories, into a BackgroundList: in the reader's order, each
// sub-directory's images where the sub-directory stands in its parent. The
// list's cancel request ends every level at its next entry.
class ImageScan {
public:
    using Char = DirectoryReader::Char;
    using StringView = DirectoryReader::StringView;
    // Told the bare name of every file examined, directories aside; called
    // once per file, so it should only take note of the name.
    using ProgressSink = std::function<void(StringView name)>;

    explicit ImageScan(DirectoryReader& reader) : reader_(reader) {}

    // A missing or unreadable directory, or a file, adds nothing.
    void ScanDirectory(BackgroundList& list, WStringView directory, bool includeSubdirs);
    void ScanDirectoryWithProgress(BackgroundList& list, WStringView directory, bool includeSubdirs,
                                   const ProgressSink& progress);
    // The same for a path; progress may be null.
    void ScanPath(BackgroundList& list, const std::filesystem::path& directory, bool includeSubdirs,
                  const ProgressSink* progress = nullptr);

    // True when the text from the name's last "." is .bmp, .jpg or .jpeg in
    // any case. Testing the name alone is the same as testing the full path:
    // without a dot in the name, the path's last dot is followed by a separator.
    static bool IsImageName(StringView name);

private:
    struct Walk {
        BackgroundList& list;
        const ProgressSink* progress;
        bool includeSubdirs;
        // The directory being read, with its separator; grows and shrinks
        // with the descent so no path is built for a file that is passed over.
        DirectoryReader::String prefix;
        // The directories on the way down to the current one.
        std::vector<DirectoryIdentity> ancestors;
    };

    void ScanLevel(Walk& walk);

    DirectoryReader& reader_;
};

} // namespace zarvo
