/*
 * Starts a helper program with CreateProcessW. The command line is quoted for the C runtime, and
 * the environment block lets the given variables replace inherited ones of the same name, ignoring
 * case. Only the process handle is kept. Kill, called by Start and the destructor, terminates the
 * child, waits for it and closes the handle.
 */
#include "host/ChildProcess.h"

#include <windows.h>

#include <cwchar>
#include <string_view>

namespace zarvo::test {

namespace {

// One argument of a command line as the C runtime splits it again.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

ChildProcess::~ChildProcess() {
    Kill();
}

std::filesystem::path ChildProcess::Tool(const std::string& name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Tool names get ".exe" added; GetModuleFileNameW fills at most MAX_PATH characters.
    return std::filesystem::path(std::wstring(self, length)).parent_path() / (name + ".exe");
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    Kill();
    if (argv.empty()) {
        return false;
    }
    std::wstring commandLine;
    for (const std::string& argument : argv) {
        // Each narrow argument is converted to UTF-16 through std::filesystem::path, the same way
        // the rest of the code turns paths into wide strings.
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(std::filesystem::path(argument).wstring());
    }
    // The test's own variables with the given ones over them, as a block of
    // "NAME=value" strings ending in an empty one.
    std::wstring block;
    for (const std::string& entry : environment) {
        block += std::filesystem::path(entry).wstring() + L'\0';
    }
    if (wchar_t* own = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            bool replaced = false;
            for (const std::string& given : environment) {
                // The name is kept with its '=' so that matching "PATH=" does not also catch
                // "PATHEXT".
                const std::wstring name = std::filesystem::path(given.substr(0, given.find('=') + 1)).wstring();
                replaced = replaced || (text.size() >= name.size() && _wcsnicmp(entry, name.c_str(), name.size()) == 0);
            }
            if (!replaced) {
                block.append(text) += L'\0';
            }
        }
        FreeEnvironmentStringsW(own);
    }
    // A second NUL, after the last entry's own terminator, ends the block.
    block += L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CREATE_UNICODE_ENVIRONMENT is needed because the block is UTF-16, and FALSE keeps the test's
    // handles out of the child. The command line is passed as a writable buffer because
    // CreateProcessW may modify it.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                        nullptr, &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    running_ = true;
    return true;
}

bool ChildProcess::Kill() {
    if (!running_) {
        return false;
    }
    running_ = false;
    const auto process = reinterpret_cast<HANDLE>(process_);
    // Checked before terminating, so the result says whether the child was still alive rather than
    // whether TerminateProcess worked; the exit code given is 9.
    const bool wasRunning = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    TerminateProcess(process, 9);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    return wasRunning;
}

} // namespace zarvo::test
