#include "app/RunProgram.h"

#include "app/ExitCodes.h"
#include "app/ProgramServices.h"
#include "app/RemoteCommand.h"
#include "app/SingleInstance.h"
#include "app/StartSwitch.h"
#include "platform/DialogHost.h"
#include "platform/Dispatcher.h"
#include "platform/InstanceGuard.h"
#include "settings/KeptAsideNotice.h"
#include "ui/CMainDlg.h"
#include "ui/ControlIds.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace zarvo {

namespace {

// What a second start's request reaches on the guard's thread: whether the
// main window is there, and the way to it on the user-interface thread.
struct ActivationTarget {
    std::atomic<bool> windowExists{false};
    CMainDlg* dialog = nullptr; // read on the user-interface thread only
};

// Longer than a change of picture takes, shorter than the asking side waits.
constexpr auto kCommandWait = std::chrono::seconds(15);
constexpr auto kWindowCheck = std::chrono::milliseconds(100);

// Requests that come after the window has gone find no window to show.
void TurnRequestsAway(InstanceGuard& guard) {
    guard.OnActivationRequest([] { return false; });
    guard.OnCommand([](const std::string&) { return RefusedLine("the program is ending"); });
}

// The end when a thread of a job is stuck in the file system: the old
// wallpaper is back and the windows are gone, but that thread still uses the
// main dialog and the services, so nothing is destroyed. The guard goes
// first, so that a new start works at once, however long the process itself
// is kept by the kernel until the file system answers.
[[noreturn]] void EndLeavingWorkersBehind(ProgramServices& services, int exitCode) {
    TurnRequestsAway(services.guard);
    services.guard.Release();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

int RunMainDialog(ProgramServices& services, WStringView commandLine) {
    auto target = std::make_shared<ActivationTarget>();
    Dispatcher& dispatcher = services.host.dispatcher();
    services.guard.OnActivationRequest([target, &dispatcher] {
        if (!target->windowExists.load()) {
            return false;
        }
        dispatcher.Post([target] {
            if (target->dialog != nullptr && target->dialog->window() != nullptr) {
                target->dialog->session().commands().Show();
            }
        });
        return true;
    });
    // The guard's thread waits for the answer while the user-interface thread
    // carries the command out; never after the window has gone.
    services.guard.OnCommand([target, &dispatcher](const std::string& word) -> std::string {
        if (!target->windowExists.load()) {
            return RefusedLine("the program is not ready");
        }
        auto answer = std::make_shared<std::promise<std::string>>();
        std::future<std::string> answered = answer->get_future();
        dispatcher.Post([target, answer, word] {
            if (target->dialog != nullptr && target->dialog->window() != nullptr) {
                target->dialog->session().commands().Answer(
                    word, [answer](std::string line) { answer->set_value(std::move(line)); });
            } else {
                answer->set_value(RefusedLine("the program is ending"));
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + kCommandWait;
        while (answered.wait_for(kWindowCheck) != std::future_status::ready) {
            if (!target->windowExists.load() || std::chrono::steady_clock::now() >= deadline) {
                return RefusedLine("the program did not answer in time");
            }
        }
        try {
            return answered.get();
        } catch (const std::future_error&) {
            // The dispatcher dropped the request at the program's end.
            return RefusedLine("the program is ending");
        }
    });

    int exitCode = exitcode::DialogNotCreated;
    {
        CMainDlg dialog(services);
        dialog.AutoStart = IsStartSwitch(commandLine);
        DialogWindow* window = services.host.CreateModeless(idd::Main, dialog, nullptr);
        if (window != nullptr) {
            TellAboutKeptAsideSettings(services.registry, services.ui, window);
            target->dialog = &dialog;
            target->windowExists.store(true);
            exitCode = services.host.RunMessageLoop();
            target->windowExists.store(false);
            target->dialog = nullptr;
        }
        if (!dialog.session().LetWorkersEnd()) {
            EndLeavingWorkersBehind(services, exitCode);
        }
    }
    TurnRequestsAway(services.guard);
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
