#pragma once

#include "common/Text.h"

namespace zarvo {

struct ProgramServices;

// The whole run after the host's own start-up: the single-instance check, the
// main dialog and its message loop. Returns the process's exit code.
int RunProgram(ProgramServices& services, WStringView commandLine);

} // namespace zarvo
