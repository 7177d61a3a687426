#include "platform/linux/files/PosixDirectoryReader.h"

#include "common/Text.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarvo {

namespace {

enum class Kind : std::uint8_t { File, Directory, Special };

struct Item {
    std::uint32_t name;
    std::uint32_t key;
    std::uint16_t nameLength;
    std::uint16_t keyLength;
    Kind kind;
};

// Opened at once, read at the first Next: a caller that finds it has
// already seen the directory leaves it unread.
class SortedListing final : public DirectoryReader::Listing {
public:
    SortedListing(DIR* directory, std::optional<DirectoryIdentity> identity, bool kernel)
        : directory_(directory), identity_(identity), kernel_(kernel) {}

    ~SortedListing() override {
        if (directory_ != nullptr) {
            ::closedir(directory_);
        }
    }

    SortedListing(const SortedListing&) = delete;
    SortedListing& operator=(const SortedListing&) = delete;

    bool Next(DirectoryReader::Entry& entry) override {
        if (directory_ != nullptr) {
            ReadAll();
        }
        if (next_ == items_.size()) {
            return false;
        }
        const Item& item = items_[next_++];
        entry.name = DirectoryReader::StringView(names_.data() + item.name, item.nameLength);
        entry.isDirectory = item.kind == Kind::Directory;
        entry.isSpecial = item.kind == Kind::Special;
        return true;
    }

    std::optional<DirectoryIdentity> Identity() override { return identity_; }
    bool IsKernelFileSystem() override { return kernel_; }

private:
    void ReadAll();

    DIR* directory_;
    std::optional<DirectoryIdentity> identity_;
    bool kernel_;
    std::vector<char> names_;
    std::vector<Item> items_;
    std::size_t next_ = 0;
};

constexpr char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Sort keys as bytes, compared with memcmp. An all-ASCII directory (the
// common case) keys each name by its upper-cased bytes; otherwise every name
// is keyed by its upper-cased UTF-16 units written big-endian, the order in
// which NTFS keeps names.
void MakeKeys(const std::vector<char>& names, std::vector<Item>& items, bool ascii, std::vector<char>& keys) {
    if (ascii) {
        keys.resize(names.size());
        std::transform(names.begin(), names.end(), keys.begin(), Upper);
        for (Item& item : items) {
            item.key = item.name;
            item.keyLength = item.nameLength;
        }
        return;
    }
    for (Item& item : items) {
        const WString text = FromUtf8(std::string_view(names.data() + item.name, item.nameLength));
        item.key = static_cast<std::uint32_t>(keys.size());
        item.keyLength = static_cast<std::uint16_t>(text.size() * 2);
        for (const char16_t unit : text) {
            const char16_t upper = FoldCase(unit);
            keys.push_back(static_cast<char>(upper >> 8));
            keys.push_back(static_cast<char>(upper & 0xFF));
        }
    }
}

int CompareBytes(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    const int result = std::memcmp(a, b, std::min(aLength, bLength));
    if (result != 0) {
        return result;
    }
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

Kind KindOfEntry(int directoryFd, const dirent& entry) {
    switch (entry.d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Directory;
    case DT_LNK:
    case DT_UNKNOWN: {
        // Follows the link: a link to a directory is entered like one. A
        // dangling link is a file, as Windows lists it.
        struct stat info;
        if (::fstatat(directoryFd, entry.d_name, &info, 0) != 0 || S_ISREG(info.st_mode)) {
            return Kind::File;
        }
        return S_ISDIR(info.st_mode) ? Kind::Directory : Kind::Special;
    }
    default:
        // FIFOs, devices and sockets, told by the listing alone.
        return Kind::Special;
    }
}

} // namespace

// The whole directory is read before anything is handed out: it has to be
// sorted, and the descriptor is closed before the caller descends, so a deep
// tree never runs out of descriptors.
void SortedListing::ReadAll() {
    const int fd = ::dirfd(directory_);
    bool ascii = true;
    while (const dirent* entry = ::readdir(directory_)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        const std::size_t length = std::strlen(name);
        if (names_.size() + length > UINT32_MAX / 2) { // keys may take twice the names
            break;
        }
        const auto offset = static_cast<std::uint32_t>(names_.size());
        names_.insert(names_.end(), name, name + length);
        ascii = ascii && std::none_of(name, name + length, [](char c) { return (c & 0x80) != 0; });
        items_.push_back(Item{offset, 0, static_cast<std::uint16_t>(length), 0, KindOfEntry(fd, *entry)});
    }
    ::closedir(directory_);
    directory_ = nullptr;

    std::vector<char> keys;
    MakeKeys(names_, items_, ascii, keys);
    std::sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
        const int byKey = CompareBytes(keys.data() + a.key, a.keyLength, keys.data() + b.key, b.keyLength);
        if (byKey != 0) {
            return byKey < 0;
        }
        return CompareBytes(names_.data() + a.name, a.nameLength, names_.data() + b.name, b.nameLength) < 0;
    });
}

std::unique_ptr<DirectoryReader::Listing> PosixDirectoryReader::Open(const String& directoryWithSeparator) {
    const int fd = ::open(directoryWithSeparator.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    std::optional<DirectoryIdentity> identity;
    bool kernel = false;
    struct stat info;
    if (::fstat(fd, &info) == 0) {
        identity = DirectoryIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
        kernel = kernel_.Holds(fd, identity->volume);
    }
    DIR* directory = ::fdopendir(fd);
    if (directory == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SortedListing>(directory, identity, kernel);
}

std::unique_ptr<DirectoryReader> CreateDirectoryReader() {
    return std::make_unique<PosixDirectoryReader>();
}

} // namespace zarvo
