#pragma once

#include <cstdint>
#include <span>

namespace zarvo {

// What a control is; every host builds its own widget for each kind.
enum class ControlKind {
    PushButton,
    DefaultPushButton,
    CheckBox,     // automatic
    RadioButton,  // not automatic: the handlers check it
    ListBox,
    ComboBox,     // drop-down list
    Edit,
    UpDown,       // attached to the control before it (its buddy edit)
    Text,         // static text; style says left, centred, notifying
    Icon,         // static icon; text holds nothing, iconId says which
    GroupBox,
    BlackFrame,
    EtchedFrame,
    EtchedHorizontalLine,
    EtchedVerticalLine,
    ListView,     // report view
};

// Styles are Windows' own numbers (WS_*, BS_*, ES_*, SS_*, LBS_*, CBS_*, UDS_*,
// LVS_*), so the Win32 host uses them as they are and the others read the
// bits they need.
struct ControlTemplate {
    int id;             // -1 for controls nobody addresses
    ControlKind kind;
    const char16_t* text;
    int x, y, width, height; // dialog units
    std::uint32_t style;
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
    int id;               // 0 for a separator
    const char16_t* text;
};

struct MenuTemplate {
    int id;
    const char16_t* popupText; // the sub-menu's own text ("DROP")
    std::span<const MenuTemplateItem> items;
};

// The templates of resources/: dialogs 100, 129, 202, 210 and menu 215.
const DialogTemplate* FindDialogTemplate(int id);
const MenuTemplate* FindMenuTemplate(int id);

} // namespace zarvo
