/*
 * Serves a Windows-style registry API from one regedit-format settings file. Each public call
 * takes `mutex_`, turns its handle number into a root, a path and an access mask, and calls
 * `Refresh`, which reloads the file only when the lock file's counter or the file's inode, size or
 * times have moved. Reads look into the parsed `tree_`. Writes go through `Mutate`: under the lock
 * file it reloads, changes a copy of the tree, and `Store` writes the new text over the file,
 * records it in the lock file, bumps the counter and keeps the autostart entry in step with the
 * Run value. A file that cannot be parsed is put aside under a new name and replaced by empty
 * settings.
 */
#include "platform/linux/settings/RegFileRegistry.h"

#include "common/KeptFileName.h"
#include "common/Product.h"
#include "platform/PlatformFactory.h"
#include "platform/linux/session/XdgFolders.h"
#include "platform/linux/settings/AtomicFile.h"
#include "platform/linux/settings/RegFileFormat.h"
#include "platform/linux/settings/RegFileLock.h"
#include "platform/linux/settings/RegFileWhole.h"
#include "settings/RegData.h"
#include "settings/RegistryRoots.h"
#include "settings/SettingsKeys.h"

#include <algorithm>
#include <utility>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

// `SplitKeyPath` refuses any path component longer than this, counted in UTF-16 units.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::uint32_t kAllAccess = 0xF003F;

// The program's run-at-login value, the one the autostart folder mirrors.
const std::vector<WString> kRunPath = {u"Software", u"Microsoft", u"Windows", u"CurrentVersion", u"Run"};
constexpr WStringView kRunValueName = keys::RunValue;

// Only a REG_SZ or REG_EXPAND_SZ Run value counts; any other type, or no value, gives nothing. The
// text stops at the first NUL, so data holding "a\0b" gives "a", and data with no NUL is taken
// whole.
std::optional<WString> RunCommandLine(const RegFileTree& tree) {
    const RegFileKey* run = tree.Find(u"HKEY_CURRENT_USER", kRunPath);
    const RegValue* value = run == nullptr ? nullptr : run->FindValue(kRunValueName);
    if (value == nullptr || (value->type != regtype::Sz && value->type != regtype::ExpandSz)) {
        return std::nullopt;
    }
    const WString units = DecodeUtf16(value->data);
    return units.substr(0, units.find(u'\0'));
}

// A sub-key path: components between backslashes, one trailing backslash
// allowed. Names the text form cannot carry on one line are refused.
std::optional<std::vector<WString>> SplitKeyPath(WStringView path) {
    // Examples: "A\B\" gives {A, B}; "" and "\" give an empty list, meaning the base key itself;
    // "A\\B" has an empty component and is refused.
    std::vector<WString> parts;
    if (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    if (path.empty()) {
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find(u'\\', start);
        const WStringView part = path.substr(start, slash == WStringView::npos ? WStringView::npos : slash - start);
        if (part.empty() || part.size() > kMaxKeyNameLength || !RegFileFormat::IsPlainText(part)) {
            return std::nullopt;
        }
        parts.emplace_back(part);
        if (slash == WStringView::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

// Compares component by component without case, as lookups do. `DeleteKey` uses it to find the
// open handles of the key it removed.
bool SamePath(const std::vector<WString>& a, const std::vector<WString>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!EqualsNoCase(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

// Both paths may be empty: an empty settings path leaves `lockFile_` empty, and an empty autostart
// folder leaves `mirror_` unset, so `Store` never touches autostart.
RegFileRegistry::RegFileRegistry(std::filesystem::path regFile, std::filesystem::path autostartDir)
    : regFile_(std::move(regFile)) {
    // Without a file there is nothing to lock, and no lock file beside
    // whatever folder the program was started in.
    if (!regFile_.empty()) {
        lockFile_ = regFile_;
        lockFile_ += ".lock";
    }
    if (!autostartDir.empty()) {
        mirror_.emplace(std::move(autostartDir));
    }
}

// Empty when `XdgConfigHome` is empty, which the constructor takes to mean no file at all.
std::filesystem::path RegFileRegistry::DefaultRegFilePath() {
    const std::filesystem::path config = XdgConfigHome();
    return config.empty() ? config : config / FileSystemName / "registry.reg";
}

std::filesystem::path RegFileRegistry::DefaultAutostartDir() {
    const std::filesystem::path config = XdgConfigHome();
    return config.empty() ? config : config / "autostart";
}

std::unique_ptr<Registry> CreateUserRegistry() {
    return std::make_unique<RegFileRegistry>(RegFileRegistry::DefaultRegFilePath(),
                                             RegFileRegistry::DefaultAutostartDir());
}

// Hands the kept-aside path out once; later calls give nothing until another file is put aside.
std::optional<std::filesystem::path> RegFileRegistry::TakeKeptAsideFile() {
    std::lock_guard guard(mutex_);
    if (!loaded_) {
        Refresh(nullptr); // a corrupt settings file is found the first time anyone looks
    }
    return std::exchange(keptAside_, std::nullopt);
}

std::uint64_t RegFileRegistry::LoadCount() const {
    std::lock_guard guard(mutex_);
    return loadCount_;
}

// A missing file leaves `exists` false and the other file fields at zero, but the counter is still
// read, so a change recorded by another writer is still seen.
RegFileRegistry::FileStamp RegFileRegistry::CurrentStamp() const {
    FileStamp stamp;
    // The counter first: a settings file replaced after this read only makes the next
    // check read it again.
    stamp.generation = RegFileLock::ReadGeneration(lockFile_);
    struct stat info {};
    if (::stat(regFile_.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }
    return stamp;
}

// `heldLock` goes through to `Load`, which uses it instead of taking the lock again when the file
// must be judged or put aside.
long RegFileRegistry::Refresh(RegFileLock* heldLock) {
    // A transaction holds the lock: no one else changes the file meanwhile,
    // and its own changes are not on disk yet.
    if (inTransaction_ || (loaded_ && CurrentStamp() == stamp_)) {
        return regerr::Success;
    }
    return Load(heldLock);
}

// The file that `AtomicFile::Replace` must rename over, so that a symlinked settings file stays a
// link. It follows at most 40 links and gives the path reached so far on an error or when the hops
// run out.
std::filesystem::path RegFileRegistry::WrittenFile() const {
    std::filesystem::path file = regFile_;
    // As the kernel follows them: a bounded chain, each link relative to its own folder.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
            return file;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(file, error);
        if (error) {
            return file;
        }
        // A relative link target is resolved against the folder of the link itself.
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

// `loaded_` is cleared first, so any failure below makes the next call try to load again.
long RegFileRegistry::Load(RegFileLock* heldLock) {
    loaded_ = false;
    // The counter is read before the file is opened: a replacement in between leaves a stored
    // counter that no longer matches, and the next check reloads.
    const std::uint64_t generation = RegFileLock::ReadGeneration(lockFile_);
    // Not blocking: a FIFO where the settings file should be is never waited on.
    const int fd = ::open(regFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Any other open error is reported without touching the tree held in memory.
        if (errno != ENOENT && errno != ENOTDIR) {
            return regerr::AccessDenied;
        }
        // No file reads as fresh, empty settings; `onDisk_` unset records that the program knows
        // of no file contents.
        tree_ = RegFileTree::Fresh();
        onDisk_ = std::nullopt;
        stamp_ = FileStamp{};
        stamp_.generation = generation;
        loaded_ = true;
        ++loadCount_;
        return regerr::Success;
    }
    // The stamp of the file before its bytes: a change made while they are
    // read makes the next look read it again.
    struct stat info {};
    // Anything but a regular file, such as a FIFO or a directory, is refused rather than read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return regerr::AccessDenied;
    }
    std::string content;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return regerr::AccessDenied;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // The lock file's record of what the program wrote goes to `ReadWholeSettings` with the bytes
    // just read. A torn record skips that first attempt.
    const RegFileWrites written = RegFileLock::ReadWritten(lockFile_);
    std::optional<RegFileTree> parsed = written.torn ? std::nullopt : ReadWholeSettings(content, written.contents);
    if (!parsed) {
        // Only the first, unlocked call lands here: it takes the lock and loads again, and that
        // inner call has a lock, so it does not take one again.
        if (heldLock == nullptr) {
            // The record is only certain under the lock, and putting the file
            // aside is a change: both run under it, on the file as it is then.
            RegFileLock lock;
            if (!lock.Acquire(lockFile_)) {
                return regerr::AccessDenied;
            }
            return Load(&lock);
        }
        // Under the lock a torn record belongs to a writer that died, so the text is judged by its
        // form alone.
        if (written.torn) {
            // Under the lock: a writer died writing the record, while the
            // file still held whole content either before or after it.
            parsed = ReadWholeSettings(content, {});
        }
        if (!parsed) {
            // Still unreadable under the lock: the file is put aside, and the call succeeds with
            // fresh settings.
            return KeepAside(content, *heldLock);
        }
    }
    tree_ = std::move(*parsed);
    onDisk_ = std::move(content);
    stamp_.exists = true;
    stamp_.device = info.st_dev;
    stamp_.inode = info.st_ino;
    stamp_.size = info.st_size;
    stamp_.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp_.changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp_.generation = generation;
    loaded_ = true;
    ++loadCount_;
    return regerr::Success;
}

// Puts an unreadable settings file aside under an unused ".unreadable" name beside it, then goes
// on with fresh, empty settings. `KeptAsideFile` later reports the new name.
long RegFileRegistry::KeepAside(const std::string& content, RegFileLock& lock) {
    // Never overwritten, never deleted: the user may want what was in it.
    const std::filesystem::path folder = regFile_.parent_path();
    const std::filesystem::path aside = UnusedKeptFileName(folder, regFile_.filename().string() + ".unreadable", "");
    const std::filesystem::path target = WrittenFile();
    // The settings path is not a link, so renaming moves the bytes aside and leaves no file
    // behind.
    if (target == regFile_) {
        if (::rename(regFile_.c_str(), aside.c_str()) != 0) {
            return regerr::AccessDenied;
        }
        onDisk_ = std::nullopt;
    } else {
        // A link stays a link: the bytes it leads to are copied beside it,
        // and the file it leads to is emptied, which reads as new settings.
        if (AtomicFile::CreateNew(aside, content) != 0) {
            return regerr::AccessDenied;
        }
        // Emptying the file is recorded as the program's own write, with the counter bumped, so
        // that an empty file read later is taken as written on purpose.
        if (AtomicFile::Replace(target, "", 0600, FolderRule::UsersOwn) == 0) {
            lock.RecordWritten(std::string());
            lock.BumpGeneration();
            onDisk_ = std::string();
        } else {
            // The file still holds what was copied; nothing of the program's
            // is in it, so a write cut short later is not taken for one.
            onDisk_ = std::nullopt;
        }
    }
    // Its result is not checked; the aside copy or rename has already succeeded by then.
    AtomicFile::SyncFolder(folder);
    keptAside_ = aside;
    tree_ = RegFileTree::Fresh();
    // The stamp is taken after the rename or emptying, so the next `Refresh` does not reload and
    // put aside again.
    stamp_ = CurrentStamp();
    loaded_ = true;
    ++loadCount_;
    return regerr::Success;
}

// Inside a transaction the change is applied to a copy, and `tree_` takes it only on success, so a
// failing step leaves the earlier steps in place; nothing reaches the disk until `Transact`
// stores. Outside one, the file is reloaded under the lock, so the change applies to the newest
// contents. The lock is dropped when `lock` goes out of scope.
long RegFileRegistry::Mutate(const std::function<long(RegFileTree&)>& change) {
    if (inTransaction_) {
        RegFileTree next = tree_;
        if (const long result = change(next); result != regerr::Success) {
            return result;
        }
        tree_ = std::move(next);
        changedInTransaction_ = true;
        return regerr::Success;
    }
    if (AtomicFile::MakeFolders(regFile_.parent_path()) != 0) {
        return regerr::AccessDenied;
    }
    RegFileLock lock;
    if (!lock.Acquire(lockFile_)) {
        return regerr::AccessDenied;
    }
    if (const long result = Refresh(&lock); result != regerr::Success) {
        return result;
    }
    RegFileTree next = tree_;
    if (const long result = change(next); result != regerr::Success) {
        return result;
    }
    // `tree_` is the state on disk; `Store` compares the Run values of the two trees against each
    // other.
    return Store(tree_, std::move(next), lock);
}

// Order: autostart entry first, then the lock-file record, then the file. The record lists both
// old and new contents during the replace, so a reader after a crash accepts either. On failure
// the record goes back to `onDisk_` and the autostart entry back to the old Run value.
long RegFileRegistry::Store(const RegFileTree& before, RegFileTree next, RegFileLock& lock) {
    const auto runBefore = RunCommandLine(before);
    const auto runAfter = RunCommandLine(next);
    // Only a changed Run command line touches autostart; setting any other value leaves the
    // desktop entry alone.
    const bool mirrorChanges = mirror_ && runBefore != runAfter;
    if (mirrorChanges && mirror_->Apply(runAfter) != 0) {
        return regerr::AccessDenied;
    }
    std::string content = RegFileFormat::Serialise(next);
    const std::filesystem::path target = WrittenFile();
    lock.RecordReplacing(onDisk_, content);
    // `target` is the end of any symlink chain, so the link itself is kept.
    if (AtomicFile::Replace(target, content, 0600, FolderRule::UsersOwn) != 0) {
        lock.RecordWritten(onDisk_);
        if (mirrorChanges) {
            mirror_->Apply(runBefore); // keep the login start as the settings file still says
        }
        return regerr::AccessDenied;
    }
    lock.RecordWritten(content);
    onDisk_ = std::move(content);
    lock.BumpGeneration();
    tree_ = std::move(next);
    // The stamp of the file just written, so the next `Refresh` does not read back what is already
    // in `tree_`.
    stamp_ = CurrentStamp();
    return regerr::Success;
}

// Holds one lock across all steps; during them `Mutate` only edits `tree_`, and one `Store` at the
// end writes them all. A failed store outranks the steps' own result.
long RegFileRegistry::Transact(const std::function<long()>& steps) {
    std::lock_guard guard(mutex_);
    // Nested, or no lock to be had (a read-only folder): the steps run one
    // by one, and each of their writes fails or succeeds on its own.
    RegFileLock lock;
    if (inTransaction_ || AtomicFile::MakeFolders(regFile_.parent_path()) != 0 || !lock.Acquire(lockFile_) ||
        Refresh(&lock) != regerr::Success) {
        return steps();
    }
    RegFileTree before = tree_;
    inTransaction_ = true;
    changedInTransaction_ = false;
    const long result = steps();
    inTransaction_ = false;
    if (!changedInTransaction_) {
        return result;
    }
    // `tree_` goes back to the state on disk before storing: `Store` compares Run values against
    // it, and if the write fails `tree_` still matches the file.
    RegFileTree next = std::exchange(tree_, std::move(before));
    const long stored = Store(tree_, std::move(next), lock);
    return stored != regerr::Success ? stored : result;
}

// The key and name are ignored, so every key reports the same number. It mixes the counter, which
// moves with the program's writes, with the file's stamp, which moves with an edit by hand.
std::uint64_t RegFileRegistry::ChangeCount(RegKey, WStringView) {
    // The counter moves with every change the program makes; the file's own
    // stamp with one made by hand.
    const FileStamp stamp = CurrentStamp();
    return stamp.generation + stamp.inode + static_cast<std::uint64_t>(stamp.size) +
           static_cast<std::uint64_t>(stamp.modifiedNs) + static_cast<std::uint64_t>(stamp.changedNs);
}

// Predefined roots need no entry in `handles_`: they resolve to an empty path with `kAllAccess`. A
// handle whose key was deleted gives KeyDeleted.
long RegFileRegistry::Resolve(RegKey key, Handle* handle) const {
    if (auto root = RootKeyName(key)) {
        *handle = Handle{*root, {}, kAllAccess, false};
        return regerr::Success;
    }
    const auto it = handles_.find(key);
    if (it == handles_.end()) {
        return regerr::InvalidHandle;
    }
    if (it->second.deleted) {
        return regerr::KeyDeleted;
    }
    *handle = it->second;
    return regerr::Success;
}

// A root with nothing in the file reads as the static empty key, so reads on it succeed with no
// values or sub-keys.
const RegFileKey* RegFileRegistry::Lookup(const Handle& handle) const {
    if (handle.path.empty()) {
        // A predefined root always exists, whether or not it holds anything.
        static const RegFileKey empty;
        const RegFileKey* root = tree_.Find(handle.root, {});
        return root != nullptr ? root : &empty;
    }
    return tree_.Find(handle.root, handle.path);
}

// Handle numbers start at `nextHandle_` and go up by 4; an erased number is not handed out again.
RegKey RegFileRegistry::AddHandle(Handle handle) {
    const RegKey key = nextHandle_;
    nextHandle_ += 4;
    handles_.emplace(key, std::move(handle));
    return key;
}

// The path is checked before the file is reloaded. The base key must still exist after the reload,
// and a key is made only when it is missing, `create` is set and the base handle holds
// CreateSubKey.
long RegFileRegistry::OpenOrCreate(RegKey parent, WStringView path, std::uint32_t access, RegKey* key, bool create) {
    if (key == nullptr) {
        return regerr::InvalidParameter;
    }
    std::lock_guard guard(mutex_);
    Handle base;
    if (const long result = Resolve(parent, &base); result != regerr::Success) {
        return result;
    }
    const auto parts = SplitKeyPath(path);
    if (!parts) {
        return regerr::InvalidParameter;
    }
    if (const long result = Refresh(nullptr); result != regerr::Success) {
        return result;
    }
    if (Lookup(base) == nullptr) {
        return regerr::KeyDeleted;
    }
    // The new handle gets the access the caller asked for; opening an existing key does not check
    // the base handle's rights.
    Handle target{base.root, base.path, access, false};
    target.path.insert(target.path.end(), parts->begin(), parts->end());
    if (Lookup(target) == nullptr) {
        if (!create) {
            return regerr::FileNotFound;
        }
        if ((base.access & access::CreateSubKey) == 0) {
            return regerr::AccessDenied;
        }
        const long result = Mutate([&](RegFileTree& tree) {
            // Checked again inside `Mutate`, since the reload under the lock may show the base key
            // deleted by someone else. A root base has an empty path and always exists.
            if (!base.path.empty() && tree.Find(base.root, base.path) == nullptr) {
                return regerr::KeyDeleted;
            }
            tree.FindOrCreate(target.root, target.path);
            return regerr::Success;
        });
        if (result != regerr::Success) {
            return result;
        }
    }
    // The handle keeps the names as the caller spelled them; lookups ignore case.
    *key = AddHandle(std::move(target));
    return regerr::Success;
}

long RegFileRegistry::Open(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) {
    return OpenOrCreate(parent, path, access, key, false);
}

long RegFileRegistry::Create(RegKey parent, WStringView path, std::uint32_t access, RegKey* key) {
    return OpenOrCreate(parent, path, access, key, true);
}

// Closing a root always succeeds; closing an unknown or already closed number gives InvalidHandle.
long RegFileRegistry::Close(RegKey key) {
    std::lock_guard guard(mutex_);
    if (RootKeyName(key)) {
        return regerr::Success;
    }
    return handles_.erase(key) == 1 ? regerr::Success : regerr::InvalidHandle;
}

// A null `type` or `data` is simply not filled; the lookup and its errors run all the same.
long RegFileRegistry::QueryValue(RegKey key, WStringView name, std::uint32_t* type, std::vector<std::uint8_t>* data) {
    std::lock_guard guard(mutex_);
    const RegFileKey* found = nullptr;
    if (const long result = ReadableKey(key, access::QueryValue, &found); result != regerr::Success) {
        return result;
    }
    const RegValue* value = found->FindValue(name);
    if (value == nullptr) {
        return regerr::FileNotFound;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    if (data != nullptr) {
        *data = value->data;
    }
    return regerr::Success;
}

// Only the name must have a one-line UTF-8 form; the data can have any bytes, since `Serialise`
// falls back to a hex byte list.
long RegFileRegistry::SetValue(RegKey key, WStringView name, std::uint32_t type,
                               const std::vector<std::uint8_t>& data) {
    std::lock_guard guard(mutex_);
    Handle handle;
    if (const long result = Resolve(key, &handle); result != regerr::Success) {
        return result;
    }
    if ((handle.access & access::SetValue) == 0) {
        return regerr::AccessDenied;
    }
    if (!RegFileFormat::IsPlainText(name)) {
        return regerr::InvalidParameter;
    }
    return Mutate([&](RegFileTree& tree) {
        RegFileKey* target =
            handle.path.empty() ? &tree.FindOrCreate(handle.root, {}) : tree.Find(handle.root, handle.path);
        if (target == nullptr) {
            return regerr::KeyDeleted;
        }
        target->SetValue(name, type, data);
        return regerr::Success;
    });
}

long RegFileRegistry::DeleteValue(RegKey key, WStringView name) {
    std::lock_guard guard(mutex_);
    Handle handle;
    if (const long result = Resolve(key, &handle); result != regerr::Success) {
        return result;
    }
    if ((handle.access & access::SetValue) == 0) {
        return regerr::AccessDenied;
    }
    return Mutate([&](RegFileTree& tree) {
        RegFileKey* target = tree.Find(handle.root, handle.path);
        if (target == nullptr) {
            // A root with no entry has no values to delete, so FileNotFound; a missing sub-key was
            // deleted, so KeyDeleted.
            return handle.path.empty() ? regerr::FileNotFound : regerr::KeyDeleted;
        }
        return target->RemoveValue(name) ? regerr::Success : regerr::FileNotFound;
    });
}

long RegFileRegistry::DeleteKey(RegKey parent, WStringView name) {
    std::lock_guard guard(mutex_);
    Handle base;
    if (const long result = Resolve(parent, &base); result != regerr::Success) {
        return result;
    }
    const auto parts = SplitKeyPath(name);
    if (!parts) {
        return regerr::InvalidParameter;
    }
    // An empty name, or one that is only "\", would name the base key itself, so it is refused.
    if (parts->empty()) {
        return regerr::InvalidParameter;
    }
    // As on Windows, the parent handle's access rights do not matter here:
    // deleting is a right on the key being deleted.
    std::vector<WString> targetPath = base.path;
    targetPath.insert(targetPath.end(), parts->begin(), parts->end());
    const long result = Mutate([&](RegFileTree& tree) {
        if (!base.path.empty() && tree.Find(base.root, base.path) == nullptr) {
            return regerr::KeyDeleted;
        }
        RegFileKey* target = tree.Find(base.root, targetPath);
        if (target == nullptr) {
            return regerr::FileNotFound;
        }
        // Only a key without sub-keys is removed; one with children gives AccessDenied and is left
        // whole.
        if (!target->children.empty()) {
            return regerr::AccessDenied;
        }
        std::vector<WString> parentPath(targetPath.begin(), targetPath.end() - 1);
        // `target` was found under this path a few lines up, so the parent exists here.
        tree.Find(base.root, parentPath)->RemoveChild(targetPath.back());
        return regerr::Success;
    });
    if (result == regerr::Success) {
        // Every open handle on exactly the removed path, in any case, is marked, so later calls on
        // it give KeyDeleted instead of finding a key created again under the same name.
        for (auto& [number, handle] : handles_) {
            if (handle.root == base.root && SamePath(handle.path, targetPath)) {
                handle.deleted = true;
            }
        }
    }
    return result;
}

// The access check comes before the reload, so a handle without the right fails without reading
// the file. A key that vanished from the file, for example by hand, gives KeyDeleted.
long RegFileRegistry::ReadableKey(RegKey key, std::uint32_t right, const RegFileKey** found) {
    Handle handle;
    if (const long result = Resolve(key, &handle); result != regerr::Success) {
        return result;
    }
    if ((handle.access & right) == 0) {
        return regerr::AccessDenied;
    }
    if (const long result = Refresh(nullptr); result != regerr::Success) {
        return result;
    }
    *found = Lookup(handle);
    return *found == nullptr ? regerr::KeyDeleted : regerr::Success;
}

long RegFileRegistry::EnumKey(RegKey key, std::uint32_t index, WString* name) {
    std::lock_guard guard(mutex_);
    const RegFileKey* found = nullptr;
    if (const long result = ReadableKey(key, access::EnumerateSubKeys, &found); result != regerr::Success) {
        return result;
    }
    // Each call reloads when the file changed, so a change between calls may shift which child an
    // index names.
    if (index >= found->children.size()) {
        return regerr::NoMoreItems;
    }
    if (name != nullptr) {
        *name = found->children[index].name;
    }
    return regerr::Success;
}

long RegFileRegistry::EnumValue(RegKey key, std::uint32_t index, RegValue* value) {
    std::lock_guard guard(mutex_);
    const RegFileKey* found = nullptr;
    if (const long result = ReadableKey(key, access::QueryValue, &found); result != regerr::Success) {
        return result;
    }
    if (index >= found->values.size()) {
        return regerr::NoMoreItems;
    }
    if (value != nullptr) {
        *value = found->values[index];
    }
    return regerr::Success;
}

// Needs only the QueryValue right. Name lengths are counted in UTF-16 units and data sizes in
// bytes; a null `info` still runs the handle checks and reload.
long RegFileRegistry::QueryInfo(RegKey key, RegKeyInfo* info) {
    std::lock_guard guard(mutex_);
    const RegFileKey* found = nullptr;
    if (const long result = ReadableKey(key, access::QueryValue, &found); result != regerr::Success) {
        return result;
    }
    if (info == nullptr) {
        return regerr::Success;
    }
    *info = RegKeyInfo{};
    info->subKeys = static_cast<std::uint32_t>(found->children.size());
    info->values = static_cast<std::uint32_t>(found->values.size());
    for (const RegFileKey& child : found->children) {
        info->maxSubKeyNameLength = std::max(info->maxSubKeyNameLength, static_cast<std::uint32_t>(child.name.size()));
    }
    for (const RegValue& value : found->values) {
        info->maxValueNameLength = std::max(info->maxValueNameLength, static_cast<std::uint32_t>(value.name.size()));
        info->maxValueDataSize = std::max(info->maxValueDataSize, static_cast<std::uint32_t>(value.data.size()));
    }
    return regerr::Success;
}

} // namespace zarvo
