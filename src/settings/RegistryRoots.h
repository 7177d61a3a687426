#pragma once

#include "common/Text.h"
#include "platform/Registry.h"

#include <optional>

namespace zarvo {

// The predefined root keys' names as registry files write them.
std::optional<WString> RootKeyName(RegKey root);
bool IsRootKeyName(WStringView name);

} // namespace zarvo
