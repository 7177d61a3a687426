// The SDK declares IDesktopWallpaper for a Windows 8 target only. This unit
// alone is built for one; the object is reached only where CoCreateInstance
// finds it, so the program still starts on Windows 7.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602

#include "platform/win32/Win32DesktopWallpaper.h"

#include "common/Text.h"
#include "platform/win32/WinText.h"

#include <windows.h>

#include <shobjidl.h>

#include <algorithm>

namespace zarvo {

namespace {

// A string the shell allocated, freed with the scope.
class ShellString {
public:
    ShellString() = default;
    ~ShellString() { CoTaskMemFree(text_); }
    ShellString(const ShellString&) = delete;
    ShellString& operator=(const ShellString&) = delete;

    // Gives the shell the address to store its allocation in; the destructor frees whatever was
    // stored, and an unfilled pointer stays null, which CoTaskMemFree accepts.
    LPWSTR* Out() { return &text_; }
    // Copies the text, so the result outlives this scope; a null pointer gives an empty string.
    std::wstring Text() const { return text_ == nullptr ? std::wstring() : std::wstring(text_); }

private:
    LPWSTR text_ = nullptr;
};

// Compares ordinally and ignores case, rather than by locale; only CSTR_EQUAL counts as the same
// path.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The device paths of the monitors a display adapter (\\.\DISPLAY1) drives:
// the IDs the shell names its monitors by.
std::vector<std::wstring> MonitorPathsOf(const std::string& adapter) {
    std::vector<std::wstring> paths;
    // The screen's name is kept as UTF-8, and the display API needs it wide.
    const std::wstring device = ToWide(FromUtf8(adapter));
    DISPLAY_DEVICEW monitor{};
    monitor.cb = sizeof(monitor);
    // EDD_GET_DEVICE_INTERFACE_NAME makes DeviceID the interface path, the form the shell's
    // monitor IDs take; enumeration ends at the first index the call rejects.
    for (DWORD i = 0; EnumDisplayDevicesW(device.c_str(), i, &monitor, EDD_GET_DEVICE_INTERFACE_NAME); ++i) {
        paths.emplace_back(monitor.DeviceID);
        // Reset and re-sized for each index, because the call reads cb and one entry's fields must
        // not carry into the next.
        monitor = {};
        monitor.cb = sizeof(monitor);
    }
    return paths;
}

} // namespace

Win32DesktopWallpaper::Win32DesktopWallpaper() {
    // Where the class is not registered, the pointer is set back to null, so Exists reports false
    // and every other method does nothing.
    if (FAILED(CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&wallpaper_)))) {
        wallpaper_ = nullptr;
    }
}

Win32DesktopWallpaper::~Win32DesktopWallpaper() {
    if (wallpaper_ != nullptr) {
        wallpaper_->Release();
    }
}

// For each attached shell monitor, a matching rectangle is tried first, and the adapter paths only
// where it fails; for example, screens at x 0 and 1920, each 1920 wide, with a monitor reported at
// x 1536 and 1536 wide, match no rectangle, so that monitor's path is looked up among each
// adapter's monitors.
std::vector<std::pair<std::wstring, std::size_t>> Win32DesktopWallpaper::Match(const std::vector<ScreenArea>& screens) {
    std::vector<std::pair<std::wstring, std::size_t>> matched;
    UINT count = 0;
    // No object or no count gives an empty list, which SetEach reports as Unmatched.
    if (wallpaper_ == nullptr || FAILED(wallpaper_->GetMonitorDevicePathCount(&count))) {
        return matched;
    }
    std::vector<std::vector<std::wstring>> adapterMonitors;
    for (UINT i = 0; i < count; ++i) {
        ShellString id;
        RECT rect{};
        // S_FALSE: a monitor the shell remembers but that is not attached.
        if (wallpaper_->GetMonitorDevicePathAt(i, id.Out()) != S_OK ||
            wallpaper_->GetMonitorRECT(id.Text().c_str(), &rect) != S_OK) {
            continue;
        }
        const ScreenArea place{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, {}};
        auto screen = std::find_if(screens.begin(), screens.end(),
                                   [&](const ScreenArea& candidate) { return candidate.SamePlace(place); });
        if (screen == screens.end()) {
            // Collected once, on the first miss, for all screens and in their order.
            if (adapterMonitors.empty()) {
                for (const ScreenArea& candidate : screens) {
                    adapterMonitors.push_back(MonitorPathsOf(candidate.name));
                }
            }
            const std::wstring path = id.Text();
            screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenArea& candidate) {
                // The candidate's offset in screens is its index into adapterMonitors.
                const auto& paths = adapterMonitors[static_cast<std::size_t>(&candidate - screens.data())];
                return std::any_of(paths.begin(), paths.end(),
                                   [&](const std::wstring& known) { return SamePath(known, path); });
            });
        }
        // Two shell monitors can match one screen; each keeps its own entry, and both get that
        // screen's picture.
        if (screen != screens.end()) {
            matched.emplace_back(id.Text(), static_cast<std::size_t>(screen - screens.begin()));
        }
    }
    return matched;
}

Win32DesktopWallpaper::Result Win32DesktopWallpaper::SetEach(const std::vector<ScreenArea>& screens,
                                                             const std::vector<std::wstring>& pictures, int position) {
    const auto matched = Match(screens);
    std::vector<bool> shown(screens.size(), false);
    for (const auto& monitor : matched) {
        shown[monitor.second] = true;
    }
    // Nothing is set unless every screen has a matched monitor and a picture; Unmatched sends the
    // caller to one composed picture instead.
    if (screens.empty() || pictures.size() < screens.size() ||
        std::find(shown.begin(), shown.end(), false) != shown.end()) {
        return Result::Unmatched;
    }
    // DWPOS_CENTER to DWPOS_FILL are 0 to 4, taken as given; for example, 3 stays fit, while 5 or
    // -1 becomes centre.
    const auto where = position >= DWPOS_CENTER && position <= DWPOS_FILL
                           ? static_cast<DESKTOP_WALLPAPER_POSITION>(position)
                           : DWPOS_CENTER;
    // The shell keeps one position for all monitors, so it is set once, before any picture.
    if (FAILED(wallpaper_->SetPosition(where))) {
        return Result::Refused;
    }
    // A failure part way through leaves the monitors handled before it already changed.
    for (const auto& monitor : matched) {
        if (FAILED(wallpaper_->SetWallpaper(monitor.first.c_str(), pictures[monitor.second].c_str()))) {
            return Result::Refused;
        }
    }
    return Result::Set;
}

bool Win32DesktopWallpaper::Differ() {
    ShellString all;
    // With a null monitor ID, S_FALSE means the monitors do not all show one picture; any other
    // answer, or no object, counts as one picture.
    return wallpaper_ != nullptr && wallpaper_->GetWallpaper(nullptr, all.Out()) == S_FALSE;
}

bool Win32DesktopWallpaper::ShownOn(const ScreenArea& screen, std::wstring* picture, std::uint32_t* position) {
    if (!Differ()) {
        return false;
    }
    // Matched on its own, this screen is index 0; the first shell monitor showing it is the one
    // read.
    const auto matched = Match({screen});
    ShellString shown;
    DESKTOP_WALLPAPER_POSITION where = DWPOS_CENTER;
    if (matched.empty() || wallpaper_->GetWallpaper(matched.front().first.c_str(), shown.Out()) != S_OK ||
        shown.Text().empty() || FAILED(wallpaper_->GetPosition(&where))) {
        return false;
    }
    *picture = shown.Text();
    *position = static_cast<std::uint32_t>(where);
    return true;
}

void Win32DesktopWallpaper::ShowEverywhere(const std::wstring& picture) {
    // A null monitor ID puts the picture on every monitor; this is skipped when they already
    // agree.
    if (Differ()) {
        wallpaper_->SetWallpaper(nullptr, picture.c_str());
    }
}

} // namespace zarvo
