/*
 * Describes the Options dialog as constant data: a column of check boxes, an indented note under
 * the first one, and OK and Cancel at the foot. The exported template at the end joins these
 * controls with the dialog's caption, font and window style.
 */
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Messages.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;
// Auto check boxes toggle themselves when clicked, and the tab stop lets the keyboard reach each
// one.
constexpr std::uint32_t kCheck = kChild | ws::TabStop | bs::AutoCheckBox;

// The note starts with no text and sits indented under the formats box; the check boxes below it
// follow at even 16-unit steps.
constexpr ControlTemplate kControls[] = {
    {idc::FormatsCheck, ControlKind::CheckBox, u"Also use PNG, WebP and AVIF pictures", 10, 10, 200, 10, kCheck},
    {idc::FormatsNote, ControlKind::Text, u"", 22, 22, 188, 16, kChild | ss::Left},
    {idc::WatchCheck, ControlKind::CheckBox, u"Watch the folders for new pictures", 10, 42, 200, 10, kCheck},
    {idc::ResumeCheck, ControlKind::CheckBox, u"Continue where it stopped", 10, 58, 200, 10, kCheck},
    {idc::OnWakeCheck, ControlKind::CheckBox, u"New picture after sleep or unlock", 10, 74, 200, 10, kCheck},
    {idc::PerScreenCheck, ControlKind::CheckBox, u"A different picture on each screen", 10, 90, 200, 10, kCheck},
    {cmd::Ok, ControlKind::DefaultPushButton, u"OK", 99, 110, 50, 14, kChild | ws::TabStop | bs::DefPushButton},
    {cmd::Cancel, ControlKind::PushButton, u"Cancel", 155, 110, 50, 14, kChild | ws::TabStop | bs::PushButton},
};

} // namespace

// The extern gives this const object external linkage, which a const at namespace scope would not
// otherwise have, so TemplateLookup can refer to it.
extern const DialogTemplate kOptionsDialogTemplate = {
    idd::Options,
    u"Options",
    u"MS Shell Dlg",
    8,
    215,
    115,
    ds::ShellFont | ds::ModalFrame | ws::Popup | ws::Caption | ws::SysMenu,
    0,
    kControls,
};

} // namespace zarvo
