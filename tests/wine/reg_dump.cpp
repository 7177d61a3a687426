// Prints every value below a key of HKEY_CURRENT_USER, one line each, so that
// what Wine's registry holds after an import can be compared with what was
// exported: "<key path>|<name>|<type>|<data bytes in hex>", key path and name
// in UTF-8, and a line "<key path>|" for each key. An argument "KEY|NAME"
// prints that one value alone. The caller sorts the lines.
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Names may hold any character; escape the ones that would break the line format.
std::string Field(const std::wstring& text) {
    std::string out;
    for (const char c : Utf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '|' || c == '%') {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

int DumpValue(const std::wstring& path, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        std::printf("cannot open %s\n", Field(path).c_str());
        return 1;
    }
    DWORD type = 0;
    std::vector<BYTE> data(1 << 20);
    DWORD size = static_cast<DWORD>(data.size());
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        std::printf("no value %s in %s\n", Field(name).c_str(), Field(path).c_str());
        return 1;
    }
    std::printf("%s|%s|%lu|", Field(path).c_str(), Field(name).c_str(), type);
    for (DWORD i = 0; i < size; ++i) {
        std::printf("%02x", data[i]);
    }
    std::printf("\n");
    return 0;
}

int Dump(HKEY parent, const std::wstring& path, const std::wstring& relative) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        std::printf("cannot open %s\n", Field(path).c_str());
        return 1;
    }
    int failures = 0;
    std::printf("%s|\n", Field(relative).c_str());
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        std::vector<BYTE> data(1 << 20);
        DWORD size = static_cast<DWORD>(data.size());
        const LONG result = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result != ERROR_SUCCESS) {
            std::printf("cannot read value %lu of %s\n", index, Field(path).c_str());
            ++failures;
            break;
        }
        std::printf("%s|%s|%lu|", Field(relative).c_str(), Field(std::wstring(name, nameLength)).c_str(), type);
        for (DWORD i = 0; i < size; ++i) {
            std::printf("%02x", data[i]);
        }
        std::printf("\n");
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        if (RegEnumKeyW(key, index, name, 256) != ERROR_SUCCESS) {
            break;
        }
        failures += Dump(key, name, relative + L"\\" + name);
    }
    RegCloseKey(key);
    return failures;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const auto bar = arg.find(L'|');
        failures += bar == std::wstring::npos ? Dump(HKEY_CURRENT_USER, arg, arg)
                                              : DumpValue(arg.substr(0, bar), arg.substr(bar + 1));
    }
    return failures == 0 ? 0 : 1;
}
