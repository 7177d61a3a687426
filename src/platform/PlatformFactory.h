#pragma once

#include "platform/InstanceGuard.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <memory>

namespace zarvo {

// Implemented once per OS folder; CMake picks the folder.
std::unique_ptr<Registry> CreateUserRegistry();
std::unique_ptr<SystemInfo> CreateSystemInfo();
std::unique_ptr<InstanceGuard> CreateInstanceGuard();

} // namespace zarvo
