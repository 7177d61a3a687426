#include "platform/win32/Win32Desktop.h"

#include "engine/WallpaperPosition.h"
#include "platform/win32/Win32ComScope.h"
#include "platform/win32/Win32DesktopWallpaper.h"
#include "platform/win32/Win32FileOps.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32WallpaperBitmap.h"
#include "platform/win32/WinText.h"
#include "ui/OsVersionClass.h"

#include <windows.h>

// MinGW's shlobj.h declares IActiveDesktop only after wininet.h.
#include <wininet.h>

#include <shlobj.h>
#include <versionhelpers.h>

#include <algorithm>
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

// center, tile, stretch, fit, fill, then span over every monitor (Windows 8
// on), which a wallpaper set before this program may have
constexpr StyleValues kStyles[] = {{L"0", L"0"}, {L"0", L"1"},  {L"2", L"0"},
                                   {L"6", L"0"}, {L"10", L"0"}, {L"22", L"0"}};
constexpr int kStyleCount = static_cast<int>(std::size(kStyles));
// The Active Desktop's style for a picture over every monitor, which the SDK
// names for a Windows 8 target only.
constexpr DWORD kSpanStyle = 5;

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

// The pictures composed for the shell: the first monitor's (or the only one)
// beside the record of what it shows, the others after it.
std::wstring ShellBitmapName(std::size_t screen) {
    return screen == 0 ? std::wstring(kShellBitmapName) : L"Wallpaper-" + std::to_wstring(screen + 1) + L".bmp";
}

// The picture composed for the shell, and for the first screen beside it
// what it shows.
bool WriteShellBitmap(const std::wstring& image, int position, const WallpaperScreen& screen, std::size_t index,
                      std::wstring* shown) {
    const std::wstring folder = Win32SystemInfo::DataFolder(true);
    if (folder.empty()) {
        return false;
    }
    *shown = folder + ShellBitmapName(index);
    return Win32WallpaperBitmap::Write(image, position, screen, *shown) &&
           (index != 0 || WriteShown(folder + kShownName, image, position));
}

bool WriteShellBitmap(const std::wstring& image, int position, std::wstring* shown) {
    return WriteShellBitmap(image, position, PrimaryScreen(), 0, shown);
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

// S_OK, or why the Active Desktop did not take the file; E_NOTIMPL where it
// does not set wallpapers at all (Wine).
HRESULT SetThroughActiveDesktop(IActiveDesktop* desktop, const std::wstring& file, DWORD style) {
    const HRESULT set = desktop->SetWallpaper(file.c_str(), 0);
    if (set == S_OK) {
        WALLPAPEROPT options{sizeof(WALLPAPEROPT), style};
        desktop->SetWallpaperOptions(&options, 0);
        desktop->ApplyChanges(AD_APPLY_SAVE | AD_APPLY_HTMLGEN | AD_APPLY_REFRESH);
    }
    return set;
}

// True when the Active Desktop sets wallpapers here, asked without changing
// one: where it does not, it reads none either.
bool ActiveDesktopWorks(IActiveDesktop* desktop) {
    wchar_t buffer[MAX_PATH] = {};
    return desktop != nullptr && desktop->GetWallpaper(buffer, MAX_PATH, 0) != E_NOTIMPL;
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
    const StyleValues& values = style >= 0 && style < kStyleCount ? kStyles[style] : kStyles[0];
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
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(kStyleCount); ++k) {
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

BOOL CALLBACK AddScreen(HMONITOR monitor, HDC, LPRECT, LPARAM screens) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& area = info.rcMonitor;
        reinterpret_cast<std::vector<ScreenArea>*>(screens)->push_back(
            {area.left, area.top, area.right - area.left, area.bottom - area.top,
             ToUtf8(FromWideBuffer(info.szDevice, std::size(info.szDevice)))});
    }
    return TRUE;
}

// Each monitor's picture through the shell's object for them. A photo
// stored on its side is given upright, as a single picture is; composed at
// its monitor's size, it shows the same at any position. Unmatched where
// the shell has no such object or does not know a monitor.
Win32DesktopWallpaper::Result SetOnEachMonitor(const std::vector<ScreenArea>& screens,
                                               const std::vector<std::filesystem::path>& images, int position) {
    Win32DesktopWallpaper shell;
    if (!shell.Exists()) {
        return Win32DesktopWallpaper::Result::Unmatched;
    }
    std::vector<std::wstring> pictures;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        std::wstring picture = images[i % images.size()].wstring();
        if (Win32WallpaperBitmap::StoredOnItsSide(picture)) {
            const WallpaperScreen screen{static_cast<UINT>(screens[i].width), static_cast<UINT>(screens[i].height),
                                         GetSysColor(COLOR_DESKTOP)};
            const std::wstring image = picture;
            if (!WriteShellBitmap(image, position, screen, i, &picture)) {
                return Win32DesktopWallpaper::Result::Refused;
            }
        }
        pictures.push_back(std::move(picture));
    }
    return shell.SetEach(screens, pictures, position);
}

// One picture of the whole virtual screen, each monitor's own laid out on
// it. The Active Desktop spans it from Windows 8 on; before, it tiles it from
// the primary monitor's corner, and the system parameter's painter (Wine)
// tiles it from the virtual screen's.
SetOutcome SetComposed(const std::vector<ScreenArea>& screens, const std::vector<std::filesystem::path>& images,
                       int position) {
    const std::wstring folder = Win32SystemInfo::DataFolder(true);
    if (folder.empty()) {
        return SetOutcome::Refused;
    }
    IActiveDesktop* desktop = CreateActiveDesktop();
    const bool activeDesktop = ActiveDesktopWorks(desktop);
    const bool span = activeDesktop && IsWindows8OrGreater();
    const LayoutBounds bounds = BoundsOf(screens);
    const POINT corner = activeDesktop && !span ? POINT{0, 0} : POINT{bounds.left, bounds.top};
    const std::wstring file = folder + kShellBitmapName;
    const auto written = Win32WallpaperBitmap::WriteLayout(images, screens, bounds, corner, position, file);
    bool set = written == Win32WallpaperBitmap::Result::Written &&
               WriteShown(folder + kShownName, images.front().wstring(), position);
    if (set) {
        set = activeDesktop ? SetThroughActiveDesktop(desktop, file, span ? kSpanStyle : WPSTYLE_TILE) == S_OK
                            : SetThroughSystemParameters(file, position::Tile);
    }
    if (desktop != nullptr) {
        desktop->Release();
    }
    if (written == Win32WallpaperBitmap::Result::Unreadable) {
        return SetOutcome::Unreadable;
    }
    if (set) {
        Win32DesktopWallpaper().ShowEverywhere(file);
    }
    return set ? SetOutcome::Set : SetOutcome::Refused;
}

} // namespace

bool Win32Desktop::SetWallpaper(const std::filesystem::path& image, int position) {
    ComScope com;
    std::wstring file = image.wstring();
    bool set = false;
    bool tried = false;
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
        const HRESULT result = SetThroughActiveDesktop(desktop, file, static_cast<DWORD>(position));
        desktop->Release();
        tried = result != E_NOTIMPL;
        set = result == S_OK;
    }
    if (!tried) {
        set = SetThroughSystemParameters(file, position);
    }
    // The system wallpaper is meant for every monitor; one that kept a
    // picture of its own from a picture for each is given it as well.
    if (set) {
        Win32DesktopWallpaper().ShowEverywhere(file);
    }
    return set;
}

std::vector<ScreenArea> Win32Desktop::Screens() {
    std::vector<ScreenArea> screens;
    EnumDisplayMonitors(nullptr, nullptr, AddScreen, reinterpret_cast<LPARAM>(&screens));
    return OrderScreens(std::move(screens));
}

SetOutcome Win32Desktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    if (images.empty()) {
        return SetOutcome::Refused;
    }
    const std::vector<ScreenArea> screens = Screens();
    if (screens.size() < 2) {
        return Apply(images.front(), position);
    }
    ComScope com;
    // Every picture a monitor takes is tried before any is set: the shell's
    // own object would only refuse one it cannot read.
    for (std::size_t i = 0; i < std::min(screens.size(), images.size()); ++i) {
        if (!Win32WallpaperBitmap::Opens(images[i].wstring())) {
            return SetOutcome::Unreadable;
        }
    }
    switch (SetOnEachMonitor(screens, images, position)) {
    case Win32DesktopWallpaper::Result::Set:
        return SetOutcome::Set;
    case Win32DesktopWallpaper::Result::Refused:
        return SetOutcome::Refused;
    case Win32DesktopWallpaper::Result::Unmatched:
        break;
    }
    return SetComposed(screens, images, position);
}

bool Win32Desktop::KnowsFitAndFill() {
    return OsVersionClass(Win32SystemInfo::OsMajorVersion()) >= 3;
}

bool Win32Desktop::GetWallpaper(WString* path, std::uint32_t* style) {
    ComScope com;
    // Monitors with pictures of their own: the first screen's stands for
    // them, as the first of the pictures was set there.
    if (Win32DesktopWallpaper shell; shell.Exists()) {
        const std::vector<ScreenArea> screens = Screens();
        std::wstring text;
        std::uint32_t position = 0;
        if (!screens.empty() && shell.ShownOn(screens.front(), &text, &position)) {
            ReportChosen(&text, &position);
            *path = FromWide(text);
            *style = position;
            return true;
        }
    }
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
