// Prints the program a shell shortcut (.lnk) starts, as the shell reads it.
//   shortcut_target PATH.lnk
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cwchar>

// Exits with 2 on wrong usage, 1 when the shortcut cannot be loaded or its path read, and 0 after
// printing the target.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: shortcut_target PATH.lnk\n");
        return 2;
    }
    CoInitialize(nullptr);
    int result = 1;
    IShellLinkW* link = nullptr;
    // The shell link object loads the file through its IPersistFile interface, and GetPath then
    // gives the target; both interfaces are released before COM is uninitialised.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t target[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(argv[1], STGM_READ)) && SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0))) {
                std::fwprintf(stdout, L"%ls\n", target);
                result = 0;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return result;
}
