#include "platform/win32/Win32Desktop.h"

#include "engine/WallpaperPosition.h"
#include "platform/win32/Win32ComScope.h"
#include "platform/win32/Win32FileOps.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32WallpaperBitmap.h"
#include "platform/win32/WinText.h"
#include "ui/OsVersionClass.h"

#include <windows.h>

// MinGW's shlobj.h declares IActiveDesktop only after wininet.h.
#include <wininet.h>

#include <shlobj.h>

#include <cstdio>
#include <string>

namespace zarvo {

namespace {

IActiveDesktop* CreateActiveDesktop() {
    IActiveDesktop* desktop = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop,
                                reinterpret_cast<void**>(&desktop)))) {
        return nullptr;
    }
    return desktop;
}

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

struct StyleValues {
    const wchar_t* wallpaperStyle;
    const wchar_t* tileWallpaper;
};

// center, tile, stretch, fit, fill
constexpr StyleValues kStyles[] = {{L"0", L"0"}, {L"0", L"1"}, {L"2", L"0"}, {L"6", L"0"}, {L"10", L"0"}};

bool WriteText(HKEY key, const wchar_t* name, const wchar_t* text) {
    const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

std::wstring ReadText(HKEY key, const wchar_t* name) {
    wchar_t buffer[64] = {};
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return buffer;
}

// The converted picture the shell is given, and beside it what it shows: the
// picture's own path and position, so that the wallpaper is reported as the
// user chose it, not as the file made for the shell.
constexpr wchar_t kShellBitmapName[] = L"Wallpaper.bmp";
constexpr wchar_t kShownName[] = L"Wallpaper.source";

// Position, a line feed, then the path; UTF-16, as the API spells paths.
bool WriteShown(const std::wstring& file, const std::wstring& image, int position) {
    const std::wstring text = std::to_wstring(position) + L"\n" + image;
    return Win32FileOps::ReplaceThroughTemporary(file, [&](const std::wstring& temporary) {
        FILE* out = _wfopen(temporary.c_str(), L"wb");
        if (out == nullptr) {
            return false;
        }
        const bool written = std::fwrite(text.data(), sizeof(wchar_t), text.size(), out) == text.size();
        return std::fclose(out) == 0 && written;
    });
}

bool ReadShown(const std::wstring& file, std::wstring* image, std::uint32_t* position) {
    FILE* in = _wfopen(file.c_str(), L"rb");
    if (in == nullptr) {
        return false;
    }
    std::wstring text;
    wchar_t buffer[512];
    for (std::size_t got; (got = std::fread(buffer, sizeof(wchar_t), 512, in)) > 0;) {
        text.append(buffer, got);
    }
    std::fclose(in);
    const auto line = text.find(L'\n');
    if (line == std::wstring::npos || line == 0 || line + 1 == text.size()) {
        return false;
    }
    wchar_t* end = nullptr;
    const unsigned long number = std::wcstoul(text.c_str(), &end, 10);
    if (end != text.c_str() + line) {
        return false;
    }
    *image = text.substr(line + 1);
    *position = static_cast<std::uint32_t>(number);
    return true;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

WallpaperScreen PrimaryScreen() {
    return {static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)), static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN)),
            GetSysColor(COLOR_DESKTOP)};
}

// The picture composed for the shell, and beside it what it shows.
bool WriteShellBitmap(const std::wstring& image, int position, std::wstring* shown) {
    const std::wstring folder = Win32SystemInfo::DataFolder(true);
    if (folder.empty()) {
        return false;
    }
    *shown = folder + kShellBitmapName;
    return Win32WallpaperBitmap::Write(image, position, PrimaryScreen(), *shown) &&
           WriteShown(folder + kShownName, image, position);
}

// The composed picture has the screen's size for stretch, fit and fill.
int ShellBitmapStyle(int position) {
    return position == position::Tile ? position::Tile : position::Center;
}

// Our own converted picture stands for the one the user chose.
void ReportChosen(std::wstring* path, std::uint32_t* position) {
    const std::wstring folder = Win32SystemInfo::DataFolder(false);
    if (!folder.empty() && SamePath(*path, folder + kShellBitmapName)) {
        ReadShown(folder + kShownName, path, position);
    }
}

bool SetThroughSystemParameters(const std::wstring& image, int position) {
    // This shell paints BMP files only, centred or tiled: anything else is
    // converted, and stretch, fit and fill are composed at the screen's size
    // and handed over centred.
    std::wstring shown = image;
    int style = position;
    if (!Win32WallpaperBitmap::ShellShowsAsItIs(image, position)) {
        if (!WriteShellBitmap(image, position, &shown)) {
            return false;
        }
        style = ShellBitmapStyle(position);
    }
    const StyleValues& values = style >= 0 && style < 5 ? kStyles[style] : kStyles[0];
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const bool written = WriteText(key, L"WallpaperStyle", values.wallpaperStyle) &&
                         WriteText(key, L"TileWallpaper", values.tileWallpaper);
    RegCloseKey(key);
    if (!written) {
        return false;
    }
    return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(shown.c_str()),
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != FALSE;
}

bool GetThroughSystemParameters(WString* path, std::uint32_t* style) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, buffer, 0)) {
        return false;
    }
    std::uint32_t position = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        const std::wstring wallpaperStyle = ReadText(key, L"WallpaperStyle");
        const std::wstring tile = ReadText(key, L"TileWallpaper");
        RegCloseKey(key);
        for (std::uint32_t k = 0; k < 5; ++k) {
            if (wallpaperStyle == kStyles[k].wallpaperStyle && tile == kStyles[k].tileWallpaper) {
                position = k;
            }
        }
    }
    std::wstring text(buffer);
    ReportChosen(&text, &position);
    *path = FromWide(text);
    *style = position;
    return true;
}

} // namespace

bool Win32Desktop::SetWallpaper(const std::filesystem::path& image, int position) {
    ComScope com;
    std::wstring file = image.wstring();
    if (IActiveDesktop* desktop = CreateActiveDesktop()) {
        // The shell shows a photo as stored, whatever its EXIF orientation
        // says: one stored on its side is given the upright picture composed
        // for it, as a shell that paints only BMP files would be.
        if (Win32WallpaperBitmap::StoredOnItsSide(file)) {
            if (!WriteShellBitmap(image.wstring(), position, &file)) {
                desktop->Release();
                return false;
            }
            position = ShellBitmapStyle(position);
        }
        const HRESULT set = desktop->SetWallpaper(file.c_str(), 0);
        if (set == S_OK) {
            WALLPAPEROPT options{sizeof(WALLPAPEROPT), static_cast<DWORD>(position)};
            desktop->SetWallpaperOptions(&options, 0);
            desktop->ApplyChanges(AD_APPLY_SAVE | AD_APPLY_HTMLGEN | AD_APPLY_REFRESH);
        }
        desktop->Release();
        if (set != E_NOTIMPL) {
            return set == S_OK;
        }
    }
    return SetThroughSystemParameters(file, position);
}

bool Win32Desktop::KnowsFitAndFill() {
    return OsVersionClass(Win32SystemInfo::OsMajorVersion()) >= 3;
}

bool Win32Desktop::GetWallpaper(WString* path, std::uint32_t* style) {
    ComScope com;
    if (IActiveDesktop* desktop = CreateActiveDesktop()) {
        wchar_t buffer[MAX_PATH] = {};
        const HRESULT got = desktop->GetWallpaper(buffer, MAX_PATH, 0);
        WALLPAPEROPT options{sizeof(WALLPAPEROPT), *style};
        if (got == S_OK) {
            desktop->GetWallpaperOptions(&options, 0);
        }
        desktop->Release();
        if (got == S_OK) {
            std::wstring text(buffer);
            std::uint32_t position = options.dwStyle;
            ReportChosen(&text, &position);
            *path = FromWide(text);
            *style = position;
            return true;
        }
        if (got != E_NOTIMPL) {
            return false;
        }
    }
    return GetThroughSystemParameters(path, style);
}

// <windows.h> names a function of its own CreateDesktop; ours is the factory.
#undef CreateDesktop

std::unique_ptr<Desktop> CreateDesktop() {
    return std::make_unique<Win32Desktop>();
}

} // namespace zarvo
