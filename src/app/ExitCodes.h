#pragma once

namespace zarvo::exitcode {

constexpr int AnotherInstanceRuns = 0;
constexpr int DialogNotCreated = 0;
constexpr int SettingsUnwritable = 0;
constexpr int ClosedByOk = 1;
constexpr int ClosedByCancel = 2;
constexpr int SettingsCleared = 2;
// The session ended under the running program (on Linux also SIGTERM, SIGHUP
// or SIGINT): the code of a close by Esc, which asks nothing either.
constexpr int SessionEnded = 2;
// No display to open the windows on (Linux): neither Wayland nor X11 answers.
// 3, 4 and 64 are the command line's (src/app/RemoteCommand.h).
constexpr int NoDisplay = 5;

} // namespace zarvo::exitcode
