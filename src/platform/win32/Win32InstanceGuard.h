#pragma once

#include "common/Text.h"
#include "platform/InstanceGuard.h"

namespace zarvo {

// One instance per logon session through a named mutex in the session's local
// namespace. The mutex is only ever created, never waited on: its existence tells
// a later start that an instance runs.
class Win32InstanceGuard : public InstanceGuard {
public:
    static constexpr char16_t DefaultMutexName[] = u"Zarvo.Created.By.Quennick";
    static constexpr char16_t MainDialogClass[] = u"#32770";
    static constexpr char16_t MainDialogTitle[] = u"Zarvo Desktop";

    // Tests pass names of their own so that they do not depend on each other.
    explicit Win32InstanceGuard(WString mutexName = DefaultMutexName, WString windowTitle = MainDialogTitle);

    // The mutex handle of a first instance stays open until the process ends, even
    // when this object goes away first: the system closes it at exit.
    bool Acquire() override;
    bool BringRunningInstanceForward() override;
    // Windows finds the running instance's window itself; nothing is ever asked.
    void OnActivationRequest(std::function<bool()> handler) override { activationHandler_ = std::move(handler); }

private:
    WString mutexName_;
    WString windowTitle_;
    std::function<bool()> activationHandler_;
};

} // namespace zarvo
