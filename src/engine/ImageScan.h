#pragma once

#include "common/Text.h"
#include "engine/BackgroundList.h"
#include "engine/PictureFormats.h"
#include "platform/DirectoryReader.h"

#include <filesystem>
#include <functional>
#include <unordered_set>

namespace zarvo {

// Collects the pictures of a directory (by default its .bmp, .jpg and .jpeg
// files), and on request of
// all its sub-directories, into a BackgroundList: in the reader's order, each
// sub-directory's images where the sub-directory stands in its parent. The
// list's cancel request ends every level at its next entry. A FIFO, a device
// or a socket is never collected, whatever its name: the reader tells them
// apart without opening them, and a FIFO's open would wait for a writer.
//
// Links to directories are followed, but no directory is entered twice in one
// scan, however many paths lead to it, and none of the kernel's made-up file
// systems (/proc, /sys) is entered at all: a scan costs one listing per real
// directory and always ends.
class ImageScan {
public:
    using Char = DirectoryReader::Char;
    using StringView = DirectoryReader::StringView;
    // Told the bare name of every file examined, directories aside; called
    // once per file, so it should only take note of the name.
    using ProgressSink = std::function<void(StringView name)>;

    explicit ImageScan(DirectoryReader& reader, PictureExtensions extensions = {})
        : reader_(reader), extensions_(extensions) {}

    // A missing or unreadable directory, or a file, adds nothing.
    void ScanDirectory(BackgroundList& list, WStringView directory, bool includeSubdirs);
    void ScanDirectoryWithProgress(BackgroundList& list, WStringView directory, bool includeSubdirs,
                                   const ProgressSink& progress);
    // The same for a path; progress may be null.
    void ScanPath(BackgroundList& list, const std::filesystem::path& directory, bool includeSubdirs,
                  const ProgressSink* progress = nullptr);

    // True when the text from the name's last "." is one of the extensions,
    // in any case. Testing the name alone is the same as testing the full path:
    // without a dot in the name, the path's last dot is followed by a separator.
    static bool IsImageName(StringView name, const PictureExtensions& extensions = {});

private:
    struct DirectoryIdentityHash {
        std::size_t operator()(const DirectoryIdentity& id) const noexcept {
            return std::hash<std::uint64_t>()(id.file * 0x9E3779B97F4A7C15ull ^ id.volume);
        }
    };

    struct Walk {
        BackgroundList& list;
        const ProgressSink* progress;
        bool includeSubdirs;
        // The directory being read, with its separator; grows and shrinks
        // with the descent so no path is built for a file that is passed over.
        DirectoryReader::String prefix;
        // Every directory entered so far in this scan.
        std::unordered_set<DirectoryIdentity, DirectoryIdentityHash> entered;
    };

    void ScanLevel(Walk& walk);

    DirectoryReader& reader_;
    PictureExtensions extensions_;
};

} // namespace zarvo
