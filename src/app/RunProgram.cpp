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
#include <iterator>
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

constexpr char kPositionNames[][8] = {"center", "tile", "stretch", "fit", "fill"};
// Longer than a change of picture takes, shorter than the asking side waits.
constexpr auto kCommandWait = std::chrono::seconds(15);
constexpr auto kWindowCheck = std::chrono::milliseconds(100);

std::string Refused(const std::string& reason) {
    return remote::RefusedPrefix + reason;
}

long long Seconds(const ChangeCountdown& countdown) {
    return countdown.hours * 3600LL + countdown.minutes * 60LL + countdown.seconds;
}

StatusReport StatusOf(CMainDlg& dialog) {
    const AppSettings& settings = dialog.settings();
    StatusReport status;
    status.interval = Seconds(ChangeCountdown::Interval(settings.Hours, settings.Minutes).Restarted());
    status.position = settings.Position < std::size(kPositionNames) ? kPositionNames[settings.Position] : "unknown";
    status.order = settings.Sort == 1 ? "random" : "sequential";
    CServiceDlg* job = dialog.job();
    if (!dialog.Running() || job == nullptr) {
        status.state = "stopped";
        return status;
    }
    status.state = job->job().IsScanning() ? "scanning" : dialog.Paused() ? "paused" : "running";
    if (const auto current = job->job().Current()) {
        status.image = ToUtf8(current->Text());
    }
    status.count = job->job().Backgrounds().Count();
    if (!job->job().IsScanning()) {
        status.remaining = job->job().SecondsLeft();
    }
    return status;
}

std::string AnswerLine(const std::optional<std::string>& refusal) {
    return refusal ? Refused(*refusal) : std::string(remote::Ok);
}

// On the user-interface thread: one command from outside; its answer line
// goes to answer, later for a change of picture (made on another thread).
void AnswerCommand(CMainDlg& dialog, const std::string& word,
                   const std::shared_ptr<std::promise<std::string>>& answer) {
    const std::optional<RemoteCommand> command = CommandFromWord(word);
    if (!command) {
        answer->set_value(Refused("unknown command"));
        return;
    }
    std::optional<std::string> refusal;
    switch (*command) {
    case RemoteCommand::Next:
    case RemoteCommand::Previous:
        dialog.CommandChange(*command == RemoteCommand::Next, [answer](std::optional<std::string> changeRefusal) {
            answer->set_value(AnswerLine(changeRefusal));
        });
        return;
    case RemoteCommand::Pause:
        refusal = dialog.CommandPause(true);
        break;
    case RemoteCommand::Resume:
        refusal = dialog.CommandPause(false);
        break;
    case RemoteCommand::Start:
        refusal = dialog.CommandStart();
        break;
    case RemoteCommand::Stop:
        refusal = dialog.CommandStop(false);
        break;
    case RemoteCommand::StopRestore:
        refusal = dialog.CommandStop(true);
        break;
    case RemoteCommand::Show:
        dialog.CommandShow();
        break;
    case RemoteCommand::Status:
        answer->set_value(remote::StatusPrefix + EncodeStatus(StatusOf(dialog)));
        return;
    }
    answer->set_value(AnswerLine(refusal));
}

// Requests that come after the window has gone find no window to show.
void TurnRequestsAway(InstanceGuard& guard) {
    guard.OnActivationRequest([] { return false; });
    guard.OnCommand([](const std::string&) { return Refused("the program is ending"); });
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
                target->dialog->window()->Show(ShowCommand::Restore);
                target->dialog->window()->BringToForeground();
            }
        });
        return true;
    });
    // The guard's thread waits for the answer while the user-interface thread
    // carries the command out; never after the window has gone.
    services.guard.OnCommand([target, &dispatcher](const std::string& word) -> std::string {
        if (!target->windowExists.load()) {
            return Refused("the program is not ready");
        }
        auto answer = std::make_shared<std::promise<std::string>>();
        std::future<std::string> answered = answer->get_future();
        dispatcher.Post([target, answer, word] {
            if (target->dialog != nullptr && target->dialog->window() != nullptr) {
                AnswerCommand(*target->dialog, word, answer);
            } else {
                answer->set_value(Refused("the program is ending"));
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + kCommandWait;
        while (answered.wait_for(kWindowCheck) != std::future_status::ready) {
            if (!target->windowExists.load() || std::chrono::steady_clock::now() >= deadline) {
                return Refused("the program did not answer in time");
            }
        }
        try {
            return answered.get();
        } catch (const std::future_error&) {
            // The dispatcher dropped the request at the program's end.
            return Refused("the program is ending");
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
        if (!dialog.LetWorkersEnd()) {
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
