/*
 * Names the Windows window, extended, dialog and control style bits as plain constants, grouped by
 * the prefix Windows uses for each class, so a template's style words are built by or-ing them.
 * Some groups hold independent flags, others hold type values in the low bits that exclude one
 * another. A few values reuse the same bit, with a meaning that depends on the kind of window.
 */
#pragma once

#include <cstdint>

namespace zarvo {

// Window and control styles with the numbers Windows gives them, so that the
// templates can be written without the platform's headers.
namespace ws {
// Popup and Child exclude each other: a window is either top level or a child.
constexpr std::uint32_t Popup = 0x80000000u;
constexpr std::uint32_t Child = 0x40000000u;
constexpr std::uint32_t Minimize = 0x20000000u;
constexpr std::uint32_t Visible = 0x10000000u;
constexpr std::uint32_t Disabled = 0x08000000u;
constexpr std::uint32_t ClipChildren = 0x02000000u;
// Caption is Border | DlgFrame (0x00800000 | 0x00400000 = 0x00C00000), so a test for a caption
// must check both bits, not either one.
constexpr std::uint32_t Caption = 0x00C00000u;
constexpr std::uint32_t Border = 0x00800000u;
constexpr std::uint32_t DlgFrame = 0x00400000u;
constexpr std::uint32_t VScroll = 0x00200000u;
constexpr std::uint32_t HScroll = 0x00100000u;
constexpr std::uint32_t SysMenu = 0x00080000u;
constexpr std::uint32_t ThickFrame = 0x00040000u;
constexpr std::uint32_t Group = 0x00020000u;
constexpr std::uint32_t TabStop = 0x00010000u;
// MinimizeBox and MaximizeBox share their bits with Group and TabStop. On a window with a caption
// they ask for the boxes; on a control they mark groups and tab stops.
constexpr std::uint32_t MinimizeBox = 0x00020000u;
constexpr std::uint32_t MaximizeBox = 0x00010000u;
} // namespace ws

namespace wsex {
constexpr std::uint32_t DlgModalFrame = 0x00000001u;
constexpr std::uint32_t Topmost = 0x00000008u;
constexpr std::uint32_t ClientEdge = 0x00000200u;
constexpr std::uint32_t StaticEdge = 0x00020000u;
} // namespace wsex

namespace ds {
// A template with this bit carries a font entry after its header.
constexpr std::uint32_t SetFont = 0x0040u;
constexpr std::uint32_t ModalFrame = 0x0080u;
constexpr std::uint32_t SysModal = 0x0002u;
constexpr std::uint32_t ShellFont = 0x0048u; // DS_SETFONT | DS_FIXEDSYS
} // namespace ds

namespace bs {
// The button types are values in the low bits and exclude one another; only Icon is a flag to or
// on top of one.
constexpr std::uint32_t PushButton = 0x0u;
constexpr std::uint32_t DefPushButton = 0x1u;
constexpr std::uint32_t CheckBox = 0x2u;
constexpr std::uint32_t AutoCheckBox = 0x3u;
constexpr std::uint32_t RadioButton = 0x4u;
constexpr std::uint32_t GroupBox = 0x7u;
constexpr std::uint32_t Icon = 0x40u;
} // namespace bs

namespace es {
// Left is 0, the default alignment, so or-ing it in changes nothing.
constexpr std::uint32_t Left = 0x0u;
constexpr std::uint32_t AutoHScroll = 0x80u;
constexpr std::uint32_t ReadOnly = 0x800u;
constexpr std::uint32_t Number = 0x2000u;
} // namespace es

namespace ss {
// The static types up to EtchedFrame are values in the low bits, not flags; Notify and Sunken are
// the flags that combine with them.
constexpr std::uint32_t Left = 0x0u;
constexpr std::uint32_t Center = 0x1u;
constexpr std::uint32_t Icon = 0x3u;
constexpr std::uint32_t BlackFrame = 0x7u;
constexpr std::uint32_t LeftNoWordWrap = 0xCu;
constexpr std::uint32_t EtchedHorz = 0x10u;
constexpr std::uint32_t EtchedVert = 0x11u;
constexpr std::uint32_t EtchedFrame = 0x12u;
constexpr std::uint32_t Notify = 0x100u;
constexpr std::uint32_t Sunken = 0x1000u;
} // namespace ss

namespace lbs {
constexpr std::uint32_t Notify = 0x1u;
constexpr std::uint32_t Sort = 0x2u;
constexpr std::uint32_t NoIntegralHeight = 0x100u;
} // namespace lbs

namespace cbs {
constexpr std::uint32_t DropDownList = 0x3u;
} // namespace cbs

namespace uds {
constexpr std::uint32_t SetBuddyInt = 0x2u;
constexpr std::uint32_t AlignRight = 0x4u;
constexpr std::uint32_t AutoBuddy = 0x10u;
constexpr std::uint32_t ArrowKeys = 0x20u;
} // namespace uds

namespace lvs {
// Report is a view type value; the other list-view constants are flags.
constexpr std::uint32_t Report = 0x1u;
constexpr std::uint32_t SingleSel = 0x4u;
constexpr std::uint32_t ShowSelAlways = 0x8u;
constexpr std::uint32_t AlignLeft = 0x800u;
constexpr std::uint32_t NoSortHeader = 0x8000u;
} // namespace lvs

} // namespace zarvo
