#pragma once

#include <functional>

namespace zarvo {

// One instance per login session: a named mutex on Windows, a local socket in
// $XDG_RUNTIME_DIR on Linux.
class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;

    // True when this process is the first instance; it then keeps the guard
    // until it ends. A guard that cannot be created counts as a first instance.
    virtual bool Acquire() = 0;
    // Asks the running instance to bring its main window forward. False when
    // no running instance could be reached (it may still be starting).
    virtual bool BringRunningInstanceForward() = 0;
    // Called on the user-interface thread of the first instance when another
    // start asked it to come forward (Linux; Windows finds the window itself).
    virtual void OnActivationRequest(std::function<void()> handler) = 0;
};

} // namespace zarvo
