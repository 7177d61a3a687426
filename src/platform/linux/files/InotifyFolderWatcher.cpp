#include "platform/linux/files/InotifyFolderWatcher.h"

#include "common/PathText.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

using Path = std::filesystem::path;
using Change = FolderWatcher::Change;

constexpr std::uint32_t kFolderMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
// Added to what the ancestor's watch may already hear as a folder of the
// trees. Its own going is heard too: the wait then moves up.
constexpr std::uint32_t kWaitMask =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;

bool CanOpenFolder(const Path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

InotifyFolderWatcher::InotifyFolderWatcher(std::size_t watchLimit)
    : watchLimit_(watchLimit), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      // The kernel marks it at each change of the mount table: what is
      // mounted on a folder or taken off it tells inotify nothing.
      mounts_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

InotifyFolderWatcher::~InotifyFolderWatcher() {
    Stop();
}

void InotifyFolderWatcher::Start(const std::vector<Path>& folders, bool subtree, Sink sink) {
    subtree_ = subtree;
    sink_ = std::move(sink);
    for (const Path& folder : folders) {
        if (folder.empty()) {
            continue;
        }
        // The events' paths are made from the listed ones as the caller
        // wrote them, so that they match the scan's paths character for character.
        Path path = WithoutTrailingSeparator(folder);
        if (RootAt(path) == nullptr) {
            roots_.push_back(Root{std::move(path)});
        }
    }
    if (inotify_ < 0 || wake_ < 0) {
        // Out of inotify instances: every listed folder is the caller's to read.
        for (const Root& root : roots_) {
            AddUnwatched(root.path);
        }
        return;
    }
    for (Root& root : roots_) {
        if (byPath_.contains(root.path)) {
            root.present = true;
        } else if (CanOpenFolder(root.path)) {
            root.present = true;
            WatchTree(root.path);
        } else {
            WaitForRoot(root);
        }
    }
    thread_ = std::thread([this] { Run(); });
}

void InotifyFolderWatcher::Stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    for (int* fd : {&inotify_, &wake_, &mounts_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

FolderWatcher::Counts InotifyFolderWatcher::Count() const {
    std::lock_guard lock(mutex_);
    return Counts{watched_, unwatched_.size()};
}

std::vector<Path> InotifyFolderWatcher::Unwatched() const {
    std::lock_guard lock(mutex_);
    return unwatched_;
}

void InotifyFolderWatcher::Run() {
    pollfd fds[] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}, {mounts_, POLLPRI, 0}};
    const nfds_t count = mounts_ >= 0 ? 3 : 2;
    for (;;) {
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0 || (fds[1].revents & (POLLERR | POLLNVAL)) != 0) {
            return;
        }
        std::vector<Event> events;
        if ((fds[1].revents & POLLIN) != 0) {
            ReadEvents(events);
        }
        if (count == 3 && (fds[2].revents & (POLLPRI | POLLERR)) != 0) {
            char table[4096];
            ::lseek(mounts_, 0, SEEK_SET);
            while (::read(mounts_, table, sizeof table) > 0) {
            }
            CheckWatchedPaths(events);
        }
        if (recheckRoots_) {
            CheckMissingRoots(events);
        }
        if (!events.empty()) {
            sink_(std::move(events));
        }
    }
}

// One read per wake: what is left wakes poll again at once, and a stream of
// changes that never pauses is still told in batches.
void InotifyFolderWatcher::ReadEvents(std::vector<Event>& events) {
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        OnEvent(event->wd, event->mask, event->len > 0 ? event->name : nullptr, events);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
}

void InotifyFolderWatcher::OnEvent(int wd, std::uint32_t mask, const char* name, std::vector<Event>& events) {
    if ((mask & IN_Q_OVERFLOW) != 0) {
        OnOverflow(events);
        return;
    }
    const auto found = watches_.find(wd);
    if (found == watches_.end()) {
        // A watch let go of already, whose last events were still queued.
        return;
    }
    if (found->second.waiters > 0) {
        recheckRoots_ = true;
    }
    if (name == nullptr) {
        OnSelfEvent(wd, mask, events);
    } else if (found->second.folder) {
        OnChildEvent(found->second.path, mask, name, events);
    }
}

void InotifyFolderWatcher::OnChildEvent(const Path& folder, std::uint32_t mask, const char* name,
                                        std::vector<Event>& events) {
    const Path path = folder / name;
    if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        events.push_back({Change::Gone, path});
        // A folder's watches would follow it to where it was moved.
        ForgetTree(path);
        return;
    }
    struct stat info;
    if ((mask & IN_CLOSE_WRITE) != 0) {
        // A FIFO opened for writing is closed too.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            events.push_back({Change::FileReady, path});
        }
        return;
    }
    if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        if (::lstat(path.c_str(), &info) != 0) {
            return;
        }
        // A new name for what was already complete; a file just created is
        // still being written, and is told when its writer closes it.
        const bool complete = (mask & IN_MOVED_TO) != 0 || S_ISLNK(info.st_mode) || info.st_nlink > 1;
        if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) {
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            if (subtree_) {
                FolderArrived(path, events);
            }
        } else if (S_ISREG(info.st_mode) && complete) {
            events.push_back({Change::FileReady, path});
        }
        return;
    }
    if ((mask & (IN_ATTRIB | IN_ISDIR)) == (IN_ATTRIB | IN_ISDIR) && subtree_ && !byPath_.contains(path) &&
        CanOpenFolder(path)) {
        // A sub-folder that could not be read when its tree was walked.
        WatchTree(path);
        if (byPath_.contains(path)) {
            events.push_back({Change::FolderArrived, path});
        }
    }
}

void InotifyFolderWatcher::OnSelfEvent(int wd, std::uint32_t mask, std::vector<Event>& events) {
    Watch& watch = watches_.at(wd);
    if ((mask & IN_IGNORED) != 0) {
        // The kernel has let the watch go: whatever waited on it waits elsewhere.
        if (watch.waiters > 0) {
            for (Root& root : roots_) {
                if (root.waitWatch == wd) {
                    root.waitWatch = -1;
                }
            }
            watch.waiters = 0;
            recheckRoots_ = true;
        }
        const Path path = watch.path;
        const auto at = byPath_.find(path);
        const bool current = watch.folder && at != byPath_.end() && at->second == wd;
        if (!watch.folder) {
            watches_.erase(wd);
        } else if (Root* root = RootAt(path); current && root != nullptr && root->present) {
            LoseRoot(*root, events);
        } else {
            ForgetFolder(wd, false);
        }
        return;
    }
    if (!watch.folder) {
        return;
    }
    const Path path = watch.path;
    if (const auto at = byPath_.find(path); at == byPath_.end() || at->second != wd) {
        // The folder was replaced at its path before this was heard.
        ForgetFolder(wd, true);
        return;
    }
    if ((mask & IN_UNMOUNT) != 0) {
        // Every watch on the file system hears it: the top-most watched folder
        // on it stands for them all, where the file system was mounted.
        Path top = path;
        const std::uint64_t device = watch.identity.first;
        for (Path parent = top.parent_path();
             parent != top && byPath_.contains(parent) && watches_.at(byPath_.at(parent)).identity.first == device;
             parent = top.parent_path()) {
            top = parent;
        }
        if (Root* root = RootAt(top); root != nullptr && root->present) {
            // Back with what is under the mount point, when the next check finds it.
            LoseRoot(*root, events);
            return;
        }
        events.push_back({Change::Gone, top});
        ForgetTree(top);
        if (CanOpenFolder(top)) {
            FolderArrived(top, events);
        }
        return;
    }
    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
        if (Root* root = RootAt(path); root != nullptr && root->present) {
            LoseRoot(*root, events);
            return;
        }
        // A sub-folder: its parent's watch tells that it went, unless it was
        // reached through a link, which stays where it was.
        struct stat link;
        if (!byPath_.contains(path.parent_path()) || (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))) {
            events.push_back({Change::Gone, path});
        }
        ForgetTree(path);
        return;
    }
    if ((mask & IN_ATTRIB) != 0) {
        // Made unreadable, the folder keeps its watch so as to hear it made readable again.
        const bool readable = CanOpenFolder(path);
        if (watch.readable && !readable) {
            watch.readable = false;
            events.push_back({Change::Gone, path});
        } else if (!watch.readable && readable) {
            watch.readable = true;
            FolderArrived(path, events);
        }
    }
}

// What is mounted on a folder or taken off it, or what was lost with the
// queue, leaves a watched path leading to another folder than the one
// watched, or to none.
void InotifyFolderWatcher::CheckWatchedPaths(std::vector<Event>& events) {
    std::vector<std::pair<Path, bool>> changed; // and whether a folder is there
    for (const auto& [path, wd] : byPath_) {
        if (!changed.empty() && IsSameOrUnder(path, changed.back().first)) {
            continue;
        }
        struct stat info;
        const bool there = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (!there || Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)} !=
                          watches_.at(wd).identity) {
            changed.emplace_back(path, there);
        }
    }
    for (const auto& [path, there] : changed) {
        if (Root* root = RootAt(path); !there && root != nullptr && root->present) {
            LoseRoot(*root, events);
        } else if (!there) {
            events.push_back({Change::Gone, path});
            ForgetTree(path);
        } else {
            ForgetTree(path);
            WatchTree(path);
            events.push_back({Change::Rescan, path});
        }
    }
    recheckRoots_ = true;
}

// Every tree is walked again for the sub-folders made since, and read again.
void InotifyFolderWatcher::OnOverflow(std::vector<Event>& events) {
    const std::size_t checked = events.size();
    CheckWatchedPaths(events);
    for (const Root& root : roots_) {
        const auto told = [&](const Event& event) { return event.path == root.path; };
        if (root.present && byPath_.contains(root.path) && std::none_of(events.begin() + checked, events.end(), told)) {
            WatchTree(root.path);
            events.push_back({Change::Rescan, root.path});
        }
    }
}

void InotifyFolderWatcher::FolderArrived(const Path& path, std::vector<Event>& events) {
    WatchTree(path);
    events.push_back({Change::FolderArrived, path});
}

// Breadth first, each folder's sub-folders by name: when the limit is
// reached, the folders left unwatched are the deepest ones.
void InotifyFolderWatcher::WatchTree(const Path& top) {
    std::set<Identity> entered;
    std::deque<Path> pending{top};
    while (!pending.empty()) {
        const Path folder = std::move(pending.front());
        pending.pop_front();
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || kernel_.Holds(fd, static_cast<std::uint64_t>(info.st_dev))) {
            ::close(fd);
            continue;
        }
        const Identity identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
        bool enter = entered.insert(identity).second;
        if (enter && seen_.contains(identity)) {
            // Watched already: entered again for what it may hold that is not,
            // unless this is another way to it.
            const auto at = byPath_.find(folder);
            enter = at != byPath_.end() && watches_.at(at->second).identity == identity;
        } else if (enter) {
            enter = AddWatch(folder, identity);
        }
        DIR* directory = (enter && subtree_) ? ::fdopendir(fd) : nullptr;
        if (directory == nullptr) {
            ::close(fd);
            continue;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(directory)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat target;
                isFolder = ::fstatat(::dirfd(directory), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
            }
            if (isFolder) {
                names.emplace_back(name);
            }
        }
        // Closed before going deeper: a deep tree never runs out of descriptors.
        ::closedir(directory);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            pending.push_back(folder / name);
        }
    }
}

bool InotifyFolderWatcher::AddWatch(const Path& folder, const Identity& identity) {
    // Only this thread changes the count.
    if (watched_ >= watchLimit_) {
        AddUnwatched(folder);
        return false;
    }
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kFolderMask);
    if (wd < 0) {
        // The user's kernel limit is reached; any other failure leaves out
        // a folder that cannot be read.
        if (errno == ENOSPC) {
            AddUnwatched(folder);
        }
        return false;
    }
    if (const auto at = byPath_.find(folder); at != byPath_.end() && at->second != wd) {
        ForgetFolder(at->second, true);
    }
    Watch& watch = watches_[wd];
    if (watch.folder) {
        return false;
    }
    watch.path = folder;
    watch.folder = true;
    watch.identity = identity;
    watch.readable = true;
    byPath_[folder] = wd;
    seen_.insert(identity);
    std::lock_guard lock(mutex_);
    ++watched_;
    return true;
}

void InotifyFolderWatcher::ForgetFolder(int wd, bool removeWatch) {
    const auto found = watches_.find(wd);
    if (found == watches_.end() || !found->second.folder) {
        return;
    }
    Watch& watch = found->second;
    if (const auto at = byPath_.find(watch.path); at != byPath_.end() && at->second == wd) {
        byPath_.erase(at);
    }
    seen_.erase(watch.identity);
    watch.folder = false;
    {
        std::lock_guard lock(mutex_);
        --watched_;
    }
    if (watch.waiters > 0) {
        // The watch may now be somewhere else than where the roots wait.
        recheckRoots_ = true;
        return;
    }
    if (removeWatch) {
        ::inotify_rm_watch(inotify_, wd);
    }
    watches_.erase(found);
}

void InotifyFolderWatcher::ForgetTree(const Path& top) {
    std::vector<int> wds;
    for (auto at = byPath_.lower_bound(top); at != byPath_.end() && IsSameOrUnder(at->first, top); ++at) {
        wds.push_back(at->second);
    }
    for (const int wd : wds) {
        ForgetFolder(wd, true);
    }
    {
        std::lock_guard lock(mutex_);
        std::erase_if(unwatched_, [&](const Path& path) { return IsSameOrUnder(path, top); });
    }
    for (Root& root : roots_) {
        if (root.present && IsSameOrUnder(root.path, top)) {
            root.present = false;
            recheckRoots_ = true;
        }
    }
}

void InotifyFolderWatcher::LoseRoot(Root& root, std::vector<Event>& events) {
    events.push_back({Change::Gone, root.path});
    ForgetTree(root.path);
    root.present = false;
    recheckRoots_ = true;
}

void InotifyFolderWatcher::CheckMissingRoots(std::vector<Event>& events) {
    recheckRoots_ = false;
    for (Root& root : roots_) {
        if (root.present) {
            continue;
        }
        if (byPath_.contains(root.path)) {
            // Back within another listed folder's tree, which told it.
            root.present = true;
        } else if (CanOpenFolder(root.path)) {
            root.present = true;
            FolderArrived(root.path, events);
        }
        if (root.present) {
            StopWaiting(root.waitWatch);
            root.waitWatch = -1;
        } else {
            WaitForRoot(root);
        }
    }
}

// On the nearest ancestor there is: whatever is made, moved in or has its
// rights changed there may be the way back of the root.
void InotifyFolderWatcher::WaitForRoot(Root& root) {
    const int before = root.waitWatch;
    root.waitWatch = -1;
    std::error_code error;
    Path ancestor = std::filesystem::absolute(root.path, error).parent_path();
    while (!ancestor.empty()) {
        const int wd = ::inotify_add_watch(inotify_, ancestor.c_str(), kWaitMask);
        if (wd >= 0) {
            Watch& watch = watches_[wd];
            if (!watch.folder && watch.waiters == 0) {
                watch.path = ancestor;
            }
            ++watch.waiters;
            root.waitWatch = wd;
            break;
        }
        const Path parent = ancestor.parent_path();
        if (parent == ancestor) {
            break;
        }
        ancestor = parent;
    }
    // Let go after the new one is taken: the same watch is not removed and made again.
    StopWaiting(before);
}

void InotifyFolderWatcher::StopWaiting(int wd) {
    const auto found = watches_.find(wd);
    if (found == watches_.end()) {
        return;
    }
    if (--found->second.waiters > 0 || found->second.folder) {
        return;
    }
    ::inotify_rm_watch(inotify_, wd);
    watches_.erase(found);
}

InotifyFolderWatcher::Root* InotifyFolderWatcher::RootAt(const Path& path) {
    const auto found = std::find_if(roots_.begin(), roots_.end(), [&](const Root& root) { return root.path == path; });
    return found != roots_.end() ? &*found : nullptr;
}

void InotifyFolderWatcher::AddUnwatched(const Path& path) {
    std::lock_guard lock(mutex_);
    if (std::find(unwatched_.begin(), unwatched_.end(), path) == unwatched_.end()) {
        unwatched_.push_back(path);
    }
}

std::unique_ptr<FolderWatcher> CreateFolderWatcher(std::size_t watchLimit) {
    return std::make_unique<InotifyFolderWatcher>(watchLimit);
}

} // namespace zarvo
