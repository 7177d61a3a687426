#include "app/RunProgram.h"

#include "app/ExitCodes.h"
#include "app/ProgramServices.h"
#include "app/SingleInstance.h"
#include "app/StartSwitch.h"
#include "platform/DialogHost.h"
#include "platform/Dispatcher.h"
#include "platform/InstanceGuard.h"
#include "settings/KeptAsideNotice.h"
#include "ui/CMainDlg.h"

#include <atomic>
#include <memory>

namespace zarvo {

namespace {

// What a second start's request reaches on the guard's thread: whether the
// main window is there, and the way to it on the user-interface thread.
struct ActivationTarget {
    std::atomic<bool> windowExists{false};
    CMainDlg* dialog = nullptr; // read on the user-interface thread only
};

int RunMainDialog(ProgramServices& services, WStringView commandLine) {
    auto target = std::make_shared<ActivationTarget>();
    Dispatcher& dispatcher = services.host.dispatcher();
    services.guard.OnActivationRequest([target, &dispatcher] {
        if (!target->windowExists.load()) {
            return false;
        }
        dispatcher.Post([target] {
            if (target->dialog != nullptr && target->dialog->window() != nullptr) {
                target->dialog->window()->Show(ShowCommand::Restore);
                target->dialog->window()->BringToForeground();
            }
        });
        return true;
    });

    int exitCode = exitcode::DialogNotCreated;
    {
        CMainDlg dialog(services);
        dialog.AutoStart = IsStartSwitch(commandLine);
        DialogWindow* window = services.host.CreateModeless(CMainDlg::TemplateId, dialog, nullptr);
        if (window != nullptr) {
            TellAboutKeptAsideSettings(services.registry, services.ui, window);
            target->dialog = &dialog;
            target->windowExists.store(true);
            exitCode = services.host.RunMessageLoop();
            target->windowExists.store(false);
            target->dialog = nullptr;
        }
    }
    // A request that comes after this finds no window to show.
    services.guard.OnActivationRequest([] { return false; });
    return exitCode;
}

} // namespace

int RunProgram(ProgramServices& services, WStringView commandLine) {
    if (!EnsureSingleInstance(services.guard, services.ui)) {
        return exitcode::AnotherInstanceRuns;
    }
    return RunMainDialog(services, commandLine);
}

} // namespace zarvo
