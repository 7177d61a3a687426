/*
 * Connects the loading dialog's messages to its scan job. When the window is created, it creates
 * the backgrounds list inside itself and starts the job. Cancel and Escape go to the job, and
 * destroying the window ends it. The LoadingView methods do nothing while there is no window.
 */
#include "ui/CServiceDlg.h"

#include "platform/DialogHost.h"
#include "ui/ControlIds.h"

namespace zarvo {

CServiceDlg::CServiceDlg(const ScanJob::Services& services, DialogHost& host, const AppSettings& settings,
                         MainDialogView& main)
    : host_(host), job_(services, settings, JobViews{&main, this, &list_}), list_(job_, services.ui) {
    OnMessage(msg::InitDialog, [this](const Message&) -> std::intptr_t {
        // The list belongs to this window, so it goes when the job's window goes.
        host_.CreateModeless(idd::BackgroundsList, list_, window());
        job_.Start();
        return 1;
    });
    OnCommand(idc::LoadingCancel, notify::Clicked, [this](const Message&) -> std::intptr_t {
        // The main dialog may destroy this window before the call returns.
        job_.OnCancelButton();
        return 0;
    });
    // The OK and Cancel commands both go to the job's escape handling, not to the Cancel button's.
    for (int id : {cmd::Cancel, cmd::Ok}) {
        OnAnyCommand(id, [this](const Message&) -> std::intptr_t {
            job_.OnEscape();
            return 0;
        });
    }
    OnMessage(msg::Destroy, [this](const Message&) -> std::intptr_t {
        job_.End();
        return 0;
    });
}

void CServiceDlg::ShowCentered() {
    if (window() != nullptr) {
        window()->CenterOnOwnerOrScreen();
        window()->Show(ShowCommand::Show);
    }
}

void CServiceDlg::Hide() {
    if (window() != nullptr) {
        window()->Show(ShowCommand::Hide);
    }
}

void CServiceDlg::SetProgressText(WStringView text) {
    if (window() != nullptr) {
        window()->SetItemText(idc::LoadingName, text);
    }
}

} // namespace zarvo
