#include "ui/CAboutDlg.h"

namespace zarvo {

namespace {
constexpr int kBitmap = 201;
constexpr std::uint32_t kWhite = 0xFFFFFF;
} // namespace

CAboutDlg::CAboutDlg() {
    OnMessage(msg::InitDialog, [this](const Message&) -> std::intptr_t {
        DialogWindow& w = *window();
        w.SetItemText(1047, Product);
        w.SetItemText(1041, u"by the " ZARVO_PRODUCT_NAME " developers");
        w.SetItemText(1042, u"eMail:");
        w.SetItemText(1043, u"<a>" + WString(Address) + u"</a>");
        w.SetItemText(1046, u"Home Page:");
        w.SetItemText(1045, u"<a>Check for Update</a>");
        w.SetItemText(1044, u"Freeware");
        w.MakeLink(1043, u"mailto:" + WString(Address), LinkColour, false);
        w.MakeLink(1045, HomePage, LinkColour, true);
        w.CenterOnOwnerOrScreen();
        return 1;
    });
    OnAnyCommand(cmd::Ok, [this](const Message&) -> std::intptr_t {
        window()->EndModal(cmd::Ok);
        return 0;
    });
    OnAnyCommand(cmd::Cancel, [this](const Message&) -> std::intptr_t {
        window()->EndModal(cmd::Cancel);
        return 0;
    });
    for (unsigned button : {msg::RButtonDown, msg::LButtonDown}) {
        OnMessage(button, [this](const Message&) -> std::intptr_t {
            window()->EndModal(cmd::Ok);
            return 0;
        });
    }
    OnMessage(msg::Paint, [this](const Message&) -> std::intptr_t {
        window()->PaintBitmap(kBitmap, 30, 21, kWhite);
        return 0;
    });
}

} // namespace zarvo
