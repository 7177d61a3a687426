#pragma once

#include "platform/FolderWatcher.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// Identifies a directory independently of the path that reached it
// (device and inode on Linux, volume serial and file index on Windows),
// so a walk can tell when a link leads to a directory it has already seen.
struct DirectoryIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const DirectoryIdentity&) const = default;
};

// Lists the entries of one directory in the platform's order. Names are
// native path characters, so nothing is lost on the way (a Linux name need
// not be UTF-8).
class DirectoryReader {
public:
    using Char = std::filesystem::path::value_type;
    using String = std::basic_string<Char>;
    using StringView = std::basic_string_view<Char>;

    struct Entry {
        // Valid until the next call of Next on the same listing.
        StringView name;
        // Directories reached through a link count as directories.
        bool isDirectory = false;
        // A FIFO, a device or a socket (Linux; through a link too): never a
        // picture, whatever its name, and not to be opened to find out.
        bool isSpecial = false;
    };

    class Listing {
    public:
        virtual ~Listing() = default;
        // The next entry; false at the end or when the platform reports an
        // error. Never yields "." or "..".
        virtual bool Next(Entry& entry) = 0;
        // Empty when the platform cannot tell. Known before the first Next,
        // which is where a listing may do its reading.
        virtual std::optional<DirectoryIdentity> Identity() = 0;
        // True for a directory of a file system that the kernel makes up
        // (/proc, /sys and the like): endless through its links, and never
        // a place for pictures.
        virtual bool IsKernelFileSystem() { return false; }
    };

    virtual ~DirectoryReader() = default;

    // directoryWithSeparator names the directory and ends with the platform's
    // separator ("/usr/share/" or "C:\\Pictures\\"). Null when the path is
    // missing, not a directory or not readable.
    virtual std::unique_ptr<Listing> Open(const String& directoryWithSeparator) = 0;
    // Something to tell the changes in these folders while they happen, with
    // at most watchLimit watches (see FolderWatcher); null where the file
    // system cannot tell them.
    virtual std::unique_ptr<FolderWatcher> Watcher(std::size_t /*watchLimit*/) { return nullptr; }
};

// The reader of this platform: Linux lists each directory sorted by name
// without regard to case, as NTFS does; Windows keeps the file system's order.
std::unique_ptr<DirectoryReader> CreateDirectoryReader();

} // namespace zarvo
