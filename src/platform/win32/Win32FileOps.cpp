/*
 * Sets or clears a file's hidden and system attributes, copies a file only to a name not yet
 * taken, and replaces a state file whole. ReplaceStateFile gives ReplaceThroughTemporary a writer
 * that fills the temporary with the given bytes, and the temporary is then moved over the target.
 * CreateFileOps returns this Win32 implementation.
 */
#include "platform/win32/Win32FileOps.h"

#include <windows.h>

#include <cstdio>

namespace zarvo {

bool Win32FileOps::SetHiddenSystem(const std::filesystem::path& file, bool hidden) {
    const DWORD current = GetFileAttributesW(file.c_str());
    if (current == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    DWORD wanted = hidden ? current | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                          : current & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // Clearing both bits from a file that had no other attribute leaves zero, so
    // FILE_ATTRIBUTE_NORMAL, the value for no other attribute, is set instead.
    if (wanted == 0) {
        wanted = FILE_ATTRIBUTE_NORMAL;
    }
    return SetFileAttributesW(file.c_str(), wanted) != FALSE;
}

bool Win32FileOps::CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Failing when the name exists refuses a link planted there as well.
    return CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE;
}

bool Win32FileOps::ReplaceThroughTemporary(const std::wstring& target,
                                           const std::function<bool(const std::wstring& temporary)>& write) {
    // For example, "state.dat" becomes "state.dat.1234-5678.tmp", from the process and thread ids.
    const std::wstring temporary =
        target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetCurrentThreadId()) + L".tmp";
    // Replacing the name, never writing through it, also replaces a link
    // planted there instead of following it.
    if (!write(temporary) ||
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Reached when either the write or the move fails, so no temporary is left behind.
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

bool Win32FileOps::ReplaceStateFile(const std::filesystem::path& target, std::string_view content) {
    return ReplaceThroughTemporary(target.native(), [&](const std::wstring& temporary) {
        FILE* out = _wfopen(temporary.c_str(), L"wb");
        if (out == nullptr) {
            return false;
        }
        const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
        // fclose flushes buffered bytes, so its failure counts as a failed write even when fwrite
        // reported every byte.
        return std::fclose(out) == 0 && written;
    });
}

std::unique_ptr<FileOps> CreateFileOps() {
    return std::make_unique<Win32FileOps>();
}

} // namespace zarvo
