#pragma once

#include "platform/Registry.h"
#include "platform/linux/settings/AutostartMirror.h"
#include "platform/linux/settings/RegFileLock.h"
#include "platform/linux/settings/RegFileTree.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zarvo {

// The current user's registry on Linux: one settings file in the regedit text
// form. Every change is on disk when the call returns, and two processes of
// one user can share the settings file: each change runs under a file lock on a settings file
// read afresh when another process has replaced it. A settings file that is a
// symbolic link (a dotfile kept in a repository) stays one: the file it leads
// to is replaced, in its own folder; the lock file stays beside the link.
class RegFileRegistry : public Registry {
public:
    // With an autostart folder, the program's Run value is mirrored there as
    // a desktop entry.
    explicit RegFileRegistry(std::filesystem::path regFile, std::filesystem::path autostartDir = {});

    // $XDG_CONFIG_HOME/zarvo-desktop/registry.reg (~/.config when unset).
    static std::filesystem::path DefaultRegFilePath();
    static std::filesystem::path DefaultAutostartDir();

    // Where a settings file that could not be read was put aside, once, so that the
    // program can tell the user. A settings file is not read when it is not whole
    // (see ReadWholeSettings): it is kept under a name of its own beside the
    // settings file, and the program starts on new settings.
    std::optional<std::filesystem::path> TakeKeptAsideFile() override;
    bool KeepsOwnFile() const override { return !regFile_.empty(); }
    std::optional<std::filesystem::path> CopyFileAside(const std::string& tag) override; // RegFileCopy.cpp

    // How often the settings file was read from disk; a settings file that did not change is
    // not read again.
    std::uint64_t LoadCount() const;

    long Open(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) override;
    long Create(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) override;
    long Close(RegKey key) override;
    long QueryValue(RegKey key, WStringView name, std::uint32_t* type, std::vector<std::uint8_t>* data) override;
    long SetValue(RegKey key, WStringView name, std::uint32_t type, const std::vector<std::uint8_t>& data) override;
    long DeleteValue(RegKey key, WStringView name) override;
    long DeleteKey(RegKey parent, WStringView name) override;
    long EnumKey(RegKey key, std::uint32_t index, WString* name) override;
    long EnumValue(RegKey key, std::uint32_t index, RegValue* value) override;
    long QueryInfo(RegKey key, RegKeyInfo* info) override;
    // The steps run under the settings file's lock on a tree read afresh; their
    // writes reach the disk as one replacement of the file when they end.
    long Transact(const std::function<long()>& steps) override;
    // Any change of the settings file counts, whatever key it touched.
    std::uint64_t ChangeCount(RegKey parent, WStringView path) override;

private:
    struct Handle {
        WString root;
        std::vector<WString> path;
        std::uint32_t access = 0;
        bool deleted = false;
    };

    struct FileStamp {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        std::uint64_t generation = 0;
        bool operator==(const FileStamp&) const = default;
    };

    FileStamp CurrentStamp() const;
    // `heldLock`: the settings file's lock when the caller holds it.
    long Refresh(RegFileLock* heldLock);
    long Load(RegFileLock* heldLock);
    long KeepAside(const std::string& content, RegFileLock& lock);
    // Where new content goes: the file at the end of the settings file's
    // chain of links, or the settings file itself when it is no link.
    std::filesystem::path WrittenFile() const;
    long Mutate(const std::function<long(RegFileTree&)>& change);
    // Writes `next` over the settings file (the lock is held) and makes it the tree;
    // `before` is what the file held, for the autostart mirror.
    long Store(const RegFileTree& before, RegFileTree next, RegFileLock& lock);

    long Resolve(RegKey key, Handle* handle) const;
    // The key a handle names in the current tree; nothing when it is gone.
    const RegFileKey* Lookup(const Handle& handle) const;
    // The key behind a handle opened with the given right, read afresh when
    // the file changed; the mutex is held by the caller.
    long ReadableKey(RegKey key, std::uint32_t right, const RegFileKey** found);
    RegKey AddHandle(Handle handle);
    long OpenOrCreate(RegKey parent, WStringView path, std::uint32_t access, RegKey* key, bool create);

    std::filesystem::path regFile_;
    std::filesystem::path lockFile_;
    std::optional<AutostartMirror> mirror_;

    // Recursive: the calls a transaction's steps make take it again.
    mutable std::recursive_mutex mutex_;
    RegFileTree tree_;
    bool loaded_ = false;
    // Inside Transact: the lock is held, changes stay in tree_ until it ends.
    bool inTransaction_ = false;
    bool changedInTransaction_ = false;
    FileStamp stamp_;
    // The bytes of the settings file as last read or written here; nothing: no file.
    std::optional<std::string> onDisk_;
    std::uint64_t loadCount_ = 0;
    std::optional<std::filesystem::path> keptAside_;
    std::map<RegKey, Handle> handles_;
    RegKey nextHandle_ = 0x1000;
};

} // namespace zarvo
