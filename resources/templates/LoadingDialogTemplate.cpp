#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;

constexpr ControlTemplate kControls[] = {
    {-1, ControlKind::Icon, u"", 15, 6, 20, 20, kChild | ss::Icon, 0, 128},
    {-1, ControlKind::Text, u"Loading:", 69, 17, 28, 8, kChild | ss::Left},
    {1015, ControlKind::Text, u"", 104, 17, 134, 8, kChild | ss::Left},
    {-1, ControlKind::BlackFrame, u"", 62, 11, 181, 20, kChild | ss::BlackFrame},
    {1017, ControlKind::DefaultPushButton, u"Cancel", 6, 27, 44, 12, kChild | ws::TabStop | bs::DefPushButton},
};

} // namespace

extern const DialogTemplate kLoadingDialogTemplate = {
    202, u"", u"MS Shell Dlg", 8, 253, 41, ds::ShellFont | ds::ModalFrame | ws::Popup, 0, kControls,
};

} // namespace zarvo
