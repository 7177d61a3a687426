#include "ui/SessionControl.h"

#include "app/ExitCodes.h"
#include "app/ProgramServices.h"
#include "engine/ScanJob.h"
#include "platform/DialogHost.h"
#include "platform/DialogWindow.h"
#include "platform/Dispatcher.h"
#include "platform/SystemInfo.h"
#include "ui/ChangeControl.h"
#include "ui/Dialog.h"

#include <chrono>

namespace zarvo {

namespace {

// How long the end of the program waits in all for the jobs' threads. One
// stuck in the file system (a picture on a share that no longer answers) is
// left behind after it, so that the old wallpaper comes back and the program
// ends within a few seconds whatever that thread does.
constexpr auto kEndWait = std::chrono::seconds(2);

} // namespace

SessionControl::SessionControl(ProgramServices& services, const Dialog& main, ChangeControl& change)
    : services_(services), main_(main), change_(change),
      applier_(services.desktop, services.ui, services.system, services.files), oldWallpaper_(applier_, services.host),
      commands_(main, change, oldWallpaper_),
      resume_(services.files, [&system = services.system] { return system.ProgramStateFolder(); }) {}

void SessionControl::BeginEnd() {
    if (!endBy_) {
        endBy_ = std::chrono::steady_clock::now() + kEndWait;
        applier_.EndBy(*endBy_);
    }
}

bool SessionControl::LetWorkersEnd() {
    BeginEnd();
    change_.EndJobsBy(*endBy_);
    return ScanJob::WaitForEndedJobs(*endBy_);
}

std::intptr_t SessionControl::QueryEndSession() {
    BeginEnd();
    if (change_.Running()) {
        change_.StopChange();
        oldWallpaper_.Restore(main_.window());
        // The answer travels back through the window, so the window must
        // outlive this message: a destroyed dialog can only answer "no".
        services_.host.dispatcher().Post([this] {
            if (main_.window() != nullptr) {
                main_.window()->Destroy();
            }
        });
    }
    // True lets the session end; the process ends with it.
    return 1;
}

void SessionControl::EndSession(bool ending) {
    // The query before has stopped the change and put the old wallpaper back
    // if it ran. The program goes now rather than be cut off with the session,
    // so that the window's end still runs (the copy of the old wallpaper
    // deleted, the tray icon removed), and asks nothing: nobody is there to answer.
    if (ending && main_.window() != nullptr) {
        main_.window()->Destroy();
        services_.host.PostQuit(exitcode::SessionEnded);
    }
}

} // namespace zarvo
