/*
 * Lays out the backgrounds list dialog as constant data: a report-style list view with single
 * selection, two push buttons below it with Set Wallpaper as the default, in a captioned,
 * resizable and maximisable 257 by 213 popup.
 */
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;

// Unlike the other templates, every control here carries follow flags other than None: the list
// view Width and Height, Set Wallpaper Bottom, Preview Right and Bottom.
constexpr ControlTemplate kControls[] = {
    {idc::BackgroundsListView, ControlKind::ListView, u"", 8, 7, 241, 176,
     kChild | ws::Border | ws::TabStop | lvs::Report | lvs::SingleSel | lvs::ShowSelAlways | lvs::NoSortHeader |
         lvs::AlignLeft,
     follow::Width | follow::Height},
    {idc::SetWallpaperButton, ControlKind::DefaultPushButton, u"Set Wallpaper", 50, 192, 60, 14,
     kChild | ws::TabStop | bs::DefPushButton, follow::Bottom},
    {idc::PreviewButton, ControlKind::PushButton, u"Preview", 145, 192, 60, 14, kChild | ws::TabStop | bs::PushButton,
     follow::Right | follow::Bottom},
};

} // namespace

extern const DialogTemplate kBackgroundsListTemplate = {
    idd::BackgroundsList,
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
