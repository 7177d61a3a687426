#pragma once

#include "app/ProgramServices.h"
#include "host/JobRig.h"
#include "host/RecordDialogHost.h"
#include "host/TestRegistry.h"
#include "platform/DirectoryReader.h"
#include "platform/InstanceGuard.h"
#include "platform/SystemInfo.h"

#include <functional>
#include <memory>
#include <utility>

namespace zarvo::test {

// A guard that always finds this process to be the first; it keeps the
// handler the program sets, so a test can play a second start.
class FirstInstance : public InstanceGuard {
public:
    bool Acquire() override { return true; }
    bool BringRunningInstanceForward() override { return false; }
    void OnActivationRequest(std::function<bool()> handler) override { handler_ = std::move(handler); }
    std::function<bool()> handler_;
};

// Everything a whole run of the program meets on the test host: the job's
// rig, the real registry in a temporary place, real folders, dialogs as
// records.
struct ProgramRig {
    ProgramRig() { host.manualDispatcher().FollowClock(rig.clock); }

    JobRig rig;
    TestRegistry registry;
    std::unique_ptr<DirectoryReader> reader = CreateDirectoryReader();
    FirstInstance guard;
    RecordDialogHost host;
    ProgramServices services{
        registry.registry(), *rig.system, guard, rig.desktop, *rig.files, *reader, rig.ui, host, rig.clock};
};

} // namespace zarvo::test
