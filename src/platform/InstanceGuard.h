#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zarvo {

// The answer of a running instance that cannot take a request now (too many
// at once); the asking side may try again shortly.
constexpr char InstanceBusyAnswer[] = "busy";

// One instance per login session: a named mutex on Windows, a local socket in
// a folder that only the user can enter on Linux.
class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;

    // True when this process is the first instance; it then keeps the guard
    // until it ends. A guard that cannot be created counts as a first instance.
    virtual bool Acquire() = 0;
    // Asks the running instance to bring its main window forward. False when
    // no running instance could be reached (it may still be starting).
    virtual bool BringRunningInstanceForward() = 0;
    // Called in the first instance, on a thread of the guard's, when another
    // start asks it to come forward; the handler passes the request on to the
    // user-interface thread and answers whether a window is there to show.
    // Until a handler is set, requests are answered with "no window yet".
    // (Linux; on Windows the second start finds the window itself.)
    virtual void OnActivationRequest(std::function<bool()> handler) = 0;

    // A command from another process of this user to the running instance:
    // one request word, one answer line (InstanceBusyAnswer when the running
    // instance could not take it now). nullopt when no running instance could
    // be reached. Needs no Acquire.
    virtual std::optional<std::string> SendCommand(const std::string& /*request*/) { return std::nullopt; }
    // Called in the first instance, on a thread of the guard's, with each
    // command; returns the answer line. Until a handler is set, commands are
    // answered as requests not served.
    virtual void OnCommand(std::function<std::string(const std::string&)> /*handler*/) {}

    // Lets go of the guard now, as the end of the process would: a later
    // start is a first instance again. For an end that cannot wait for the
    // process to go (a thread of it stuck in the file system may keep it
    // for as long as the file system does not answer).
    virtual void Release() {}
};

} // namespace zarvo
