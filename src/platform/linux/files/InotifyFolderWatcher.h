#pragma once

#include "platform/FolderWatcher.h"
#include "platform/linux/files/KernelFileSystems.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

namespace zarvo {

// inotify, one watch per folder, and the mount table beside it: inotify
// tells nothing of what is mounted on a folder or taken off it. The thread
// sleeps in poll with no timeout; everything the watches stand for is the
// thread's own once Start has returned, but the counts.
class InotifyFolderWatcher final : public FolderWatcher {
public:
    explicit InotifyFolderWatcher(std::size_t watchLimit);
    ~InotifyFolderWatcher() override;
    InotifyFolderWatcher(const InotifyFolderWatcher&) = delete;
    InotifyFolderWatcher& operator=(const InotifyFolderWatcher&) = delete;

    void Start(const std::vector<std::filesystem::path>& folders, bool subtree, Sink sink) override;
    void Stop() override;
    Counts Count() const override;
    std::vector<std::filesystem::path> Unwatched() const override;

private:
    using Identity = std::pair<std::uint64_t, std::uint64_t>; // device, inode

    // One kernel watch: a folder of the trees, or the nearest ancestor of
    // missing listed folders that waits for them to come back, or both, as
    // the kernel keeps one watch for each directory.
    struct Watch {
        std::filesystem::path path;
        bool folder = false;
        Identity identity;
        bool readable = true;
        int waiters = 0;
    };

    struct Root {
        std::filesystem::path path;
        bool present = false;
        int waitWatch = -1;
    };

    void Run();
    void ReadEvents(std::vector<Event>& events);
    void OnEvent(int wd, std::uint32_t mask, const char* name, std::vector<Event>& events);
    void OnChildEvent(const std::filesystem::path& folder, std::uint32_t mask, const char* name,
                      std::vector<Event>& events);
    void OnSelfEvent(int wd, std::uint32_t mask, std::vector<Event>& events);
    void CheckWatchedPaths(std::vector<Event>& events);
    void OnOverflow(std::vector<Event>& events);

    void WatchTree(const std::filesystem::path& top);
    bool AddWatch(const std::filesystem::path& folder, const Identity& identity);
    // A folder arrived at path: its tree is watched before it is told.
    void FolderArrived(const std::filesystem::path& path, std::vector<Event>& events);
    void ForgetTree(const std::filesystem::path& top);
    void ForgetFolder(int wd, bool removeWatch);
    void LoseRoot(Root& root, std::vector<Event>& events);
    void CheckMissingRoots(std::vector<Event>& events);
    void WaitForRoot(Root& root);
    void StopWaiting(int wd);
    Root* RootAt(const std::filesystem::path& path);
    void AddUnwatched(const std::filesystem::path& path);

    const std::size_t watchLimit_;
    const KernelFileSystems kernel_;
    int inotify_ = -1;
    int wake_ = -1;
    int mounts_ = -1;
    bool subtree_ = false;
    Sink sink_;
    std::vector<Root> roots_;
    std::unordered_map<int, Watch> watches_;
    // The folders' watches by path: a folder's sub-tree follows it in this order.
    std::map<std::filesystem::path, int> byPath_;
    std::set<Identity> seen_;
    bool recheckRoots_ = false;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::size_t watched_ = 0;
    std::vector<std::filesystem::path> unwatched_;
};

} // namespace zarvo
