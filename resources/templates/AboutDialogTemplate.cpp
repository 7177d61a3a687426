/*
 * Lays out the About box as constant data: the dialog's own size, font and style, and its controls
 * in kControls order, each with id, kind, text, position, size and style. The etched frame at 0,0
 * is 257 by 87, the dialog's full size, so it borders the whole box.
 */
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;
constexpr std::uint32_t kText = kChild | ss::Left;

// The texts are those of the resource; the dialog's initialisation replaces them.
constexpr ControlTemplate kControls[] = {
    {idc::Static, ControlKind::BlackFrame, u"", 111, 10, 136, 68, kChild | ss::BlackFrame | ws::Border, follow::None,
     wsex::ClientEdge},
    {idc::Static, ControlKind::EtchedFrame, u"", 0, 0, 257, 87, kChild | ss::EtchedFrame, follow::None,
     wsex::DlgModalFrame},
    {idc::AboutVersion, ControlKind::Text, u"Version", 121, 16, 117, 8, kText},
    {idc::AboutAuthor, ControlKind::Text, u"Author", 121, 27, 117, 8, kText},
    {idc::AboutMailLabel, ControlKind::Text, u"eMail:", 117, 40, 20, 8, kText},
    {idc::AboutMailLink, ControlKind::Text, u"zarvo@example.org", 139, 39, 72, 8, kText | ss::Notify},
    {idc::AboutHomeLabel, ControlKind::Text, u"Home Page:", 117, 49, 40, 8, kText},
    {idc::AboutUpdateLink, ControlKind::Text, u"Check for Update", 159, 50, 57, 8, kText | ss::Notify},
    {idc::Static, ControlKind::EtchedHorizontalLine, u"", 120, 63, 119, 1, kChild | ss::EtchedHorz},
    {idc::AboutLicence, ControlKind::Text, u"Freeware", 121, 67, 117, 8, kText},
};

} // namespace

// No caption style and an empty caption; the box is system-modal and takes the topmost extended
// style.
extern const DialogTemplate kAboutDialogTemplate = {
    idd::About,    u"",       u"MS Sans Serif", 8, 257, 87, ds::SetFont | ds::SysModal | ws::Popup | ws::Border,
    wsex::Topmost, kControls,
};

} // namespace zarvo
