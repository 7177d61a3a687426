#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zarvo {

// A descriptor for reading a regular file, closed when it goes.
//
// Every picture the program reads or copies is opened through Open, so that
// nothing named like a picture can stop the thread that opens it: a FIFO
// waits in open for a writer, a device may do anything when opened (a
// watchdog arms itself, a tape rewinds), and a socket cannot be opened at
// all. Such a file is refused by its type before it is opened, and the open
// itself never waits (the type may change in between), so a refused file has
// cost two look-ups at most. A file system that never answers can still hold
// the thread; that is for the end of the program to leave behind.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Links are followed. Closed (fd() -1) unless file is a regular file
    // that could be opened; reads on it then block as on any file.
    static RegularFile Open(const std::filesystem::path& file);
    // The same for `name` looked up in the open folder `folder` (or AT_FDCWD);
    // without followLinks a link is refused, not followed.
    static RegularFile OpenAt(int folder, const char* name, bool followLinks);

    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // What is left to read, whole; nothing when closed or a read fails.
    std::optional<std::string> ReadToEnd() const;

private:
    explicit RegularFile(int fd) : fd_(fd) {}

    int fd_ = -1;
};

} // namespace zarvo
