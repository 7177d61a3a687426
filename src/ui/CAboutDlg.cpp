/*
 * Fills the About box's texts and two links when it opens and draws its picture on each paint. It
 * ends with OK or Cancel, and ends as OK on a left or right mouse button pressed over the dialog.
 */
#include "ui/CAboutDlg.h"

#include "ui/ControlIds.h"

namespace zarvo {

namespace {
constexpr std::uint32_t kWhite = 0xFFFFFF;
} // namespace

CAboutDlg::CAboutDlg() {
    OnMessage(msg::InitDialog, [this](const Message&) -> std::intptr_t {
        DialogWindow& w = *window();
        w.SetItemText(idc::AboutVersion, Product);
        w.SetItemText(idc::AboutAuthor, u"by the " ZARVO_PRODUCT_NAME " developers");
        w.SetItemText(idc::AboutMailLabel, u"eMail:");
        // The link controls show the address and the update text between <a> tags; MakeLink then
        // ties each to its target in LinkColour.
        w.SetItemText(idc::AboutMailLink, u"<a>" + WString(Address) + u"</a>");
        w.SetItemText(idc::AboutHomeLabel, u"Home Page:");
        w.SetItemText(idc::AboutUpdateLink, u"<a>Check for Update</a>");
        w.SetItemText(idc::AboutLicence, u"Freeware");
        w.MakeLink(idc::AboutMailLink, u"mailto:" + WString(Address), LinkColour, false);
        w.MakeLink(idc::AboutUpdateLink, HomePage, LinkColour, true);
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
    // A mouse button pressed over the dialog itself ends it as OK.
    for (unsigned button : {msg::RButtonDown, msg::LButtonDown}) {
        OnMessage(button, [this](const Message&) -> std::intptr_t {
            window()->EndModal(cmd::Ok);
            return 0;
        });
    }
    OnMessage(msg::Paint, [this](const Message&) -> std::intptr_t {
        window()->PaintBitmap(idb::About, 30, 21, kWhite);
        return 0;
    });
}

} // namespace zarvo
