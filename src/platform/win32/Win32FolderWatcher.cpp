#include "platform/win32/Win32FolderWatcher.h"

#include "common/PathText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

namespace zarvo {

namespace fs = std::filesystem;

namespace {

// Size and last write tell of a file being written in place; the names of
// files and folders tell of everything that comes and goes.
constexpr DWORD kContentFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// The parent's watch only has to see the listed folder's name come and go,
// or its rights change so that it can be opened again.
constexpr DWORD kGuardFilter = FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SECURITY;
// The largest buffer a network share accepts; the system keeps what comes in
// between two reads in a buffer of the first read's size.
constexpr DWORD kContentBufferBytes = 64 * 1024;
constexpr DWORD kGuardBufferBytes = 4 * 1024;
// How often a file still held open by its writer is tried again.
constexpr auto kRetryAfter = std::chrono::seconds(1);
// A thread waits on the stop event and on the two handles of each folder.
constexpr std::size_t kFoldersPerThread = (MAXIMUM_WAIT_OBJECTS - 1) / 2;

using Clock = std::chrono::steady_clock;

struct FolderId {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<FolderId> IdentityAt(const fs::path& folder) {
    const HANDLE handle =
        CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    auto id = IdentityOf(handle);
    CloseHandle(handle);
    return id;
}

bool IsDirectory(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

fs::path ParentOf(const fs::path& folder) {
    return folder.has_relative_path() ? folder.parent_path() : fs::path();
}

fs::path NearestExistingFolder(fs::path folder) {
    while (!folder.empty() && !IsDirectory(folder)) {
        folder = ParentOf(folder);
    }
    return folder;
}

// A name may come in its short 8.3 form when the change was made through it.
fs::path LongName(const fs::path& path) {
    if (path.native().find(L'~') == std::wstring::npos) {
        return path;
    }
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.resize(length);
        length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (length == 0 || length >= buffer.size()) {
        return path;
    }
    buffer.resize(length);
    return fs::path(buffer);
}

enum class FileState { Ready, Busy, Missing, Folder };

// A file's size and last write, read without opening it: what tells a file
// rewritten from one merely told of again.
std::optional<std::pair<ULONGLONG, ULONGLONG>> StampOf(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    return std::pair{(ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                     (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
}

// A writer holds write access until it has closed the file, and an open that
// does not share writing is refused while it does. Deleting and renaming are
// shared, so that the look never makes the user's own delete or move fail.
FileState ProbeFile(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return FileState::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileState::Folder;
    }
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return FileState::Ready;
    }
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FileState::Busy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileState::Missing;
    default:
        // Unreadable for another reason than a writer: the reader finds out.
        return FileState::Ready;
    }
}

// One directory handle and its read. All of it is used on the thread of its
// group only: a read is cancelled by the thread that issued it.
class Watch {
public:
    explicit Watch(DWORD bufferBytes)
        : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), buffer_(bufferBytes / sizeof(DWORD)) {}
    ~Watch() {
        Close();
        CloseHandle(event_);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool IsArmed() const { return armed_; }
    bool HasCompleted() const { return armed_ && HasOverlappedIoCompleted(&overlapped_); }
    HANDLE Event() const { return event_; }
    HANDLE Handle() const { return handle_; }
    const fs::path& Path() const { return path_; }

    bool Open(const fs::path& folder, bool subtree, DWORD filter) {
        Close();
        handle_ =
            CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            return false;
        }
        path_ = folder;
        subtree_ = subtree;
        filter_ = filter;
        if (!Arm()) {
            Close();
            return false;
        }
        return true;
    }

    bool Arm() {
        ResetEvent(event_);
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_;
        armed_ = ReadDirectoryChangesW(handle_, buffer_.data(), static_cast<DWORD>(buffer_.size() * sizeof(DWORD)),
                                       subtree_ ? TRUE : FALSE, filter_, nullptr, &overlapped_, nullptr) != FALSE;
        return armed_;
    }

    // The outcome of the read that has completed; an error code when it failed.
    DWORD Collect(DWORD& bytes) {
        armed_ = false;
        bytes = 0;
        return GetOverlappedResult(handle_, &overlapped_, &bytes, FALSE) ? ERROR_SUCCESS : GetLastError();
    }

    const std::byte* Data() const { return reinterpret_cast<const std::byte*>(buffer_.data()); }

    void Close() {
        if (handle_ == INVALID_HANDLE_VALUE) {
            return;
        }
        if (armed_) {
            // The buffer and the OVERLAPPED are the system's until the read has ended.
            CancelIo(handle_);
            DWORD bytes = 0;
            GetOverlappedResult(handle_, &overlapped_, &bytes, TRUE);
            armed_ = false;
        }
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        path_.clear();
    }

private:
    HANDLE event_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped_{};
    // DWORDs: the records are DWORD-aligned.
    std::vector<DWORD> buffer_;
    fs::path path_;
    bool subtree_ = false;
    DWORD filter_ = 0;
    bool armed_ = false;
};

} // namespace

class Win32FolderWatcher::Group {
public:
    Group(Win32FolderWatcher& owner, bool subtree) : owner_(owner), subtree_(subtree) {}
    ~Group() { Join(); }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    void Add(std::size_t index, const fs::path& folder) { entries_.push_back(std::make_unique<Entry>(index, folder)); }

    // Returns once every watch of the group is in place.
    void Start() {
        std::promise<void> ready;
        auto placed = ready.get_future();
        thread_ = std::thread([this, ready = std::move(ready)]() mutable { Run(ready); });
        placed.wait();
    }

    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    struct Entry {
        Entry(std::size_t at, const fs::path& listed)
            : index(at), folder(listed), base(WithoutTrailingSeparator(listed)) {}
        std::size_t index;
        // As listed: the events name it so.
        fs::path folder;
        fs::path base;
        Watch content{kContentBufferBytes};
        Watch guard{kGuardBufferBytes};
        std::optional<FolderId> id;
    };

    using Batch = std::vector<Event>;

    void Run(std::promise<void>& ready) {
        Batch batch;
        for (auto& entry : entries_) {
            Settle(*entry, batch, false);
        }
        ready.set_value();
        const HANDLE stop = static_cast<HANDLE>(owner_.stopEvent_);
        std::vector<HANDLE> handles;
        for (;;) {
            if (!batch.empty()) {
                owner_.Deliver(std::move(batch));
                batch.clear();
            }
            handles.assign(1, stop);
            for (const auto& entry : entries_) {
                for (const Watch* watch : {&entry->content, &entry->guard}) {
                    if (watch->IsArmed()) {
                        handles.push_back(watch->Event());
                    }
                }
            }
            DWORD timeout = INFINITE;
            if (!pendingOrder_.empty()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextTry_ - Clock::now());
                timeout = static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
            }
            const DWORD woken =
                WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
            if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) {
                break;
            }
            for (auto& entry : entries_) {
                if (entry->content.HasCompleted()) {
                    ContentChanged(*entry, batch);
                }
                if (entry->guard.HasCompleted()) {
                    GuardChanged(*entry, batch);
                }
            }
            TryPending(batch);
        }
        for (auto& entry : entries_) {
            entry->content.Close();
            entry->guard.Close();
        }
    }

    // Brings the entry's handles in line with what is at its path now: its
    // own handle while it is there and the same folder, the parent's to see
    // it go; the nearest ancestor's to see it come while it is not.
    void Settle(Entry& entry, Batch& batch, bool announce) {
        // Bounded: a folder made and deleted without end is left to the next change.
        for (int round = 0; round < 4; ++round) {
            if (entry.content.IsOpen()) {
                PlaceGuard(entry, ParentOf(entry.base));
                // Renamed away, the handle would follow the folder: its
                // identity at the path tells whether it is still there.
                if (!entry.id || IdentityAt(entry.base) == entry.id) {
                    break;
                }
                Lose(entry, batch);
                continue;
            }
            // The guard first, so that a folder made between the two is not missed.
            PlaceGuard(entry, NearestExistingFolder(ParentOf(entry.base)));
            if (!IsDirectory(entry.base) || !entry.content.Open(entry.base, subtree_, kContentFilter)) {
                break;
            }
            entry.id = IdentityOf(entry.content.Handle());
            if (announce) {
                batch.push_back({Change::FolderArrived, entry.folder});
            }
            announce = true;
        }
        owner_.SetState(entry.index, entry.content.IsOpen() ? State::Watched
                                     : entry.guard.IsOpen() ? State::Waiting
                                                            : State::Unwatched);
    }

    void PlaceGuard(Entry& entry, const fs::path& folder) {
        Watch& guard = entry.guard;
        if (guard.IsOpen() && guard.Path() == folder && (guard.IsArmed() || guard.Arm())) {
            return;
        }
        guard.Close();
        if (!folder.empty()) {
            guard.Open(folder, false, kGuardFilter);
        }
    }

    void Lose(Entry& entry, Batch& batch) {
        entry.content.Close();
        entry.id.reset();
        batch.push_back({Change::Gone, entry.folder});
        DropPending(entry.base);
    }

    void ContentChanged(Entry& entry, Batch& batch) {
        DWORD bytes = 0;
        const DWORD error = entry.content.Collect(bytes);
        if (error != ERROR_SUCCESS && error != ERROR_NOTIFY_ENUM_DIR) {
            // Deleted (its deletion pending while this handle is open),
            // unmounted, or its share gone.
            Lose(entry, batch);
            Settle(entry, batch, true);
            return;
        }
        if (error == ERROR_NOTIFY_ENUM_DIR || bytes == 0) {
            // A folder being deleted may end its read so as well.
            if (entry.id && IdentityAt(entry.base) != entry.id) {
                Lose(entry, batch);
                Settle(entry, batch, true);
                return;
            }
            batch.push_back({Change::Rescan, entry.folder});
        } else {
            Translate(entry, entry.content.Data(), bytes, batch);
        }
        if (!entry.content.Arm()) {
            Lose(entry, batch);
            Settle(entry, batch, true);
        }
    }

    void GuardChanged(Entry& entry, Batch& batch) {
        DWORD bytes = 0;
        const DWORD error = entry.guard.Collect(bytes);
        if (error != ERROR_SUCCESS && error != ERROR_NOTIFY_ENUM_DIR) {
            entry.guard.Close();
        }
        // Whatever changed next to the folder, the folder itself is looked at again.
        Settle(entry, batch, true);
    }

    void Translate(const Entry& entry, const std::byte* data, DWORD bytes, Batch& batch) {
        for (DWORD offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(data + offset);
            const std::wstring_view name(record->FileName, record->FileNameLength / sizeof(wchar_t));
            const fs::path path = entry.folder / name;
            switch (record->Action) {
            case FILE_ACTION_ADDED:
            case FILE_ACTION_RENAMED_NEW_NAME: {
                const fs::path full = LongName(path);
                const DWORD attributes = GetFileAttributesW(full.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES) {
                    // Already gone again: a later record tells.
                } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    // Without the sub-tree a sub-folder's content is not the listed folder's.
                    if (subtree_) {
                        batch.push_back({Change::FolderArrived, full});
                    }
                } else {
                    AddPending(full);
                }
                break;
            }
            case FILE_ACTION_MODIFIED:
                AddPending(LongName(path));
                break;
            case FILE_ACTION_REMOVED:
            case FILE_ACTION_RENAMED_OLD_NAME:
                batch.push_back({Change::Gone, path});
                DropPending(path);
                break;
            default:
                break;
            }
            if (record->NextEntryOffset == 0) {
                break;
            }
            offset += record->NextEntryOffset;
        }
    }

    void AddPending(const fs::path& path) {
        if (pending_.insert(path).second) {
            pendingOrder_.push_back(path);
        }
    }

    void DropPending(const fs::path& path) {
        std::erase_if(told_, [&](const auto& entry) { return IsSameOrUnder(entry.first, path); });
        std::erase_if(pendingOrder_, [&](const fs::path& file) {
            if (!IsSameOrUnder(file, path)) {
                return false;
            }
            pending_.erase(file);
            return true;
        });
    }

    // Files whose writer is done are ready; those still held wait for the next try.
    void TryPending(Batch& batch) {
        if (pendingOrder_.empty()) {
            return;
        }
        std::erase_if(pendingOrder_, [&](const fs::path& file) {
            // Told ready already and unchanged since (a late notice of the
            // same write): not opened again, so the look cannot get in the
            // way of the user deleting or moving it just then.
            const auto stamp = StampOf(file);
            if (const auto told = told_.find(file); told != told_.end() && stamp && told->second == *stamp) {
                pending_.erase(file);
                return true;
            }
            const FileState state = ProbeFile(file);
            if (state == FileState::Busy) {
                return false;
            }
            if (state == FileState::Ready) {
                batch.push_back({Change::FileReady, file});
                if (stamp) {
                    // A burst of thousands needs no memory of each for long.
                    if (told_.size() >= kToldKept) {
                        told_.clear();
                    }
                    told_[file] = *stamp;
                }
            }
            pending_.erase(file);
            return true;
        });
        nextTry_ = Clock::now() + kRetryAfter;
    }

    Win32FolderWatcher& owner_;
    const bool subtree_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::thread thread_;
    // Files told of whose writer may not be done, in the order they came.
    std::vector<fs::path> pendingOrder_;
    std::set<fs::path> pending_;
    // The files last told ready, with their size and last write then.
    static constexpr std::size_t kToldKept = 4096;
    std::map<fs::path, std::pair<ULONGLONG, ULONGLONG>> told_;
    Clock::time_point nextTry_;
};

Win32FolderWatcher::Win32FolderWatcher(std::size_t watchLimit)
    : watchLimit_(watchLimit), stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Win32FolderWatcher::~Win32FolderWatcher() {
    Stop();
    CloseHandle(static_cast<HANDLE>(stopEvent_));
}

void Win32FolderWatcher::Start(const std::vector<fs::path>& folders, bool subtree, Sink sink) {
    if (started_) {
        return;
    }
    started_ = true;
    sink_ = std::move(sink);
    {
        std::lock_guard lock(stateMutex_);
        folders_ = folders;
        states_.assign(folders.size(), State::Unwatched);
    }
    const std::size_t watched = std::min(folders.size(), watchLimit_);
    for (std::size_t index = 0; index < watched; ++index) {
        if (index % kFoldersPerThread == 0) {
            groups_.push_back(std::make_unique<Group>(*this, subtree));
        }
        // The events' paths are made from the listed ones as the caller wrote
        // them, so that they match the scan's paths character for character.
        groups_.back()->Add(index, WithoutTrailingSeparator(folders[index]));
    }
    for (auto& group : groups_) {
        group->Start();
    }
}

void Win32FolderWatcher::Stop() {
    if (!started_ || stopped_) {
        return;
    }
    stopped_ = true;
    SetEvent(static_cast<HANDLE>(stopEvent_));
    for (auto& group : groups_) {
        group->Join();
    }
    groups_.clear();
    std::lock_guard lock(stateMutex_);
    folders_.clear();
    states_.clear();
}

FolderWatcher::Counts Win32FolderWatcher::Count() const {
    std::lock_guard lock(stateMutex_);
    Counts counts;
    for (const State state : states_) {
        if (state == State::Watched) {
            ++counts.watched;
        } else if (state == State::Unwatched) {
            ++counts.unwatched;
        }
    }
    return counts;
}

std::vector<fs::path> Win32FolderWatcher::Unwatched() const {
    std::lock_guard lock(stateMutex_);
    std::vector<fs::path> unwatched;
    for (std::size_t index = 0; index < states_.size(); ++index) {
        if (states_[index] == State::Unwatched) {
            unwatched.push_back(folders_[index]);
        }
    }
    return unwatched;
}

void Win32FolderWatcher::SetState(std::size_t folder, State state) {
    std::lock_guard lock(stateMutex_);
    states_[folder] = state;
}

void Win32FolderWatcher::Deliver(std::vector<Event> events) {
    std::lock_guard lock(sinkMutex_);
    if (sink_) {
        sink_(std::move(events));
    }
}

std::unique_ptr<FolderWatcher> CreateFolderWatcher(std::size_t watchLimit) {
    return std::make_unique<Win32FolderWatcher>(watchLimit);
}

} // namespace zarvo
