#pragma once

#include <cstdint>
#include <span>

namespace zarvo {

// What a control is; every host builds its own widget for each kind.
enum class ControlKind {
    PushButton,
    DefaultPushButton,
    CheckBox,    // automatic
    RadioButton, // not automatic: the handlers check it
    ListBox,
    ComboBox, // drop-down list
    Edit,
    UpDown, // attached to the control before it (its buddy edit)
    Text,   // static text; style says left, centred, notifying
    Icon,   // static icon; text holds nothing, iconId says which
    GroupBox,
    BlackFrame,
    EtchedFrame,
    EtchedHorizontalLine,
    EtchedVerticalLine,
    ListView, // report view
};

// How a control follows the size of a resizable dialog. Each flag names one of
// the control's edges that keeps its distance to the dialog's right or bottom
// edge; every other edge keeps its distance to the left or top. A dialog is
// never made smaller than its template, so nothing is ever squeezed.
namespace follow {
constexpr std::uint8_t None = 0;
constexpr std::uint8_t LeftEdge = 1;
constexpr std::uint8_t RightEdge = 2;
constexpr std::uint8_t TopEdge = 4;
constexpr std::uint8_t BottomEdge = 8;
constexpr std::uint8_t Width = RightEdge;             // grows as much wider as the dialog
constexpr std::uint8_t Height = BottomEdge;           // grows as much taller as the dialog
constexpr std::uint8_t Right = LeftEdge | RightEdge;  // moves along with the right edge
constexpr std::uint8_t Bottom = TopEdge | BottomEdge; // moves along with the bottom edge
} // namespace follow

// Styles are Windows' own numbers (WS_*, BS_*, ES_*, SS_*, LBS_*, CBS_*, UDS_*,
// LVS_*), so the Win32 host uses them as they are and the others read the
// bits they need.
struct ControlTemplate {
    int id; // idc::Static for controls nobody addresses
    ControlKind kind;
    const char16_t* text;
    int x, y, width, height; // dialog units
    std::uint32_t style;
    std::uint8_t edges = follow::None; // which edges follow a resizable dialog's size
    std::uint32_t exStyle = 0;
    int iconId = 0;
};

struct DialogTemplate {
    int id;
    const char16_t* caption;
    const char16_t* fontFace;
    int fontPointSize;
    int width, height; // dialog units
    std::uint32_t style;
    std::uint32_t exStyle;
    std::span<const ControlTemplate> controls; // in tab order
};

struct MenuTemplateItem {
    int id; // 0 for a separator
    const char16_t* text;
};

struct MenuTemplate {
    int id;
    const char16_t* popupText; // the sub-menu's own text ("DROP")
    std::span<const MenuTemplateItem> items;
};

// Whether the user may change the dialog's size (ws::ThickFrame); it never gets
// smaller than its template.
bool IsResizable(const DialogTemplate& dialog);

// A control's place in its dialog's client area, in whatever unit the host
// lays out in; right and bottom lie just outside the control.
struct ControlPlace {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ControlPlace&) const = default;
};

// The one resize rule of every host: where a control made at `made` lies once
// its dialog's client area is grownX wider and grownY taller than it was made.
ControlPlace FollowDialogSize(const ControlPlace& made, std::uint8_t edges, int grownX, int grownY);

// The templates of resources/templates, found by their idd:: or idm:: number.
const DialogTemplate* FindDialogTemplate(int id);
const MenuTemplate* FindMenuTemplate(int id);

} // namespace zarvo
