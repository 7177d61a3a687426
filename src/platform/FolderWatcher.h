#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace zarvo {

// Tells what changes in a set of folders while it runs, from a thread of its
// own that sleeps while nothing happens. It reports what the file system says
// and no more: which of the files are pictures, and what the rotation makes of
// them, is for its caller to decide.
class FolderWatcher {
public:
    enum class Change {
        // A file is complete at this path: its writer has closed it, or it
        // was moved, linked or renamed in. Also sent again for a file that
        // was rewritten in place.
        FileReady,
        // Whatever was at this path is gone: a file or a folder deleted or
        // moved away, a folder unmounted or made unreadable. A folder's
        // whole content goes with it.
        Gone,
        // A folder has arrived at this path (made, moved in, mounted, made
        // readable again, or a listed folder back after it went): its content
        // is to be read, with its sub-folders when those are watched.
        FolderArrived,
        // Changes under this folder were lost (the kernel's queue or the
        // system's buffer overflowed): what it holds is to be read again.
        Rescan,
    };

    struct Event {
        Change change;
        std::filesystem::path path;
    };

    // Hears the events of one wake of the watcher's thread, in the order they
    // happened; never called after Stop has returned.
    using Sink = std::function<void(std::vector<Event> events)>;

    struct Counts {
        // Folders under watch now.
        std::size_t watched = 0;
        // Folders that could not be watched (the watch limit was reached):
        // see Unwatched.
        std::size_t unwatched = 0;
    };

    virtual ~FolderWatcher() = default;

    // Starts watching the listed folders, and all their sub-folders when
    // subtree is true (new ones included). A listed folder missing now is
    // waited for and announced with FolderArrived when it comes. Returns once
    // every watch is in place, so a change made after it is reported. Once.
    virtual void Start(const std::vector<std::filesystem::path>& folders, bool subtree, Sink sink) = 0;
    // Ends the watching; the sink is not called after this returns.
    virtual void Stop() = 0;

    virtual Counts Count() const = 0;
    // The top-most folders that are not watched although they should be, so
    // that the caller can read them again itself (before each change);
    // each stands for its whole sub-tree.
    virtual std::vector<std::filesystem::path> Unwatched() const = 0;
};

// This platform's watcher: inotify on Linux, one watch per folder, at most
// watchLimit of them (the user's kernel limit is reached earlier when lower);
// ReadDirectoryChangesW on Windows, one handle per listed folder with its
// sub-tree.
std::unique_ptr<FolderWatcher> CreateFolderWatcher(std::size_t watchLimit = std::numeric_limits<std::size_t>::max());

} // namespace zarvo
