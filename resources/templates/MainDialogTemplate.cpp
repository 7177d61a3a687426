#include "common/Product.h"
#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;
constexpr std::uint32_t kButton = kChild | ws::TabStop | bs::PushButton;
constexpr std::uint32_t kIconButton = kButton | bs::Icon;
constexpr std::uint32_t kRadio = kChild | bs::RadioButton;
constexpr std::uint32_t kCheck = kChild | ws::TabStop | bs::AutoCheckBox;
constexpr std::uint32_t kNumberEdit = kChild | ws::Border | es::Number | es::ReadOnly | es::AutoHScroll;
constexpr std::uint32_t kUpDown = kChild | uds::SetBuddyInt | uds::AutoBuddy | uds::ArrowKeys;
constexpr std::uint32_t kText = kChild | ss::Left;
constexpr std::uint32_t kGroupBox = kChild | bs::GroupBox;

constexpr ControlTemplate kControls[] = {
    {1109, ControlKind::DefaultPushButton, u"Start", 63, 216, 43, 14, kChild | ws::TabStop | bs::DefPushButton},
    {1118, ControlKind::PushButton, u"", 14, 216, 43, 14, kIconButton},
    {1119, ControlKind::PushButton, u"", 161, 216, 43, 14, kIconButton},
    {1117, ControlKind::PushButton, u"", 112, 216, 43, 14, kIconButton},
    {1113, ControlKind::PushButton, u"Hide", 7, 253, 60, 14, kButton},
    {1112, ControlKind::PushButton, u"About", 244, 253, 60, 14, kButton},
    {1000, ControlKind::PushButton, u"Add", 238, 22, 60, 14, kButton},
    {1030, ControlKind::ListBox, u"", 15, 23, 208, 45,
     kChild | ws::TabStop | ws::VScroll | ws::Border | lbs::Notify | lbs::Sort | lbs::NoIntegralHeight},
    {1002, ControlKind::PushButton, u"Remove", 238, 37, 60, 14, kButton},
    {1003, ControlKind::PushButton, u"Clear List", 238, 52, 60, 14, kButton},
    {1036, ControlKind::ComboBox, u"", 22, 104, 56, 30, kChild | ws::TabStop | ws::VScroll | cbs::DropDownList},
    {4005, ControlKind::RadioButton, u" By Name", 127, 99, 46, 10, kRadio},
    {4006, ControlKind::RadioButton, u" Shuffle", 127, 117, 41, 10, kRadio},
    {1009, ControlKind::CheckBox, u" Run On Login", 230, 99, 61, 10, kCheck},
    {1010, ControlKind::CheckBox, u" Hide Loading", 230, 111, 59, 10, kCheck},
    {1013, ControlKind::CheckBox, u" Include SubDires", 230, 123, 67, 10, kCheck},
    {1037, ControlKind::PushButton, u"", 229, 138, 10, 10, kButton},
    {1126, ControlKind::PushButton, u"", 232, 176, 27, 20, kIconButton},
    {1127, ControlKind::PushButton, u"", 269, 176, 27, 20, kIconButton},
    {1115, ControlKind::Edit, u"", 231, 216, 20, 14, kNumberEdit},
    {1116, ControlKind::UpDown, u"", 251, 216, 11, 14, kUpDown},
    {1111, ControlKind::Edit, u"", 266, 216, 16, 14, kNumberEdit},
    {1114, ControlKind::UpDown, u"", 282, 216, 11, 14, kUpDown},
    {1031, ControlKind::PushButton, u"", 223, 23, 10, 23, kIconButton},
    {1032, ControlKind::PushButton, u"", 223, 45, 10, 23, kIconButton},
    {1020, ControlKind::Text, u"", 60, 40, 168, 8, kText},
    {-1, ControlKind::GroupBox, u"Position:", 8, 85, 87, 68, kGroupBox},
    {-1, ControlKind::EtchedHorizontalLine, u"", 4, 171, 303, 1, kChild | ss::EtchedHorz},
    {1110, ControlKind::Text, u"Static", 19, 179, 180, 28, kChild | ss::Center},
    {-1, ControlKind::GroupBox, u"Files: .bmp, .jpg, .jpeg", 8, 7, 295, 68, kGroupBox},
    {-1, ControlKind::GroupBox, u"Sort:", 112, 85, 87, 68, kGroupBox},
    {-1, ControlKind::GroupBox, u"Settings:", 215, 85, 87, 68, kGroupBox},
    {-1, ControlKind::EtchedHorizontalLine, u"", 5, 235, 303, 1, kChild | ss::EtchedHorz},
    {1019, ControlKind::Text, u"Hours        Minutes", 232, 205, 63, 8, kText},
    {-1, ControlKind::EtchedVerticalLine, u"", 219, 174, 1, 60, kChild | ss::EtchedVert},
    {1021, ControlKind::Text, u"Current BG:", 19, 40, 39, 8, kText},
    {1022, ControlKind::BlackFrame, u"", 15, 37, 216, 14, kChild | ss::BlackFrame},
    {1038, ControlKind::Text, u"Manage", 242, 139, 25, 8, kChild | ss::LeftNoWordWrap | ss::Notify},
};

} // namespace

extern const DialogTemplate kMainDialogTemplate = {
    129,
    u"" ZARVO_PRODUCT_NAME,
    u"MS Shell Dlg",
    8,
    311,
    274,
    ds::ShellFont | ds::ModalFrame | ws::Popup | ws::Caption | ws::SysMenu | ws::MinimizeBox,
    0,
    kControls,
};

} // namespace zarvo
