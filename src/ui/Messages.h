#pragma once

#include <cstdint>

namespace zarvo {

// Window messages and notification codes, numbered as Windows numbers them.
// Every host translates its own events into these, so that the dialogs'
// message maps read the same on all of them.
namespace msg {
constexpr unsigned Destroy = 0x0002;
// wParam: SizeMinimized when the window was minimised, other values when it was sized or restored.
constexpr unsigned Size = 0x0005;
constexpr unsigned Paint = 0x000F;
constexpr unsigned QueryEndSession = 0x0011;
// After the query: wParam nonzero when the session really ends now.
constexpr unsigned EndSession = 0x0016;
// wParam: non-zero when the window is being shown, 0 when hidden.
constexpr unsigned ShowWindow = 0x0018;
constexpr unsigned Notify = 0x004E;
constexpr unsigned KeyDown = 0x0100;
constexpr unsigned Char = 0x0102;
constexpr unsigned InitDialog = 0x0110;
constexpr unsigned Command = 0x0111;
constexpr unsigned SysCommand = 0x0112;
constexpr unsigned MouseMove = 0x0200;
constexpr unsigned LButtonDown = 0x0201;
constexpr unsigned LButtonUp = 0x0202;
constexpr unsigned RButtonDown = 0x0204;
constexpr unsigned RButtonUp = 0x0205;
constexpr unsigned App = 0x8000;
// Sent by the scan job to the main dialog: stop the change without asking.
constexpr unsigned ServiceAbort = App + 50;
// Delivered by the host to the main dialog: the computer woke from sleep or
// the user's session was unlocked. Several may come for one wake, one for
// each source that tells of it. Ours: Windows has no single message for it.
constexpr unsigned SessionResumed = App + 51;
// Delivered by the host to the main dialog: monitors were added, removed or
// moved (WM_DISPLAYCHANGE on Windows).
constexpr unsigned ScreensChanged = App + 52;
constexpr std::uintptr_t SizeMinimized = 1;
} // namespace msg

namespace cmd {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Close = 8;
} // namespace cmd

// Notification codes carried by Command (high word of wParam) and Notify.
namespace notify {
constexpr int Clicked = 0;         // BN_CLICKED, STN_CLICKED, menu commands
constexpr int ListDoubleClick = 2; // LBN_DBLCLK
constexpr int ComboSelChange = 1;  // CBN_SELCHANGE
constexpr int EditChange = 0x300;  // EN_CHANGE
constexpr int DoubleClick = -3;    // NM_DBLCLK
constexpr int RightClick = -5;     // NM_RCLICK
constexpr int UpDownDelta = -722;  // UDN_DELTAPOS
} // namespace notify

namespace key {
constexpr unsigned Return = 0x0D;
constexpr unsigned Escape = 0x1B;
constexpr unsigned Space = 0x20;
} // namespace key

struct Message {
    unsigned code = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// msg::Notify carries the control's id in wParam and points to this header in
// lParam; it has the layout of Windows' NMHDR, so the Win32 host passes its own.
struct NotifyHeader {
    void* from = nullptr;
    std::uintptr_t id = 0;
    unsigned code = 0;
};

inline std::uintptr_t MakeCommand(int id, int notification) {
    return (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(notification)) << 16) |
           static_cast<std::uint16_t>(id);
}
inline int CommandId(const Message& message) {
    return static_cast<int>(message.wParam & 0xFFFF);
}
inline int CommandCode(const Message& message) {
    return static_cast<int>((message.wParam >> 16) & 0xFFFF);
}

} // namespace zarvo
