#include "platform/win32/Win32Desktop.h"

#include <windows.h>

// MinGW's shlobj.h declares IActiveDesktop only after wininet.h.
#include <wininet.h>

#include <shlobj.h>

#include <string>

namespace zarvo {

namespace {

// Opens COM for the calling thread for as long as it lives.
class ComScope {
public:
    ComScope() : result_(CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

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

bool SetThroughSystemParameters(const std::wstring& image, int position) {
    const StyleValues& style = position >= 0 && position < 5 ? kStyles[position] : kStyles[0];
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const bool written = WriteText(key, L"WallpaperStyle", style.wallpaperStyle) &&
                         WriteText(key, L"TileWallpaper", style.tileWallpaper);
    RegCloseKey(key);
    if (!written) {
        return false;
    }
    return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(image.c_str()),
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
    const std::wstring text(buffer);
    *path = WString(text.begin(), text.end());
    *style = position;
    return true;
}

} // namespace

bool Win32Desktop::SetWallpaper(const std::filesystem::path& image, int position) {
    ComScope com;
    const std::wstring file = image.wstring();
    if (IActiveDesktop* desktop = CreateActiveDesktop()) {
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
            const std::wstring text(buffer);
            *path = WString(text.begin(), text.end());
            *style = options.dwStyle;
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
