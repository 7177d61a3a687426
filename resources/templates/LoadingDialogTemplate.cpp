/*
 * Lays out the loading dialog as constant data, a 253 by 41 modal-frame popup with no caption: the
 * program icon, a fixed "Loading:" label, the LoadingName text left empty for the name it shows, a
 * black frame around both texts, and a default Cancel button.
 */
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;

constexpr ControlTemplate kControls[] = {
    {idc::Static, ControlKind::Icon, u"", 15, 6, 20, 20, kChild | ss::Icon, follow::None, 0, idi::Program},
    {idc::Static, ControlKind::Text, u"Loading:", 69, 17, 28, 8, kChild | ss::Left},
    {idc::LoadingName, ControlKind::Text, u"", 104, 17, 134, 8, kChild | ss::Left},
    {idc::Static, ControlKind::BlackFrame, u"", 62, 11, 181, 20, kChild | ss::BlackFrame},
    {idc::LoadingCancel, ControlKind::DefaultPushButton, u"Cancel", 6, 27, 44, 12,
     kChild | ws::TabStop | bs::DefPushButton},
};

} // namespace

extern const DialogTemplate kLoadingDialogTemplate = {
    idd::Loading, u"", u"MS Shell Dlg", 8, 253, 41, ds::ShellFont | ds::ModalFrame | ws::Popup, 0, kControls,
};

} // namespace zarvo
