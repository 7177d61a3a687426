#pragma once

#include "platform/FolderWatcher.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo {

// ReadDirectoryChangesW on one handle per listed folder, with its sub-tree
// when asked, and a second one on its parent that sees the folder itself
// renamed or deleted (or, while it is missing, on its nearest existing
// ancestor, to see it come). The watch limit counts the listed folders' own
// handles. Each thread waits on the handles of up to 31 folders and wakes
// only for their changes, or once a second while a new file is still held
// open by its writer.
class Win32FolderWatcher final : public FolderWatcher {
public:
    explicit Win32FolderWatcher(std::size_t watchLimit);
    ~Win32FolderWatcher() override;
    Win32FolderWatcher(const Win32FolderWatcher&) = delete;
    Win32FolderWatcher& operator=(const Win32FolderWatcher&) = delete;

    void Start(const std::vector<std::filesystem::path>& folders, bool subtree, Sink sink) override;
    void Stop() override;
    Counts Count() const override;
    std::vector<std::filesystem::path> Unwatched() const override;

private:
    class Group;

    enum class State {
        // Its own handle is open.
        Watched,
        // Missing or unreadable: its parent or an ancestor is watched for it.
        Waiting,
        // Beyond the watch limit, or neither it nor any ancestor can be opened
        // (its volume has gone): the caller reads it itself.
        Unwatched,
    };

    void SetState(std::size_t folder, State state);
    void Deliver(std::vector<Event> events);

    const std::size_t watchLimit_;
    void* stopEvent_ = nullptr;
    bool started_ = false;
    bool stopped_ = false;
    std::vector<std::unique_ptr<Group>> groups_;

    // Serialises the groups' calls of the sink.
    std::mutex sinkMutex_;
    Sink sink_;

    mutable std::mutex stateMutex_;
    std::vector<std::filesystem::path> folders_;
    std::vector<State> states_;
};

} // namespace zarvo
