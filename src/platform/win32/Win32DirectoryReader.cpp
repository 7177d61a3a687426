/*
 * Lists a directory's entries through FindFirstFileExW and FindNextFileW, skipping "." and "..",
 * and on request reports the directory's volume serial and file index as its identity. Open
 * appends "*" to the directory and starts the search. It hands the search handle and the first
 * result to a FindListing, which owns the handle and closes it when destroyed. Next returns that
 * first result before fetching any more. Identity opens the directory lazily and keeps whatever it
 * got.
 */
#include "platform/win32/Win32DirectoryReader.h"

#include <windows.h>

namespace zarvo {

namespace {

// True only for exactly "." or ".."; names such as ".git" or "..x" are kept. The &&
// short-circuits, so name[1] and name[2] are read only while the earlier characters match, never
// past the terminator.
bool IsDotOrDotDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

class FindListing final : public DirectoryReader::Listing {
public:
    FindListing(HANDLE find, const WIN32_FIND_DATAW& first, DirectoryReader::String directory)
        : find_(find), data_(first), directory_(std::move(directory)) {}

    ~FindListing() override { ::FindClose(find_); }

    FindListing(const FindListing&) = delete;
    FindListing& operator=(const FindListing&) = delete;

    bool Next(DirectoryReader::Entry& entry) override {
        for (;;) {
            // havePending_ starts true, so the first call returns the result FindFirstFileExW
            // already filled in rather than skipping it.
            if (!havePending_ && !::FindNextFileW(find_, &data_)) {
                // The end, or an error: either way this directory is done.
                return false;
            }
            havePending_ = false;
            if (IsDotOrDotDot(data_.cFileName)) {
                continue;
            }
            entry.name = DirectoryReader::StringView(data_.cFileName);
            entry.isDirectory = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            return true;
        }
    }

    std::optional<DirectoryIdentity> Identity() override {
        // Read at most once: a failed read caches nullopt too and is not retried.
        if (!identityRead_) {
            identityRead_ = true;
            identity_ = ReadIdentity();
        }
        return identity_;
    }

private:
    std::optional<DirectoryIdentity> ReadIdentity() const {
        // Backup semantics let CreateFileW open a directory; no access right
        // beyond reading attributes is asked for.
        const HANDLE handle = ::CreateFileW(directory_.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        BY_HANDLE_FILE_INFORMATION info;
        const bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        if (!ok) {
            return std::nullopt;
        }
        // The two halves join into one 64-bit index, e.g. high 1 and low 5 give 0x100000005.
        return DirectoryIdentity{info.dwVolumeSerialNumber,
                                 (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }

    HANDLE find_;
    WIN32_FIND_DATAW data_;
    DirectoryReader::String directory_;
    bool havePending_ = true;
    bool identityRead_ = false;
    std::optional<DirectoryIdentity> identity_;
};

} // namespace

std::unique_ptr<DirectoryReader::Listing> Win32DirectoryReader::Open(const String& directoryWithSeparator) {
    // The caller supplies the trailing separator: "C:\dir\" becomes "C:\dir\*", whereas "C:\dir"
    // would give "C:\dir*" and match names beginning with "dir" in C:\.
    const String pattern = directoryWithSeparator + L"*";
    WIN32_FIND_DATAW first;
    // The basic level skips the short 8.3 names, which nothing here reads.
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    // The directory is kept, separator included, for ReadIdentity's CreateFileW.
    return std::make_unique<FindListing>(find, first, directoryWithSeparator);
}

std::unique_ptr<DirectoryReader> CreateDirectoryReader() {
    return std::make_unique<Win32DirectoryReader>();
}

} // namespace zarvo
