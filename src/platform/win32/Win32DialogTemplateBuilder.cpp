/*
 * Serialises a DialogTemplate into the extended in-memory template form: a header with styles,
 * control count, size, caption and font, then one item per control with its styles, rectangle, id,
 * class and text. TemplateWriter appends fixed-width fields and UTF-16 strings to a byte vector,
 * padding to four-byte boundaries where an item must start. Finish copies the bytes into 32-bit
 * words, so the buffer the dialog manager reads starts on a DWORD boundary.
 */
#include "platform/win32/Win32DialogTemplateBuilder.h"

#include <windows.h>

#include <commctrl.h>

#include <cstring>

namespace zarvo {
namespace {

// Grows a byte image and hands it back in DWORD-aligned storage.
class TemplateWriter {
public:
    void Word(std::uint16_t value) { Raw(&value, sizeof value); }
    void Dword(std::uint32_t value) { Raw(&value, sizeof value); }
    void Short(std::int16_t value) { Raw(&value, sizeof value); }
    void Byte(std::uint8_t value) { Raw(&value, sizeof value); }
    // A null text is written as an empty string, a lone terminator word.
    void Text(const char16_t* text) {
        for (const char16_t* at = text ? text : u""; *at != 0; ++at) {
            Word(static_cast<std::uint16_t>(*at));
        }
        Word(0);
    }
    // Used only for class names, which ClassOf gives whenever its atom is 0.
    void Text(const wchar_t* text) {
        for (const wchar_t* at = text; *at != 0; ++at) {
            Word(static_cast<std::uint16_t>(*at));
        }
        Word(0);
    }
    // Every item of the extended template has to start on a four-byte boundary.
    void AlignToDword() {
        while (bytes_.size() % 4 != 0) {
            bytes_.push_back(0);
        }
    }

    // After padding the size divides by four: 58 bytes become 60, copied into 15 words.
    std::vector<std::uint32_t> Finish() {
        AlignToDword();
        std::vector<std::uint32_t> words(bytes_.size() / 4);
        std::memcpy(words.data(), bytes_.data(), bytes_.size());
        return words;
    }

private:
    void Raw(const void* data, std::size_t size) {
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), from, from + size);
    }
    std::vector<std::uint8_t> bytes_;
};

// The dialog manager's predefined classes go by atom; the common controls by name.
struct ControlClass {
    // A non-zero atom is written as an ordinal class; 0 makes Build write the class name instead.
    std::uint16_t atom = 0; // 0: by name
    const wchar_t* name = nullptr;
};

// The button kinds share one atom, and Edit, ListBox and ComboBox have one each; UpDown and
// ListView are named common-control classes, and every static-like kind falls through to the final
// atom, its style choosing what it shows.
ControlClass ClassOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
        return {0x0080, nullptr};
    case ControlKind::Edit:
        return {0x0081, nullptr};
    case ControlKind::ListBox:
        return {0x0083, nullptr};
    case ControlKind::ComboBox:
        return {0x0085, nullptr};
    case ControlKind::UpDown:
        return {0, UPDOWN_CLASSW};
    case ControlKind::ListView:
        return {0, WC_LISTVIEWW};
    case ControlKind::Text:
    case ControlKind::Icon:
    case ControlKind::BlackFrame:
    case ControlKind::EtchedFrame:
    case ControlKind::EtchedHorizontalLine:
    case ControlKind::EtchedVerticalLine:
        break;
    }
    return {0x0082, nullptr};
}

std::uint32_t StyleOf(const ControlTemplate& control) {
    // Every control gets WS_CHILD, whatever its template style says.
    std::uint32_t style = control.style | WS_CHILD;
    // Rows come from the program's own list on demand, so a million cost nothing.
    if (control.kind == ControlKind::ListView) {
        style |= LVS_OWNERDATA;
    }
    return style;
}

} // namespace

std::vector<std::uint32_t> Win32DialogTemplateBuilder::Build(const DialogTemplate& dialog) {
    TemplateWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature of the extended form
    out.Dword(0);     // helpID
    out.Dword(dialog.exStyle);
    // DS_SETFONT is what makes the dialog manager read the point size, weight, italic, charset and
    // face fields written after the caption.
    out.Dword(dialog.style | DS_SETFONT);
    // The count is a WORD, and it must match the number of items written below.
    out.Word(static_cast<std::uint16_t>(dialog.controls.size()));
    out.Short(0);
    out.Short(0);
    // Width and height are in dialog units and truncated to 16 bits.
    out.Short(static_cast<std::int16_t>(dialog.width));
    out.Short(static_cast<std::int16_t>(dialog.height));
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(dialog.caption);
    out.Word(static_cast<std::uint16_t>(dialog.fontPointSize));
    out.Word(FW_NORMAL);
    out.Byte(0); // italic
    out.Byte(DEFAULT_CHARSET);
    out.Text(dialog.fontFace);

    for (const ControlTemplate& control : dialog.controls) {
        // Each item's start is padded to four bytes; the header and the items before it end on
        // arbitrary even offsets.
        out.AlignToDword();
        out.Dword(0); // helpID
        out.Dword(control.exStyle);
        out.Dword(StyleOf(control));
        out.Short(static_cast<std::int16_t>(control.x));
        out.Short(static_cast<std::int16_t>(control.y));
        out.Short(static_cast<std::int16_t>(control.width));
        out.Short(static_cast<std::int16_t>(control.height));
        // The extended form holds a control's id as a full DWORD.
        out.Dword(static_cast<std::uint32_t>(control.id));
        const ControlClass type = ClassOf(control.kind);
        if (type.atom != 0) {
            // 0xFFFF marks that the next word is a class atom, not the first character of a name.
            out.Word(0xFFFF);
            out.Word(type.atom);
        } else {
            out.Text(type.name);
        }
        out.Text(control.kind == ControlKind::Icon ? u"" : control.text);
        out.Word(0); // no creation data
    }
    return out.Finish();
}

} // namespace zarvo
