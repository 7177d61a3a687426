#pragma once

#include "common/Product.h"
#include "common/Text.h"
#include "platform/InstanceGuard.h"

#include <future>
#include <mutex>
#include <thread>

namespace zarvo {

// One instance per logon session through a named mutex in the session's local
// namespace. The mutex is only ever created, never waited on: its existence tells
// a later start that an instance runs.
class Win32InstanceGuard : public InstanceGuard {
public:
    static constexpr char16_t DefaultMutexName[] = u"Zarvo.Created.By.Quennick";
    static constexpr char16_t MainDialogClass[] = u"#32770";
    static constexpr const char16_t* MainDialogTitle = ProductName;
    // The message-only window that takes commands, named after the mutex so
    // that it belongs to the same guard.
    static constexpr char16_t CommandWindowClass[] = u"" ZARVO_COMPACT_NAME "Commands";

    // Tests pass names of their own so that they do not depend on each other.
    explicit Win32InstanceGuard(WString mutexName = DefaultMutexName, WString windowTitle = MainDialogTitle);
    ~Win32InstanceGuard() override;
    Win32InstanceGuard(const Win32InstanceGuard&) = delete;
    Win32InstanceGuard& operator=(const Win32InstanceGuard&) = delete;

    // The mutex handle of a first instance stays open until the process ends, even
    // when this object goes away first: the system closes it at exit.
    bool Acquire() override;
    bool BringRunningInstanceForward() override;
    // Windows finds the running instance's window itself; nothing is ever asked.
    void OnActivationRequest(std::function<bool()> handler) override { activationHandler_ = std::move(handler); }
    // A command travels as WM_COPYDATA to the running instance's message-only
    // window, found only on this desktop of this session; the answer comes
    // back the same way to a message-only window of the asking process.
    std::optional<std::string> SendCommand(const std::string& request) override;
    // The first handler starts the thread of the command window.
    void OnCommand(std::function<std::string(const std::string&)> handler) override;

private:
    WString mutexName_;
    WString windowTitle_;
    std::function<bool()> activationHandler_;
    void ServeCommands(std::promise<unsigned long>& started);

    std::mutex commandMutex_;
    std::function<std::string(const std::string&)> commandHandler_;
    std::thread commandThread_;
    // The command thread's id, for WM_QUIT at the end; 0 until it runs.
    unsigned long commandThreadId_ = 0;
};

} // namespace zarvo
