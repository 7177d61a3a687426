#pragma once

namespace zarvo {

class InstanceGuard;
class UserInterface;

// True when this process is the first instance and goes on. Otherwise the
// running instance has been asked to come forward, or, when it cannot be
// reached, the user has been told that only one instance may run.
bool EnsureSingleInstance(InstanceGuard& guard, UserInterface& ui);

} // namespace zarvo
