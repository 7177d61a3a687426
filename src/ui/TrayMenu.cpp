#include "app/ProgramServices.h"
#include "platform/DialogHost.h"
#include "ui/CMainDlg.h"
#include "ui/ControlIds.h"

namespace zarvo {

std::intptr_t CMainDlg::OnTray(const Message& message) {
    if (message.lParam == msg::LButtonUp) {
        window()->Show(ShowCommand::Show);
        window()->BringToForeground();
    } else if (message.lParam == msg::RButtonUp) {
        const std::vector<MenuItem> items = TrayMenuItems();
        const ScreenPoint at = services_.host.CursorPos();
        window()->BringToForeground();
        services_.host.TrackPopupMenu(*window(), items, at);
    }
    return 0;
}

std::vector<MenuItem> CMainDlg::TrayMenuItems() const {
    const MenuItem separator{0, u""};
    std::vector<MenuItem> items{{idc::StartButton, running_ ? u"Stop" : u"Start"}};
    if (running_) {
        items.push_back({idc::PauseButton, paused_ ? u"Resume" : u"Pause"});
        items.push_back(separator);
        items.push_back({idc::NextButton, u"Next"});
        items.push_back({idc::PreviousButton, u"Previous"});
        items.push_back(separator);
        items.push_back({idc::RemoveButton, u"Backgrounds List"});
    }
    items.push_back(separator);
    if (!aboutOpen_) {
        items.push_back({idc::AboutButton, u"About"});
    }
    items.push_back({cmd::Cancel, u"Exit"});
    return items;
}

void CMainDlg::Hide() {
    AddTrayIcon();
    // A hidden window with no icon to bring it back would leave the program
    // unreachable while it goes on changing the wallpaper, unless minimising
    // promises no better: then it is hidden too, and a second start (or
    // --show) brings it back.
    const bool minimize = !trayShown_ && services_.host.CanMinimize();
    window()->Show(minimize ? ShowCommand::Minimize : ShowCommand::Hide);
}

} // namespace zarvo
