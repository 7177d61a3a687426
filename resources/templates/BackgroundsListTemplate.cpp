#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;

constexpr ControlTemplate kControls[] = {
    {1024, ControlKind::ListView, u"", 8, 7, 241, 176,
     kChild | ws::Border | ws::TabStop | lvs::Report | lvs::SingleSel | lvs::ShowSelAlways | lvs::NoSortHeader |
         lvs::AlignLeft},
    {1026, ControlKind::DefaultPushButton, u"Set Wallpaper", 50, 192, 60, 14, kChild | ws::TabStop | bs::DefPushButton},
    {1028, ControlKind::PushButton, u"Preview", 145, 192, 60, 14, kChild | ws::TabStop | bs::PushButton},
};

} // namespace

extern const DialogTemplate kBackgroundsListTemplate = {
    210,
    u"Backgrounds List",
    u"MS Shell Dlg",
    8,
    257,
    213,
    ds::ShellFont | ws::Popup | ws::Caption | ws::SysMenu | ws::ThickFrame | ws::MaximizeBox | ws::ClipChildren,
    0,
    kControls,
};

} // namespace zarvo
