#include "platform/linux/settings/RegFileLock.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

// The record after the counter: a header, then the contents one after the
// other. The checksum covers the header and the contents, so a reader tells
// a record that a writer is still rewriting (or died rewriting) from a whole one.
constexpr off_t kRecordOffset = sizeof(std::uint64_t);
constexpr std::uint64_t kMagic = 0x3144524f4345525au; // "ZRECORD1"
constexpr std::size_t kMaxContents = 2;
// Far beyond any settings file; a larger size is a damaged record.
constexpr std::uint64_t kMaxContentSize = 64u << 20;

struct Header {
    std::uint64_t magic = kMagic;
    std::uint64_t count = 0;
    std::array<std::uint64_t, kMaxContents> sizes{};
    std::uint64_t checksum = 0;
};

// FNV-1a: not a defence against anyone, only a check that the record is whole.
class Checksum {
public:
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ bytes[i]) * 0x100000001b3u;
        }
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325u;
};

std::uint64_t ChecksumOf(const Header& header, const std::vector<std::string_view>& contents) {
    Checksum sum;
    sum.Add(&header.magic, sizeof header.magic);
    sum.Add(&header.count, sizeof header.count);
    sum.Add(header.sizes.data(), sizeof header.sizes);
    for (const std::string_view content : contents) {
        sum.Add(content.data(), content.size());
    }
    return sum.Value();
}

bool ReadAllAt(int fd, char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

bool WriteAllAt(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

} // namespace

RegFileLock::~RegFileLock() {
    Release();
}

bool RegFileLock::Acquire(const std::filesystem::path& lockFile) {
    Release();
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void RegFileLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing drops the flock
        fd_ = -1;
    }
}

void RegFileLock::BumpGeneration() {
    if (fd_ < 0) {
        return;
    }
    std::uint64_t generation = 0;
    if (::pread(fd_, &generation, sizeof generation, 0) != static_cast<ssize_t>(sizeof generation)) {
        generation = 0;
    }
    ++generation;
    // A lost counter write only costs a reader one needless re-read check
    // against inode, size and time, so its result is not looked at.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, &generation, sizeof generation, 0);
}

void RegFileLock::Record(const std::vector<std::string_view>& contents) {
    if (fd_ < 0) {
        return;
    }
    Header header;
    header.count = contents.size();
    for (std::size_t i = 0; i < contents.size(); ++i) {
        header.sizes[i] = contents[i].size();
    }
    header.checksum = ChecksumOf(header, contents);
    std::string record(reinterpret_cast<const char*>(&header), sizeof header);
    for (const std::string_view content : contents) {
        record += content;
    }
    // A lost or torn record makes the next reader judge the settings file by
    // its form alone, as one that came from elsewhere.
    if (WriteAllAt(fd_, record.data(), record.size(), kRecordOffset)) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, kRecordOffset + static_cast<off_t>(record.size()));
    }
}

void RegFileLock::RecordReplacing(const std::optional<std::string>& from, std::string_view to) {
    std::vector<std::string_view> contents{to};
    if (from && *from != to) {
        contents.emplace_back(*from);
    }
    Record(contents);
}

void RegFileLock::RecordWritten(const std::optional<std::string>& written) {
    std::vector<std::string_view> contents;
    if (written) {
        contents.emplace_back(*written);
    }
    Record(contents);
}

RegFileWrites RegFileLock::ReadWritten(const std::filesystem::path& lockFile) {
    RegFileWrites writes;
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return writes;
    }
    Header header;
    struct stat info {};
    // No record at all, or one of an older form: nothing to compare with.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !ReadAllAt(fd, reinterpret_cast<char*>(&header), sizeof header, kRecordOffset) || header.magic != kMagic) {
        ::close(fd);
        return writes;
    }
    writes.torn = true;
    if (header.count <= kMaxContents) {
        std::vector<std::string> contents;
        off_t offset = kRecordOffset + static_cast<off_t>(sizeof header);
        bool whole = true;
        for (std::size_t i = 0; i < header.count && whole; ++i) {
            whole = header.sizes[i] <= kMaxContentSize;
            if (whole) {
                std::string& content = contents.emplace_back(header.sizes[i], '\0');
                whole = ReadAllAt(fd, content.data(), content.size(), offset);
                offset += static_cast<off_t>(content.size());
            }
        }
        const std::vector<std::string_view> views(contents.begin(), contents.end());
        if (whole && ChecksumOf(header, views) == header.checksum) {
            writes.contents = std::move(contents);
            writes.torn = false;
        }
    }
    ::close(fd);
    return writes;
}

std::uint64_t RegFileLock::ReadGeneration(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return 0;
    }
    std::uint64_t generation = 0;
    if (::pread(fd, &generation, sizeof generation, 0) != static_cast<ssize_t>(sizeof generation)) {
        generation = 0;
    }
    ::close(fd);
    return generation;
}

} // namespace zarvo
