#pragma once

#include "engine/JobViews.h"
#include "engine/ScanJob.h"
#include "ui/CBGListDlg.h"
#include "ui/Dialog.h"

#include <memory>

namespace zarvo {

class DialogHost;

// The loading dialog: the window around one scan job. Its start begins the
// scan; its end ends the job and the backgrounds list with it.
class CServiceDlg : public Dialog, public LoadingView {
public:
    // settings and main must outlive the job's window.
    CServiceDlg(const ScanJob::Services& services, DialogHost& host, const AppSettings& settings, MainDialogView& main);

    ScanJob& job() { return job_; }
    CBGListDlg& listDialog() { return list_; }
    DialogWindow* listWindow() const { return list_.window(); }

    void ShowCentered() override;
    void Hide() override;
    void SetProgressText(WStringView text) override;
    DialogWindow* BoxOwner() override { return window(); }

private:
    DialogHost& host_;
    ScanJob job_;
    CBGListDlg list_;
};

} // namespace zarvo
